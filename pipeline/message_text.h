// The pipeline's small text helpers, the one place for each: names fit
// for a terminal, numbers as short as they can be while reading back the
// same, the name "-" of the standard streams, ASCII case, and UTF-8.

#ifndef VESK_PIPELINE_MESSAGE_TEXT_H_
#define VESK_PIPELINE_MESSAGE_TEXT_H_

#include <string>
#include <string_view>

#include "files/shortest_text.h"  // Shortest(value): a number in messages

namespace vesk {

inline constexpr const char* kStdio = "-";  // standard input or output

// A file name fit for the "name:line:" form of a message: control bytes (a
// line break among them), DEL and the backslash as \xNN, the rest (UTF-8
// names included) as it is. Where the backslash separates folders
// (Windows), it stays: names there hold no control bytes, so no escape can
// be misread.
std::string Printable(const std::string& name);

// An input or an output as messages name it: "<stdin>" or "<stdout>" for
// "-", otherwise Printable(path).
std::string ShownInput(const std::string& path);
std::string ShownOutput(const std::string& path);

// `c` in lower case, for the letters A to Z only (no locale: "Apple.TXT"
// is "apple.txt" on every system).
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` ends with `suffix` (in lower case), ASCII letters in any
// case: ".PNG" and ".png" end "image.png".
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace vesk

#endif  // VESK_PIPELINE_MESSAGE_TEXT_H_
