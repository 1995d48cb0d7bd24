// The formats room's text helpers. See text_helpers.h.

#include "formats/text_helpers.h"

#include <algorithm>

namespace vesk::formats {
namespace {

// Folds A-Z to lower case and compares text that way, byte by byte; other bytes, those of UTF-8
// sequences among them, pass unchanged, whatever the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace vesk::formats
