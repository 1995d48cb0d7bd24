// WFDB's names. See wfdb_naming.h.

#include "formats/wfdb_naming.h"

#include <filesystem>

#include "formats/text_helpers.h"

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

WfdbName WfdbNameOf(std::string_view name, std::string_view annotator) {
  const std::filesystem::path path = PathOf(name);
  if (!path.has_filename()) return WfdbName::Other;
  const std::string extension = TextOf(path.extension());
  if (extension.empty()) return WfdbName::Bare;
  const std::string_view ext = std::string_view(extension).substr(1);
  if (formats::EqualsIgnoringAsciiCase(ext, "hea")) return WfdbName::Header;
  if (formats::EqualsIgnoringAsciiCase(ext, "dat")) return WfdbName::SignalFile;
  if (formats::EqualsIgnoringAsciiCase(ext, "atr") || formats::EqualsIgnoringAsciiCase(ext, "qrs") ||
      (!annotator.empty() && formats::EqualsIgnoringAsciiCase(ext, annotator))) {
    return WfdbName::Annotations;
  }
  return WfdbName::Other;
}

std::string WfdbAnnotationsOf(std::string_view name, std::string_view annotator) {
  const std::string extension = annotator.empty() ? std::string(".atr") : "." + std::string(annotator);
  return TextOf(PathOf(name).replace_extension(extension));
}

}  // namespace vesk
