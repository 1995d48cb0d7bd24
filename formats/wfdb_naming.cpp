// WFDB's names. See wfdb_naming.h.

#include "formats/wfdb_naming.h"

#include <filesystem>

namespace vesk {
namespace {

// std::filesystem reads a plain std::string in the C library's locale on
// Windows; the UTF-8 text goes through char8_t instead.
std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::string WfdbHeaderOf(std::string_view annotations) {
  return TextOf(PathOf(annotations).replace_extension(".hea"));
}

std::string WfdbRecordOf(std::string_view annotations) {
  return TextOf(PathOf(annotations).stem());
}

}  // namespace vesk
