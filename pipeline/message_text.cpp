// The pipeline's text helpers. See message_text.h.

#include "pipeline/message_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace vesk {

// Rewrites names for messages and tests text byte by byte. ShownInput and ShownOutput pass through
// Printable every path but kStdio, which gets a fixed label. The suffix test folds case through
// LowerAscii, while the UTF-8 test decodes each sequence and then checks its value. Nothing is
// kept between calls.
std::string Printable(const std::string& name) {
  constexpr bool kBackslashSeparates = std::filesystem::path::preferred_separator == '\\';
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (c == '\\' && !kBackslashSeparates)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShownInput(const std::string& path) {
  return path == kStdio ? "<stdin>" : Printable(path);
}

std::string ShownOutput(const std::string& path) {
  return path == kStdio ? "<stdout>" : Printable(path);
}

// Only the text's side is folded, so a suffix holding a capital never matches. The size test keeps
// the start of the comparison inside the text.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](char lower, char c) { return LowerAscii(c) == lower; });
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      ++i;
      // 0x80 to 0xC1 cannot lead here: they are continuation bytes or would start an overlong
      // pair.
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    for (std::size_t j = 1; j <= n; ++j) {
      if (i + j >= text.size()) return false;
      const auto c = static_cast<unsigned char>(text[i + j]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Two-byte forms need no overlong test, since lead C2 already gives at least 0x80.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace vesk
