// The inputs that names stand for. See input_names.h.

#include "pipeline/input_names.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "formats/format_choice.h"
#include "formats/table_reader.h"
#include "formats/wfdb_naming.h"
#include "os/file_identity.h"
#include "os/utf8_path.h"
#include "writers/report_csv.h"
#include "writers/summary_csv.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The characters of UTF-8 text, each as its bytes (a stray byte alone).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::size_t LastSeparator(std::string_view name) {
  return kExpandsWildcards ? name.find_last_of("/\\") : name.find_last_of('/');
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// ASCII lower case, for extensions.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A file's extension without its dot, in ASCII lower case ("" for none).
std::string ExtensionOf(const fs::path& name) {
  const std::string ext = Utf8FromPath(name.extension());
  return ext.size() > 1 ? Lower(std::string_view(ext).substr(1)) : std::string();
}

// The first bytes of a file, as many as the choice of a reader looks at;
// nothing when it cannot be read.
std::optional<std::string> Head(const fs::path& path) {
  constexpr std::size_t kHead = std::size_t{1} << 16;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(kHead, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return head;
}

// The summary table or the report as Vesk writes them, by their header.
bool IsOwnTable(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  std::string summary, report;
  const std::span<const std::string_view> columns = SummaryColumns();
  for (std::size_t i = 0; i < 3 && i < columns.size(); ++i) summary.append(columns[i]).push_back(',');
  for (const char* column : kReportColumns) report.append(column).push_back(',');
  report.pop_back();
  return head.starts_with(summary) || head.starts_with(report);
}

// Whether the file `path` (named `name` in its folder) is a recording to
// read, as ExpandFolders says.
bool IsRecording(const fs::path& path, const std::string& name, const FolderReading& how) {
  const std::optional<std::string> head = Head(path);
  if (!head) return true;  // its reading says why it cannot be read
  const std::optional<RecordingFormat> format = FormatByContent(name, *head, how.annotator);
  if (!format) return false;
  // The binary formats are known by their header (or annotations by their
  // name as well); the text formats by their first line.
  if (*format != RecordingFormat::Plain && *format != RecordingFormat::Csv &&
      *format != RecordingFormat::Hrm) {
    return true;
  }
  if (NotARecording(name, *head) || IsOwnTable(*head)) return false;
  return *format != RecordingFormat::Csv || how.columnChosen || TableNamesASeries(*head);
}

// The entries of the folder `dir`, sorted by name: its files, and with
// `recursive` its subfolders' in their place (not those a symbolic link
// leads to, which may lead back). Adds the recordings to `out` as `shown` /
// NAME, and notes in `subfolders` that it passed one by. False, with
// `error`, when the folder cannot be listed.
bool AddRecordings(const fs::path& dir, const fs::path& shown, const FolderReading& how,
                   std::vector<std::string>& out, bool& subfolders, std::string& error) {
  std::error_code ec;
  std::vector<std::pair<std::string, fs::directory_entry>> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.emplace_back(Utf8FromPath(it->path().filename()), *it);
  }
  if (ec) {
    error = "cannot list " + Utf8FromPath(shown) + ": " + ec.message();
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The records here (NAME.hea), whose other files the record reads.
  const std::string annotator = Lower(how.annotator);
  const std::string chosen = annotator.empty() ? std::string("atr") : annotator;
  std::set<std::string> records;
  for (const auto& [name, entry] : entries) {
    if (ExtensionOf(entry.path()) == "hea") records.insert(Utf8FromPath(entry.path().stem()));
  }
  for (const auto& [name, entry] : entries) {
    const fs::path path = entry.path();
    if (IsHiddenFile(Utf8FromPath(path))) continue;
    if (entry.is_directory(ec)) {
      if (entry.is_symlink(ec)) continue;
      subfolders = true;
      if (how.recursive &&
          !AddRecordings(path, shown / path.filename(), how, out, subfolders, error)) {
        return false;
      }
      continue;
    }
    if (!entry.is_regular_file(ec)) continue;
    const std::string ext = ExtensionOf(path);
    if (Lower(name).ends_with(".resampled.txt")) continue;
    bool take = false;
    if (ext == "hea") {
      take = true;
    } else if (records.contains(Utf8FromPath(path.stem())) &&
               (ext == "dat" ||
                ((ext == "atr" || ext == "qrs" || (!annotator.empty() && ext == annotator)) &&
                 ext != chosen))) {
      take = false;  // a file the record reads, or annotations it is not read by
    } else {
      take = IsRecording(path, name, how);
    }
    if (take) out.push_back(Utf8FromPath(shown / path.filename()));
  }
  return true;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const std::string foldedPattern = FoldedName(std::string(pattern));
  const std::string foldedName = FoldedName(std::string(name));
  const std::vector<std::string_view> p = Characters(foldedPattern);
  const std::vector<std::string_view> n = Characters(foldedName);
  // The last * and where its match ended: a mismatch after it lets the *
  // take one character more.
  std::size_t i = 0, j = 0, star = std::string::npos, from = 0;
  while (j < n.size()) {
    if (i < p.size() && (p[i] == "?" || p[i] == n[j])) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == "*") {
      star = i++;
      from = j;
    } else if (star != std::string::npos) {
      i = star + 1;
      j = ++from;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == "*") ++i;
  return i == p.size();
}

Parsed<std::vector<std::string>> ExpandWildcards(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    const std::size_t separator = LastSeparator(name);
    const std::string folder =
        separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
    const std::string pattern = name.substr(folder.size());
    if (name == "-" || !HasWildcard(pattern)) {
      if (HasWildcard(folder)) {
        return UsageError{"INPUT", name + ": * and ? are read in the last part of a name only"};
      }
      out.push_back(name);
      continue;
    }
    if (HasWildcard(folder)) {
      return UsageError{"INPUT", name + ": * and ? are read in the last part of a name only"};
    }
    std::error_code ec;
    std::vector<std::string> matches;
    const fs::path dir = PathFromUtf8(folder.empty() ? "." : folder);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string file = Utf8FromPath(it->path().filename());
      std::error_code kind;
      if (!it->is_regular_file(kind) || IsHiddenFile(Utf8FromPath(it->path()))) continue;
      if (MatchesWildcard(pattern, file)) matches.push_back(file);
    }
    if (ec) return UsageError{"INPUT", name + ": cannot list " + folder + ": " + ec.message()};
    if (matches.empty()) return UsageError{"INPUT", "no file matches " + name};
    std::sort(matches.begin(), matches.end());
    for (const std::string& file : matches) out.push_back(folder + file);
  }
  return out;
}

Parsed<std::vector<std::string>> ExpandFolders(const std::vector<std::string>& names,
                                               const FolderReading& how) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::error_code ec;
    if (name == "-" || !fs::is_directory(PathFromUtf8(name), ec)) {
      out.push_back(name);
      continue;
    }
    const std::size_t before = out.size();
    std::string error;
    bool subfolders = false;
    if (!AddRecordings(PathFromUtf8(name), PathFromUtf8(name), how, out, subfolders, error)) {
      return UsageError{"INPUT", error};
    }
    if (out.size() == before) {
      return UsageError{"INPUT", name + " holds no recording" +
                                     (subfolders && !how.recursive
                                          ? std::string(" (--recursive reads its subfolders too)")
                                          : std::string())};
    }
  }
  return out;
}

FolderReading FolderReadingOf(const Request& request, bool recursive) {
  FolderReading how;
  how.recursive = recursive;
  how.annotator = request.annotator;
  how.columnChosen = !request.column.empty() || !request.times.empty();
  how.detectBeats = request.beats == BeatSource::Detect;
  return how;
}

Parsed<std::vector<std::string>> RecordingsOf(const std::vector<std::string>& names,
                                              const FolderReading& how) {
  const Parsed<std::vector<std::string>> expanded = ExpandFolders(names, how);
  if (!expanded) return expanded;
  return JoinWfdbRecords(*expanded, how.annotator, !how.detectBeats);
}

}  // namespace vesk
