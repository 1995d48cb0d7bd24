// Small text helpers of the formats room: the case of ASCII letters, as the
// readers compare names and extensions, and the shortest text of a number,
// as their messages write it. Nothing here depends on the locale.

#ifndef VESK_FORMATS_TEXT_HELPERS_H_
#define VESK_FORMATS_TEXT_HELPERS_H_

#include <string>
#include <string_view>

namespace vesk::formats {

// `text` with A-Z as a-z; every other byte as it is.
std::string AsciiLower(std::string_view text);

// True when `a` and `b` are the same bytes but for the case of A-Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The shortest text that reads back as `value` (std::to_chars: "250",
// "0.5", "1e+300"), for messages.
std::string Shortest(double value);

}  // namespace vesk::formats

#endif  // VESK_FORMATS_TEXT_HELPERS_H_
