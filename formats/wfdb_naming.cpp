// WFDB's names. See wfdb_naming.h.

#include "formats/wfdb_naming.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "formats/text_helpers.h"

#include "formats/text_helpers.h"

namespace vesk {
namespace {

// std::filesystem reads a plain std::string in the C library's locale on
// Windows; the UTF-8 text goes through char8_t instead.
std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The inverse of PathOf: u8string() gives UTF-8 whatever the locale, and its char8_t units are
// copied one by one into plain chars.
std::string TextOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::string WfdbHeaderOf(std::string_view annotations) {
  // Only the last extension is replaced, so "db/x.1.atr" gives "db/x.1.hea".
  return TextOf(PathOf(annotations).replace_extension(".hea"));
}

std::string WfdbRecordOf(std::string_view annotations) {
  return TextOf(PathOf(annotations).stem());
}

WfdbName WfdbNameOf(std::string_view name, std::string_view annotator) {
  const std::filesystem::path path = PathOf(name);
  // An empty path, or one that ends in a separator, names no file.
  if (!path.has_filename()) return WfdbName::Other;
  const std::string extension = TextOf(path.extension());
  if (extension.empty()) return WfdbName::Bare;
  const std::string_view ext = std::string_view(extension).substr(1);
  if (formats::EqualsIgnoringAsciiCase(ext, "hea")) return WfdbName::Header;
  if (formats::EqualsIgnoringAsciiCase(ext, "dat")) return WfdbName::SignalFile;
  // Without the empty() test a name ending in a dot ("100.", whose `ext` is empty) would match an
  // empty annotator and count as annotations. hea and dat are tested first, so an annotator of
  // either name cannot claim those files.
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

std::vector<std::string> JoinWfdbRecords(const std::vector<std::string>& names,
                                         std::string_view annotator, bool byAnnotations) {
  const std::string chosen = annotator.empty() ? std::string("atr") : std::string(annotator);
  // Each record's first header, signal file and annotations among the
  // names (an index, or npos), and the first of those three.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Record {
    std::size_t header = kNone, signal = kNone, annotations = kNone;
    // kNone is the largest size_t, so min() passes over the files that are absent.
    std::size_t First() const { return std::min({header, signal, annotations}); }
    bool Joined() const { return header != kNone && (signal != kNone || annotations != kNone); }
  };
  // Map nodes stay where they are as records are added, which keeps the pointers in recordOf
  // valid; a vector of records would move them when it grows.
  std::map<std::string, Record> records;
  std::vector<const Record*> recordOf(names.size(), nullptr);  // for the names that join
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::filesystem::path path = PathOf(names[k]);
    const std::string extension = TextOf(path.extension());
    if (!path.has_stem() || extension.size() < 2) continue;
    const std::string_view ext = std::string_view(extension).substr(1);
    // Normalized, so "./100.hea" and "100.dat" share the key "100". The extension was copied out
    // before, since replace_extension() changes `path`.
    const std::string record = TextOf(path.replace_extension().lexically_normal());
    Record& r = records[record];
    std::size_t* slot = formats::EqualsIgnoringAsciiCase(ext, "hea")    ? &r.header
                        : formats::EqualsIgnoringAsciiCase(ext, "dat")  ? &r.signal
                        : formats::EqualsIgnoringAsciiCase(ext, chosen) ? &r.annotations
                                                                        : nullptr;
    if (slot == nullptr || *slot != kNone) continue;  // a second one stays its own input
    *slot = k;
    recordOf[k] = &r;
  }
  std::vector<std::string> joined;
  joined.reserve(names.size());
  // A second pass, because a header may come after its record's other names, so Joined() is
  // settled only once all are seen. For 100.atr, 100.dat, 100.hea the slots are annotations 0,
  // signal 1, header 2: k = 0 equals First() and writes one name, k = 1 and 2 write none.
  for (std::size_t k = 0; k < names.size(); ++k) {
    const Record* r = recordOf[k];
    if (r == nullptr || !r->Joined()) {
      joined.push_back(names[k]);
    } else if (k == r->First()) {
      joined.push_back(names[byAnnotations && r->annotations != kNone ? r->annotations : r->header]);
    }
  }
  return joined;
}

}  // namespace vesk
