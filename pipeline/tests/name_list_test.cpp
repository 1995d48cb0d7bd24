// The names of a list in the text they were written in: where Windows
// names files, a name that is not UTF-8 is read in the console's code page
// (which `dir /b > list.txt` writes in), or refused naming chcp 65001;
// elsewhere names are bytes, taken as they are.

#include "pipeline/name_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vesk {
namespace {

constexpr bool kUtf8Names = std::filesystem::path::preferred_separator == '\\';

// "データ\a.txt" in Shift_JIS (code page 932), and in UTF-8.
const char kShiftJis[] = "\x83\x66\x81\x5B\x83\x5E\\a.txt";
const char kUtf8[] = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\a.txt";

struct ListCase {
  const char* what;
  std::string bytes;
  unsigned codePage;
  std::vector<std::string> names;  // when read
  const char* fault;               // otherwise
};

TEST(NameList, ANameThatIsNotUtf8IsReadInTheConsolesCodePage) {
  const std::vector<ListCase> cases = kUtf8Names
      ? std::vector<ListCase>{
            {"UTF-8 as it is", std::string(kUtf8) + "\r\n", 932, {kUtf8}, nullptr},
            {"the console's Shift_JIS", std::string(kShiftJis) + "\r\nb.txt\r\n", 932,
             {kUtf8, "b.txt"}, nullptr},
            {"no character of the code page", "\x83\r\n", 932, {},
             "l.txt: line 1 is not UTF-8 text nor text of the console's code page 932: write "
             "the list as UTF-8 (in cmd: chcp 65001 before dir /b > list.txt), or give the "
             "folder or a wildcard (C:\\data\\*.hrm) as the input"},
            {"a console in UTF-8", std::string(kShiftJis) + "\n", 65001, {},
             "l.txt: line 1 is not UTF-8 text: write the list as UTF-8 (in cmd: chcp 65001 "
             "before dir /b > list.txt), or give the folder or a wildcard (C:\\data\\*.hrm) as "
             "the input"},
        }
      : std::vector<ListCase>{
            // Names are bytes: the list's, whatever a console's code page.
            {"bytes as they are", std::string(kShiftJis) + "\n", 932, {kShiftJis}, nullptr},
        };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    NameList list("l.txt", false, c.codePage);
    std::optional<UsageError> error = list.Feed(c.bytes);
    if (!error) error = list.Finish();
    if (c.fault != nullptr) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->option, "--files-from");
      EXPECT_EQ(error->message, c.fault);
    } else {
      ASSERT_FALSE(error.has_value()) << error->message;
      EXPECT_EQ(list.names(), c.names);
    }
  }
}

}  // namespace
}  // namespace vesk
