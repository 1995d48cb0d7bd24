// The names of a list. See name_list.h.

#include "pipeline/name_list.h"

#include <filesystem>
#include <utility>

#include "os/process.h"
#include "pipeline/message_text.h"

namespace vesk {

// Splits a list arriving in chunks of any size into names. Feed gathers bytes in partial_ until a
// separator comes, then Take checks the finished name and moves it to names_. Finish must follow
// the last Feed, as it takes a final name that has no separator. A fault from any step is returned
// at once as a UsageError, with Place counting from names_.
NameList::NameList(std::string shown, bool nul, unsigned codePage)
    : shown_(std::move(shown)), nul_(nul), codePage_(codePage) {}

std::optional<UsageError> NameList::Feed(std::string_view bytes) {
  const char separator = nul_ ? '\0' : '\n';
  if (!started_ && !bytes.empty()) {
    started_ = true;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
      return Fault("the list is UTF-16 text; save it as UTF-8 (one name a line)");
    }
    if (!nul_ && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  }
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(separator);
    const std::string_view part = bytes.substr(0, end);
    // Checked before appending, so partial_ never grows past the limit even if no separator ever
    // comes.
    if (partial_.size() + part.size() > kMaxListedName) {
      return Fault(Place() + " is longer than " + std::to_string(kMaxListedName) +
                   " bytes, longer than any file name");
    }
    partial_.append(part);
    // No separator left in this chunk: the name stays in partial_ for the next Feed or for Finish.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (std::optional<UsageError> error = Take()) return error;
  }
  return std::nullopt;
}

std::optional<UsageError> NameList::Finish() {
  if (partial_.empty()) return std::nullopt;  // the last separator, or none at all
  return Take();
}

std::string NameList::Place() const {
  return (nul_ ? "name " : "line ") + std::to_string(names_.size() + 1);
}

UsageError NameList::Fault(const std::string& what) const {
  return UsageError{"--files-from", shown_ + ": " + what};
}

std::optional<UsageError> NameList::Take() {
  constexpr bool kUtf8Names = std::filesystem::path::preferred_separator == '\\';
  std::string name = std::move(partial_);
  // A moved-from string has no specified content, so it is cleared before the next name is
  // gathered.
  partial_.clear();
  // Done on the whole name, so a CR LF split between two chunks still loses its CR.
  if (!nul_ && name.ends_with('\r')) name.pop_back();
  if (name.empty()) return Fault(Place() + " is empty");
  if (name == kStdio) {
    return Fault(Place() + " is -: standard input has no place in a list (a file named - is ./-)");
  }
  if (!nul_ && name.find('\0') != std::string::npos) {
    return Fault(Place() + " holds a NUL byte; names separated by NUL bytes need --null");
  }
  // The code page is tried only when the bytes are not UTF-8. The result is searched for NUL again
  // because the test above saw only the raw bytes.
  if (kUtf8Names && !IsUtf8(name)) {
    std::optional<std::string> converted = Utf8FromCodePage(name, codePage_);
    if (!converted || converted->find('\0') != std::string::npos) {
      return Fault(Place() + " is not UTF-8 text" +
                   (codePage_ != 0 && codePage_ != 65001
                        ? " nor text of the console's code page " + std::to_string(codePage_)
                        : std::string()) +
                   ": write the list as UTF-8 (in cmd: chcp 65001 before dir /b > list.txt), or "
                   "give the folder or a wildcard (C:\\data\\*.hrm) as the input");
    }
    name = std::move(*converted);
  }
  if (names_.size() == kMaxListedNames) {
    return Fault("more than " + std::to_string(kMaxListedNames) +
                 " names; a larger study runs in shards of its list");
  }
  names_.push_back(std::move(name));
  return std::nullopt;
}

}  // namespace vesk
