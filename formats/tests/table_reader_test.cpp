// The table reader: the public CSV files, the exports that come up most,
// the column choices, beat times, units and each refusal at its place.

#include "formats/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

using Values = std::vector<double>;
using Lines = std::vector<std::int64_t>;

TEST(TableReader, PublicFilesGiveTheirRriColumn) {
  VESK_NEEDS_PUBLIC_DATA();
  for (const char* file : {"rri_header.csv", "rri_multiple_columns.csv",
                           "rri_multiple_columns_datetime.csv", "rri_semicolon.csv"}) {
    SCOPED_TRACE(file);
    const RecordingRead r = ReadTable(
        test_support::ReadBytes(test_support::PublicData(std::string("formats/") + file)));
    ASSERT_TRUE(r.recording) << r.error.message;
    EXPECT_EQ(r.recording->intervals, (Values{790, 815, 800, 795}));
    EXPECT_EQ(r.recording->sources, (Lines{2, 3, 4, 5}));
    EXPECT_EQ(r.recording->statedUnitsPerSecond, 0);
  }
}

// One table that must be read. The options are filled by position, so {"2", ""} sets the column
// and {"", "2"} the times; a change in the order of the first two members of TableOptions would
// silently change what these cases test.
struct ReadCase {
  const char* what;
  std::string text;
  TableOptions options;
  Values intervals;
  Lines lines;
  // Units per second as the column's own header states them: 1000 for "[ms]", 1 for "[s]" or
  // "(s)", 0 when the header names no unit or does not reach the column.
  std::int32_t unit;
};

TEST(TableReader, ReadsEachKindOfTable) {
  const ReadCase cases[] = {
      {"sensor logger export",
       "Phone timestamp;RR-interval [ms]\n2026-04-24T14:10:16.752;937\n"
       "2026-04-24T14:10:17.689;941\n2026-04-24T14:10:18.630;925\n",
       {},
       {937, 941, 925},
       {2, 3, 4},
       1000},
      {"software text: the first row repeats the second's interval",
       "0.000 0.809\n0.809 0.809\n1.585 0.776\n2.400 0.815\n",
       {},
       {0.809, 0.776, 0.815},
       {2, 3, 4},
       0},
      {"beat times by name become intervals",
       "Time (s)\n0.5\n1.25\n2\n",
       {},
       {0.75, 0.75},
       {3, 4},
       1},
      {"interval name wins over time",
       "t,IBI,hr\n0,800,75\n0.8,810,74\n",
       {},
       {800, 810},
       {2, 3},
       0},
      {"tabs, CR LF, quotes, blank lines",
       "\"rr\"\t\"x\"\r\n\r\n\"800\"\tA\r\n810\tB\r\n",
       {},
       {800, 810},
       {3, 4},
       0},
      {"decimal comma with semicolons", "rr [s];n\n0,8;1\n0,81;2\n", {}, {0.8, 0.81}, {2, 3}, 1},
      {"a semicolon separates before a comma",
       "rr;note, free text\n800;a,b\n810;c,d\n",
       {},
       {800, 810},
       {2, 3},
       0},
      {"--column by number, no header", "1 800 3\n2 810 3\n", {"2", ""}, {800, 810}, {1, 2}, 0},
      {"--column by name in any case",
       "a,Beat-To-Beat\n1,800\n2,810\n",
       {"beat-to-beat", ""},
       {800, 810},
       {2, 3},
       0},
      {"--times by number", "x,y\n7,100\n8,100.75\n9,101.5\n", {"", "2"}, {0.75, 0.75}, {3, 4}, 0},
      {"one column without header", "800\n810\n", {}, {800, 810}, {1, 2}, 0},
      {"Ctrl-Z at the end", "rr;x\r\n800;1\r\n810;2\r\n\x1A", {}, {800, 810}, {2, 3}, 0},
      {"header shorter than its rows",
       "a;rr [ms]\n1;800;810\n2;820;830\n",
       {"3", ""},
       {810, 830},
       {2, 3},
       0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadTable(c.text, c.options);
    ASSERT_TRUE(r.recording) << r.error.message;
    // Fatal, since the loop below indexes the recording by the expected count.
    ASSERT_EQ(r.recording->intervals.size(), c.intervals.size());
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
      EXPECT_DOUBLE_EQ(r.recording->intervals[i], c.intervals[i]) << i;
    }
    EXPECT_EQ(r.recording->sources, c.lines);
    EXPECT_EQ(r.recording->statedUnitsPerSecond, c.unit);
  }
}

// 1000 stands for --unit ms and 1 for --unit s. Column and times keep their defaults, so the
// reader still finds the column itself.
TableOptions InUnit(std::int32_t unitsPerSecond) {
  TableOptions options;
  options.unitsPerSecond = unitsPerSecond;
  return options;
}

// A comma before exactly three digits, as in "1,010", can be read as 1.01 or 1010. Other cells can
// settle it: "0,8" can only be a decimal comma, "1,234.5" only a thousands separator, and that
// reading then holds for the whole column. Failing that, the reading whose median interval is
// 250-2500 ms in the known unit is taken, and a column that stays undecided is refused.
TEST(TableReader, ACommaIsADecimalCommaOrAThousandsSeparatorForTheWholeColumn) {
  struct Case {
    const char* what;
    std::string text;
    TableOptions options;
    Values intervals;   // empty: refused
    const char* note;   // or the refusal's message
    std::int64_t line;  // of the refusal
  };
  // With --unit ms, 1,010, 1,020 and 980 have a median of 1010 ms as thousands but 1.02 ms as
  // decimals, so the thousands win. With --unit s, 1,010 as a decimal is 1.01 s, or 1010 ms, and
  // the decimal comma wins. A unit in the header goes before the one given: "[ms]" keeps 1010
  // despite --unit s. Without either unit both readings fit, as 1010 ms or as 1.01 s, and the
  // table is refused at the first ambiguous line.
  const Case cases[] = {
      {"a decimal comma only", "t;rr\n1;0,812\n2;937,5\n", {}, {0.812, 937.5}, "decimal commas", 0},
      {"thousands only",
       "t\trr\n1\t1,234.5\n2\t1,000,000\n",
       {},
       {1234.5, 1e6},
       "thousands separators",
       0},
      {"either, with a decimal comma elsewhere",
       "t;rr\n1;1,010\n2;0,8\n",
       {},
       {1.01, 0.8},
       "decimal commas",
       0},
      {"either, with thousands elsewhere",
       "t\trr\n1\t1,010\n2\t1,020.5\n",
       {},
       {1010, 1020.5},
       "thousands separators",
       0},
      {"Excel's #,##0 in ms: --unit ms takes the thousands",
       "t\trr\n1\t1,010\n2\t1,020\n3\t980\n",
       InUnit(1000),
       {1010, 1020, 980},
       "\"1,010\" (line 2) read with a thousands separator, the reading whose median interval "
       "the unit given makes 250-2500 ms",
       0},
      {"--unit s takes the decimal comma",
       "t\trr\n1\t1,010\n2\t1,020\n",
       InUnit(1),
       {1.01, 1.02},
       "read with a decimal comma",
       0},
      {"the column's unit decides",
       "t\trr [ms]\n1\t1,010\n2\t1,020\n",
       InUnit(1),
       {1010, 1020},
       "the column's unit",
       0},
      {"beat times read either way",
       "t;x\n1,010;a\n1,820;b\n2,600;c\n",
       [] {
         // A lambda called on the spot lets one case set both the unit and the times column by
         // name. The plausible range is applied to the differences between beats here, not to the
         // times themselves.
         TableOptions o = InUnit(1);
         o.times = "1";
         return o;
       }(),
       {1.82 - 1.01, 2.6 - 1.82},
       "read with a decimal comma",
       0},
      {"a reading whose beat times go back is none",
       "t;x\n2;a\n1,010;b\n",
       [] {
         // No unit is given, so order alone decides: 2 then 1.01 would go back in time, while 2
         // then 1010 gives the single interval 1008.
         TableOptions o;
         o.times = "1";
         return o;
       }(),
       {1008},
       "read with a thousands separator",
       0},
      {"both plausible with --unit auto",
       "t\trr\n1\t1,010\n2\t1,020\n",
       {},
       {},
       "both readings give a median interval of 250-2500 ms in any unit; --unit ms takes the "
       "thousands separator, --unit s the decimal comma",
       2},
      {"neither plausible",
       "t\trr\n1\t5,010\n2\t5,020\n",
       InUnit(1000),
       {},
       "neither reading gives",
       2},
      {"both kinds in one column",
       "t;rr\n1;1,010.5\n2;0,8\n",
       {},
       {},
       "column 2 mixes a thousands separator (\"1,010.5\", line 2) and a decimal comma "
       "(\"0,8\", line 3)",
       3},
      {"no grouping a formatter writes", "t;rr\n1;1,0,1\n", {}, {}, "not a number", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadTable(c.text, c.options);
    // An empty list marks a refusal, and the case's note is then looked for in the error message
    // instead of in the recording's note.
    if (c.intervals.empty()) {
      ASSERT_FALSE(r.recording);
      EXPECT_EQ(r.error.line, c.line);
      EXPECT_NE(r.error.message.find(c.note), std::string::npos) << r.error.message;
      // Needed because a refused case has no recording for the checks below to dereference.
      continue;
    }
    ASSERT_TRUE(r.recording) << r.error.message;
    // Compares doubles exactly. That is why the beat-time case writes its expectation as 1.82 -
    // 1.01, which rounds just as the reader's subtraction does, where a plain 0.81 might differ in
    // the last bit.
    EXPECT_EQ(r.recording->intervals, c.intervals);
    EXPECT_NE(r.recording->note.find(c.note), std::string::npos) << r.recording->note;
  }
}

// A table read, or refused for what its first line says.
struct FirstLineCase {
  const char* what;
  std::string text;
  TableOptions options;
  const char* message;  // "" for read
};

// Fatal checks in here leave only this function, so the caller's loop still goes on to its next
// case.
void ExpectReadOrRefusedAtFirstLine(const FirstLineCase& c) {
  SCOPED_TRACE(c.what);
  const RecordingRead r = ReadTable(c.text, c.options);
  if (*c.message == '\0') {
    EXPECT_TRUE(r.recording) << r.error.message;
    return;
  }
  ASSERT_FALSE(r.recording);
  EXPECT_EQ(r.error.line, 1);
  EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
}

TEST(TableReader, OneColumnOfDecimalCommasIsNotGuessed) {
  // "0,812" may be one value or two cells, and a wrong guess would give plausible but false
  // intervals. Even a rising first column does not settle it: 0,9 then 1,1 then 2,0 is also 0.9,
  // 1.1, 2.0. A chosen column or a header does settle it, and the comma then separates.
  const FirstLineCase cases[] = {
      {"decimal commas",
       "0,812\n0,79\n1,005\n",
       {},
       "every row is two whole numbers joined by a comma (\"0,812\"): one column with a "
       "decimal comma, or two columns? Not guessed"},
      {"increasing, but only whole seconds", "0,9\n1,1\n2,0\n", {}, "Not guessed"},
      {"an index beside intervals", "1,800\n2,810\n3,790\n", {}, "a table of 2 columns"},
      {"--column is the user's word", "0,812\n0,79\n",
       [] {
         TableOptions o;
         o.column = "2";
         return o;
       }(),
       ""},
      {"a header names the columns", "flag,rr\n0,812\n0,790\n", {}, ""},
  };
  for (const FirstLineCase& c : cases) ExpectReadOrRefusedAtFirstLine(c);
}

TEST(TableReader, AClockOfSamplesIsNoBeatTimes) {
  std::string hourly = "Time;HR\n";  // a 1 Hz heart-rate table
  std::string even = "time\n";       // a clock without a second column
  // Nine rows make eight equal steps, enough for the even times to be refused as a clock. The case
  // with eight beat times has seven steps of 0.8 and is still read, so the number of rows here
  // matters.
  for (int s = 0; s < 9; ++s) {
    hourly += std::to_string(s) + ";" + std::to_string(70 + s % 3) + "\n";
    even += std::to_string(s * 0.25 + 100) + "\n";
  }
  // A heart-rate column beside the times is enough for a refusal even with two rows, and it is
  // known by its name. Naming the times column by hand overrides this, and a column that names
  // intervals is used before the clock is considered.
  const FirstLineCase cases[] = {
      {"a 1 Hz heart-rate table",
       hourly,
       {},
       "column 1 \"Time\" is the clock of samples, not beat times (column 2 \"HR\" holds heart "
       "rates)"},
      {"heart rate in brackets", "t,Heart rate (bpm)\n0,70\n1,71\n", {}, "holds heart rates"},
      {"a bpm column", "time,BPM\n0,70\n1,71\n", {}, "(column 2 \"BPM\" holds heart rates)"},
      {"a pulse column", "t;Pulse\n0;70\n1;71\n", {}, "(column 2 \"Pulse\" holds heart rates)"},
      {"times at one fixed step", even, {}, "every step is 0.25"},
      {"seven even steps may still be beats",
       "beat\n0.8\n1.6\n2.4\n3.2\n4\n4.8\n5.6\n6.4\n",
       {},
       ""},
      {"--times is the user's word", hourly,
       [] {
         TableOptions o;
         o.times = "Time";
         return o;
       }(),
       ""},
      {"an interval column beside a heart rate", "t,IBI,hr\n0,800,75\n0.8,810,74\n", {}, ""},
  };
  for (const FirstLineCase& c : cases) ExpectReadOrRefusedAtFirstLine(c);
}

TEST(TableReader, RefusesAtThePlace) {
  struct Case {
    const char* what;
    std::string text;
    TableOptions options;
    // The column here is the character position in the line, from 1, while the message speaks of
    // table columns: in "2,79O" the bad cell is table column 2 but starts at character 3. It is 0
    // when the choice of column is at fault and not a cell; the line is then that of the first
    // data row, 2 under a header and 1 without one.
    std::int64_t line, column;
    const char* message;
  };
  // A name chosen by hand matches in any case even if one column has it exactly, so "RR" is
  // ambiguous between "rr" and "RR", and the error points at the second of them. In the list of
  // columns, valid UTF-8 stays as written while the lone byte E9 is shown as an escape. The list
  // stops after 20 names and gives the total, so a wide table does not flood the message.
  const Case cases[] = {
      {"not a number", "time,rri\n1,790\n2,79O\n", {}, 3, 3, "column 2: not a number: \"79O\""},
      {"short row", "time,rri\n1,790\n2\n", {}, 3, 1, "the row has no column 2"},
      {"no known name: the columns it has, UTF-8 as written, the rest escaped",
       "when,\"心拍 (ms)\",caf\xE9\n1,790,2\n",
       {},
       1,
       1,
       "the header names no interval column (rri, rr, RR interval, ibi, nn) and no beat-time "
       "column (time, beat, t) among its columns 1 \"when\", 2 \"心拍 (ms)\", 3 \"caf\\xE9\"; "
       "choose one with --column NAME|NUMBER or --times NAME|NUMBER"},
      {"no known name among many",
       "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20,c21\n"
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n",
       {},
       1,
       1,
       "19 \"c19\", 20 \"c20\", ... (21 columns); choose one"},
      {"headerless columns", "1 790\n2 800\n3 810\n", {}, 1, 1, "choose the interval column"},
      {"times go back", "time\n1.0\n1.8\n1.7\n", {}, 4, 1, "does not come after the one before"},
      {"times repeat", "beat\n1\n1\n", {}, 3, 1, "does not come after"},
      {"column number too large", "a,b\n1,2\n", {"3", ""}, 2, 0, "the table has 2 columns"},
      {"column name not there", "a,b\n1,2\n", {"rr", ""}, 2, 0, "no column of that name"},
      {"name without header", "1,2\n3,4\n", {"rr", ""}, 1, 0, "the table has no header"},
      {"a name that two columns have",
       "time,rr,RR\n1,800,0.8\n",
       {"RR", ""},
       1,
       9,
       "--column \"RR\": columns 2 \"rr\" and 3 \"RR\" both have that name (in any case); give "
       "the column's number"},
      {"two interval columns by name",
       "RR;IBI (ms)\n800;800\n",
       {},
       1,
       4,
       "columns 1 \"RR\" and 2 \"IBI (ms)\" both name intervals"},
      {"two beat-time columns by name",
       "t,time\n0,0\n",
       {},
       1,
       3,
       "columns 1 \"t\" and 2 \"time\" both name beat times"},
      {"header only", "rri\n", {}, 1, 1, "no data row"},
      {"one beat time", "time\n1\n", {}, 2, 1, "one beat time gives no interval"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadTable(c.text, c.options);
    // Fatal, so a table that is read by mistake ends the test here, before the place of an error
    // is compared.
    ASSERT_FALSE(r.recording);
    EXPECT_EQ(r.error.line, c.line);
    EXPECT_EQ(r.error.column, c.column);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
}

TEST(TimeIntervalText, IsTheSoftwareTextAndNothingElse) {
  struct Case {
    const char* what;
    std::string text;
    bool is;
  };
  // Each time must be the one before plus its own row's interval (809 + 776 = 1585), and the first
  // row must repeat the second's interval. The times need not start at 0. Two rows are too few,
  // and commas or a third column rule the text out. In "800 810" over "820 830" the times differ
  // by 20, not 830, so two intervals a line are not taken for this layout.
  const Case cases[] = {
      {"seconds, rounded", "0.000 0.809\n0.809 0.809\n1.585 0.776\n", true},
      {"tabs, CR LF, not from 0", "10.5\t0.8\r\n11.3\t0.8\r\n12.1\t0.8\r\n", true},
      {"milliseconds", "0 809\n809 809\n1585 776\n", true},
      {"first row does not repeat", "0.000 0.700\n0.809 0.809\n1.585 0.776\n", false},
      {"intervals do not match the times", "0 0.8\n1 0.8\n2 0.5\n", false},
      {"two rows only", "0 0.8\n0.8 0.8\n", false},
      {"three columns", "0 0.8 1\n0.8 0.8 1\n1.6 0.8 1\n", false},
      {"two intervals a line", "800 810\n820 830\n840 850\n", false},
      {"Ctrl-Z at the end", "0 0.8\n0.8 0.8\n1.6 0.8\n\x1A", true},
      {"commas", "0,0.8\n0.8,0.8\n1.6,0.8\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksLikeTimeIntervalText(c.text), c.is);
  }
}

}  // namespace
}  // namespace vesk
