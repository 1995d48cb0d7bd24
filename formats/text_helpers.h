// Small text helpers of the formats room: the case of ASCII letters, as the
// readers compare names and extensions, without the locale, and the
// headers' whole numbers. (The shortest
// text of a number, as their messages write it, is files/shortest_text.h.)

#ifndef VESK_FORMATS_TEXT_HELPERS_H_
#define VESK_FORMATS_TEXT_HELPERS_H_

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vesk::formats {

// `text` with A-Z as a-z; every other byte as it is.
std::string AsciiLower(std::string_view text);

// True when `a` and `b` are the same bytes but for the case of A-Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The whole of `text` as a decimal integer of type Int, an optional sign
// first; nothing when any other byte is there or the value does not fit.
template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  Int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vesk::formats

#endif  // VESK_FORMATS_TEXT_HELPERS_H_
