// Names and numbers in messages. See message_text.h.

#include "pipeline/message_text.h"

#include <cstdio>
#include <filesystem>

#include "pipeline/request.h"

namespace vesk {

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

}  // namespace vesk
