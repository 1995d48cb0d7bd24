// The commas in a table's numbers: with semicolons or tabs between the
// columns, a comma inside a field is a decimal comma ("0,812", "937,5") or a
// thousands separator ("1,234,567", "1,010.5", Excel's #,##0), and some
// fields can be either ("1,010": 1010 or 1.010). The table reader decides for
// a whole column from the fields that only one of them writes (see
// table_reader.h); this file reads one field and keeps the first field of
// each kind.

#ifndef VESK_FORMATS_TABLE_COMMAS_H_
#define VESK_FORMATS_TABLE_COMMAS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::formats {

// What a comma in a number can be.
enum class Comma {
  None,       // no comma
  Decimal,    // only a decimal comma: "937,5", "0,812", "1234,5"
  Thousands,  // only thousands separators: "1,234,567", "1,010.5"
  Either,     // both: "1,010" (1010 or 1.010)
};

struct CommaNumber {
  double value;  // with Comma::Either, as thousands (1010); a decimal comma reads value / 1000
  Comma comma;
};

// True when `text` is one or more of the digits 0-9 and nothing else.
bool AllDigits(std::string_view text);

// The number of the field `text` of a table whose columns `separator`
// separates: in the plain reader's grammar (ParseNumber), and with `;` or a
// tab as the separator also with a decimal comma or thousands separators.
// Nothing when it is no number.
std::optional<CommaNumber> NumberWithCommas(std::string_view text, char separator);

// The first field of each kind of comma in a column.
struct CommaSeen {
  struct First {
    std::int64_t line = 0, column = 0;
    std::string text;
    explicit operator bool() const { return line > 0; }
  };
  First decimal, thousands, either;

  // The field `text` at `line` and byte `column`, whose commas are `comma`.
  void Saw(Comma comma, std::int64_t line, std::int64_t column, std::string_view text);
};

}  // namespace vesk::formats

#endif  // VESK_FORMATS_TABLE_COMMAS_H_
