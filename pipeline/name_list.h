// The input names of a list (--files-from), read as its bytes come: one a
// line, each line break LF or CR LF, or with `nul` separated by NUL bytes
// as find -print0 writes them. Names are taken as they are (no globbing,
// no trimming but the separator); the last may lack its separator. The
// faults, each found as soon as its bytes have come, so that an endless
// list (/dev/zero) is refused early: an empty name, "-" (standard input has
// no place in a list), a NUL byte in a list of lines, a name longer than
// kMaxListedName bytes, more than kMaxListedNames names, and where Windows
// names files, a name that is neither UTF-8 nor text of the console's code
// page (which `dir /b > list.txt` writes in unless chcp 65001 came first;
// such a name is taken in UTF-8). A list of lines may open with a UTF-8
// byte-order mark (Windows editors and PowerShell write one), which is not
// part of the first name; a list of UTF-16 text is refused as such.

#ifndef VESK_PIPELINE_NAME_LIST_H_
#define VESK_PIPELINE_NAME_LIST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/usage_error.h"

namespace vesk {

inline constexpr std::size_t kMaxListedName = std::size_t{1} << 16;  // past any path
inline constexpr std::size_t kMaxListedNames = 1'000'000;

class NameList {
 public:
  // A list shown as `shown` in its faults ("list.txt", "<stdin>"); a name
  // that is not UTF-8 is read in `codePage` where Windows names files
  // (os/process.h, ConsoleCodePage; 0 for none).
  NameList(std::string shown, bool nul, unsigned codePage = 0);

  // The next bytes of the list. The first fault, as --files-from's usage
  // error ("list.txt: line 3 is empty"), or nothing; after a fault the
  // list is not to be fed further.
  std::optional<UsageError> Feed(std::string_view bytes);

  // The list has ended. Its last fault, or nothing.
  std::optional<UsageError> Finish();

  // The names so far, in order.
  std::vector<std::string>& names() { return names_; }

 private:
  std::string Place() const;  // "line N" or "name N" of the name being read
  std::optional<UsageError> Take();
  UsageError Fault(const std::string& what) const;

  std::string shown_;
  bool nul_;
  unsigned codePage_;
  bool started_ = false;  // the list's first bytes have been looked at
  std::string partial_;   // the name being read
  std::vector<std::string> names_;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_NAME_LIST_H_
