// Commas in a table's numbers. See table_commas.h.

#include "formats/table_commas.h"

#include <algorithm>

#include "formats/text_lines.h"

namespace vesk::formats {
namespace {

// Digits grouped by thousands: a first group of 1 to 3 digits that starts
// with no 0, then groups of exactly 3.
bool GroupedByThousands(std::string_view digits) {
  const std::size_t comma = digits.find(',');
  const std::string_view first = digits.substr(0, comma);
  // The ban on a leading 0 is what makes "0,812" a decimal comma alone, while "1,010" stays open
  // to both readings.
  if (first.empty() || first.size() > 3 || first[0] == '0' || !AllDigits(first)) return false;
  // For "1,234,567" `at` goes from 1 to 5 to npos, checking "234" and then "567". Text without a
  // comma skips the loop.
  for (std::size_t at = comma; at != std::string_view::npos;) {
    const std::size_t next = digits.find(',', at + 1);
    const std::string_view group = digits.substr(
        at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    if (group.size() != 3 || !AllDigits(group)) return false;
    at = next;
  }
  return true;
}

}  // namespace

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<CommaNumber> NumberWithCommas(std::string_view text, char separator) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || (separator != ';' && separator != '\t')) {
    const std::optional<double> value = ParseNumber(text);
    if (!value) return std::nullopt;
    return CommaNumber{*value, Comma::None};
  }
  // The sign is set aside because the tests below accept digits only; it is still in `text`, from
  // which the number is built.
  const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::string_view body = text.substr(sign);
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  // One comma with digits on both sides and no point: "937,5" passes, "937," and ",5" do not.
  const bool decimal =
      point == std::string_view::npos && std::count(body.begin(), body.end(), ',') == 1 &&
      AllDigits(body.substr(0, body.find(','))) && AllDigits(body.substr(body.find(',') + 1));
  const bool thousands = GroupedByThousands(whole) &&
                         (point == std::string_view::npos || AllDigits(body.substr(point + 1)));
  if (!decimal && !thousands) return std::nullopt;
  std::string number(text);
  // A field that fits both is read as thousands, "1,010" as 1010. It has one comma and three
  // digits after it, so the caller gets the decimal reading, 1.010, by dividing by 1000.
  if (thousands) {
    std::erase(number, ',');
  } else {
    std::replace(number.begin(), number.end(), ',', '.');
  }
  const std::optional<double> value = ParseNumber(number);
  if (!value) return std::nullopt;
  return CommaNumber{*value, decimal && thousands ? Comma::Either
                             : decimal            ? Comma::Decimal
                                                  : Comma::Thousands};
}

void CommaSeen::Saw(Comma comma, std::int64_t line, std::int64_t column, std::string_view text) {
  First* first = comma == Comma::Decimal     ? &decimal
                 : comma == Comma::Thousands ? &thousands
                 : comma == Comma::Either    ? &either
                                             : nullptr;
  // A slot counts as empty while its line is 0, so lines must count from 1. Later fields of the
  // same kind leave it as it is.
  if (first != nullptr && !*first) *first = {line, column, std::string(text)};
}

}  // namespace vesk::formats
