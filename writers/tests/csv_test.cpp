// The one CSV policy: each kind of cell as the table shows it, and lines
// that a reader of RFC 4180 takes back field for field.

#include "writers/csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/csv_rows.h"

namespace vesk {
namespace {

struct CellCase {
  const char* what;
  std::string text;
  bool outside;         // Text(): from outside; otherwise Plain()
  std::string written;  // the cell as the line holds it
};

TEST(CsvLine, EachCellAsThePolicyWritesIt) {
  const CellCase cases[] = {
      {"a plain name", "rec.txt", true, "rec.txt"},
      {"UTF-8 as it is", "心拍.txt", true, "心拍.txt"},
      {"a comma: quoted", "a,b.txt", true, "\"a,b.txt\""},
      {"a quote: doubled and quoted", "say \"hi\"", true, "\"say \"\"hi\"\"\""},
      {"an empty quoted field in a message", "x.txt:1:1: not a number: \"\"", true,
       "\"x.txt:1:1: not a number: \"\"\"\"\""},
      {"a line feed as \\x0A", "a\nb", true, "a\\x0Ab"},
      {"a CR LF inside", "a\r\nb", true, "a\\x0D\\x0Ab"},
      {"NUL", std::string("a\0b", 3), true, "a\\x00b"},
      {"DEL as \\x7F", "a\x7F" "b", true, "a\\x7Fb"},
      {"the byte after DEL as it is", "a\x80" "b", true, "a\x80" "b"},
      {"a formula", "=1+1", true, "'=1+1"},
      {"a plus", "+1", true, "'+1"},
      {"a minus", "-x.txt", true, "'-x.txt"},
      {"an at", "@SUM(A1)", true, "'@SUM(A1)"},
      {"a leading tab, guarded and escaped", "\tx", true, "'\\x09x"},
      {"a leading CR, guarded and escaped", "\rx", true, "'\\x0Dx"},
      {"a formula with a comma: guarded, then quoted", "=A1,B1", true, "\"'=A1,B1\""},
      {"an equals sign inside stays", "a=b", true, "a=b"},
      {"a leading space is no formula", " =1", true, " =1"},
      {"an empty text", "", true, ""},
      {"a negative number stays a number", "-0.25", false, "-0.25"},
      {"Vesk's own word", "smoothness:500", false, "smoothness:500"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    CsvLine line;
    line.Plain("before");
    if (c.outside) {
      line.Text(c.text);
    } else {
      line.Plain(c.text);
    }
    line.Plain("after");
    const std::string written = line.Take();
    EXPECT_EQ(written, "before," + c.written + ",after\r\n");
    // One line, and a reader gets the text back (but for the escapes and
    // the guard, which are the table's).
    EXPECT_EQ(written.find('\n'), written.size() - 1);
    const std::vector<std::string> fields =
        test_support::CsvFields(written.substr(0, written.size() - 2));
    ASSERT_EQ(fields.size(), 3u);
    if (c.written.find("\\x") == std::string::npos && c.written.find('\'') == std::string::npos) {
      EXPECT_EQ(fields[1], c.text);
    }
  }
}

TEST(CsvLine, NumbersInTheirShortestTextAndEmptyCells) {
  CsvLine line;
  line.Number(131.29999999999998);
  line.Number(std::optional<double>());
  line.Number(std::optional<double>(-0.5));
  line.Number(1e-7);
  line.Empty();
  EXPECT_EQ(line.Take(), "131.29999999999998,,-0.5,1e-07,\r\n");
  // The line starts afresh.
  line.Plain("x");
  EXPECT_EQ(line.Take(), "x\r\n");
}

}  // namespace
}  // namespace vesk
