// Small text helpers of the formats room: the case of ASCII letters, as the
// readers compare names and extensions, without the locale. (The shortest
// text of a number, as their messages write it, is files/shortest_text.h.)

#ifndef VESK_FORMATS_TEXT_HELPERS_H_
#define VESK_FORMATS_TEXT_HELPERS_H_

#include <string>
#include <string_view>

namespace vesk::formats {

// `text` with A-Z as a-z; every other byte as it is.
std::string AsciiLower(std::string_view text);

// True when `a` and `b` are the same bytes but for the case of A-Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace vesk::formats

#endif  // VESK_FORMATS_TEXT_HELPERS_H_
