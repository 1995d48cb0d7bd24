// vesk-resample --summary as a user meets it: many inputs and refused ones
// in one table, standard output, names with commas, quotes and Japanese,
// shards joined with --no-header, a table written whole or not at all,
// epochs of a recording, and the usage errors. The figures' values are
// checked against numpy in tests/scipy_oracle, the CSV's fields in
// pipeline/tests.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/public_data.h"
#include "tests/support/csv_rows.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

// The UTF-8 byte order mark. A table with a header starts with it; one written with --no-header
// must not, or joining shards would put the mark in the middle of the file.
const char kBom[] = "\xEF\xBB\xBF";

// Going through char8_t makes the name UTF-8 on every platform; a plain char string would be read
// in the system's own encoding on Windows.
fs::path U8(const char8_t* text) { return fs::path(std::u8string(text)); }

// The field of `column` in row k of a table whose row 0 is its header.
std::string Cell(const std::vector<std::vector<std::string>>& rows, std::size_t k,
                 std::string_view column) {
  // The at() calls here and below throw when the table has too few rows or a row too few fields,
  // so a short table fails the test instead of being read past its end.
  const std::vector<std::string>& header = rows.at(0);
  const auto at = std::find(header.begin(), header.end(), column);
  if (at == header.end()) {
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and an
    // empty field returned. A caller that passes that field to std::stod then gets an exception.
    ADD_FAILURE() << "no column " << column;
    return "";
  }
  return rows.at(k).at(static_cast<std::size_t>(at - header.begin()));
}
std::string Text(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Each test has a fixture object of its own, and so its own dir_. A test writes its inputs there,
// Run starts the tool in that folder with names relative to it, and the checks read the exit
// status, the captured streams and the files left behind.
class SummaryTest : public ::testing::Test {
 protected:
  // The unit and rate come first in every command, so a test gives only the options it is about.
  // The args are shell words: a name with a space or a quote must come quoted.
  test_support::ToolOutcome Run(const std::string& args) {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE,
                                         "--unit ms --rate 4 " + args);
  }

  // A few minutes of intervals around 800 ms.
  void WriteGood(const fs::path& name, int seed = 0) {
    std::string text;
    // The values stay from 760 to 840: seed 0 gives 760, 797, 834, 790 and so on, and seed 1
    // starts at 771, so files of different seeds differ. The count of 300 is checked in the
    // intervals column below.
    for (int i = 0; i < 300; ++i) text += std::to_string(760 + (i * 37 + seed * 11) % 81) + "\n";
    WriteBytes(dir_ / name, text);
  }

  std::vector<std::string> Left() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      // The .std* files hold the captured streams of the run, not output of the tool. Folders
      // count as one name, as the listing does not go into them.
      if (!name.starts_with(".std")) names.push_back(name);
    }
    // A directory is listed in no fixed order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchDir dir_;
};

TEST_F(SummaryTest, OneRowPerInputInInputOrderRefusedOnesIncluded) {
  WriteGood("a.txt");
  // The second line is not a number, so this input is refused. The run must then exit with 1, name
  // b.txt:2 in that row's message, and still go on to c.txt.
  WriteBytes(dir_ / "b.txt", "800\n8x0\n");
  WriteGood("c.txt", 1);
  fs::create_directory(dir_ / "out");
  const auto o = Run("--out-dir out --summary table.csv a.txt b.txt c.txt");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  const auto rows = test_support::CsvRows(ReadBytes(dir_ / "table.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "file");
  const std::string expected[][2] = {{"a.txt", "ok"}, {"b.txt", "refused"}, {"c.txt", "ok"}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[k + 1][0], expected[k][0]);
    EXPECT_EQ(rows[k + 1][1], expected[k][1]);
    // A refused row has as many fields as the header, so the columns stay aligned for whoever
    // reads the table.
    EXPECT_EQ(rows[k + 1].size(), rows[0].size());
  }
  EXPECT_NE(rows[2][2].find("b.txt:2"), std::string::npos) << rows[2][2];
  EXPECT_EQ(rows[1][2], "");
  EXPECT_EQ(Cell(rows, 1, "intervals"), "300");
  EXPECT_NE(o.err.find("--summary: wrote 3 rows to table.csv"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "c.resampled.txt"));
}

TEST_F(SummaryTest, ToStandardOutputBesideFiles) {
  WriteGood("a.txt");
  fs::create_directory(dir_ / "out");
  const auto o = Run("--out-dir out --summary - a.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(o.out.starts_with(std::string(kBom) + "file,status,message,")) << o.out;
  EXPECT_EQ(test_support::CsvRows(o.out).size(), 2u);
  // The count leaves out the header: CsvRows finds two rows, the message says one.
  EXPECT_NE(o.err.find("--summary: wrote 1 row to <stdout>"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a.resampled.txt"));
}

TEST_F(SummaryTest, NamesWithCommasQuotesAndJapanese) {
  // Each pair is the name as it is on disk and the same name quoted for the command line.
  std::vector<std::pair<fs::path, std::string>> names = {
      {"a,b.txt", "\"a,b.txt\""},
      {U8(u8"心拍 データ.txt"), "\"" + Text(u8"心拍 データ.txt") + "\""},
  };
#ifndef _WIN32  // Windows names hold no quotes
  names.push_back({"say \"hi\".txt", "'say \"hi\".txt'"});
#endif
  std::string args = "--out-dir out --summary table.csv";
  for (std::size_t k = 0; k < names.size(); ++k) {
    WriteGood(names[k].first, static_cast<int>(k));
    args += " " + names[k].second;
  }
  fs::create_directory(dir_ / "out");
  const auto o = Run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = test_support::CsvRows(ReadBytes(dir_ / "table.csv"));
  ASSERT_EQ(rows.size(), names.size() + 1);
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The table is compared with the UTF-8 bytes of the name, whatever the system's own encoding
    // for paths is.
    const std::u8string name = names[k].first.u8string();
    EXPECT_EQ(rows[k + 1][0], std::string(name.begin(), name.end()));
    EXPECT_EQ(rows[k + 1][1], "ok");
  }
}

// A study in shards: each shard a whole table of its inputs, all but the
// first without the header, joined in shard order, equal one run's table.
TEST_F(SummaryTest, ShardsJoinedWithNoHeaderEqualOneRun) {
  WriteGood("a.txt");
  // The interval of -3 makes b.txt a refused input, so the whole run and the first shard exit with
  // 1, while the second shard, which lacks it, exits with 0.
  WriteBytes(dir_ / "b.txt", "800\n-3\n");
  WriteGood("c.txt", 1);
  WriteGood("d.txt", 2);
  fs::create_directory(dir_ / "out");
  ASSERT_EQ(Run("--out-dir out --summary all.csv a.txt b.txt c.txt d.txt").status, 1);
  ASSERT_EQ(Run("--out-dir out --summary 1.csv a.txt b.txt").status, 1);
  ASSERT_EQ(Run("--out-dir out --summary 2.csv --no-header c.txt d.txt").status, 0);
  const std::string second = ReadBytes(dir_ / "2.csv");
  EXPECT_FALSE(second.starts_with(kBom));
  EXPECT_FALSE(second.starts_with("file,"));
  // Equal byte for byte, which covers the refused row, the line ends and the mark at the start,
  // present once.
  EXPECT_EQ(ReadBytes(dir_ / "1.csv") + second, ReadBytes(dir_ / "all.csv"));
}

// The table's file is made before any input is read: one that cannot be
// made is a usage error, and nothing is written.
TEST_F(SummaryTest, ATableThatCannotBeMadeIsRefusedBeforeAnyWork) {
  WriteGood("a.txt");
  fs::create_directory(dir_ / "table.csv");  // a folder in its place
  auto o = Run("-o out.txt --summary table.csv a.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--summary: cannot create table.csv: ")) << o.err;
  // Not even a temporary file may be left in the folder that stands in the table's place.
  EXPECT_TRUE(fs::is_empty(dir_ / "table.csv"));
  EXPECT_EQ(Left(), (std::vector<std::string>{"a.txt", "table.csv"}));

  // A folder that cannot be made.
  fs::remove(dir_ / "table.csv");
  o = Run("-o out.txt --summary a.txt/table.csv a.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--summary: a.txt is a file, not a folder")) << o.err;
  EXPECT_EQ(Left(), std::vector<std::string>{"a.txt"});
}

#ifndef _WIN32
// A folder that takes no files is refused before any work, for the table
// and for --out-dir. (Root writes anywhere.)
TEST_F(SummaryTest, AFolderThatTakesNoFilesIsRefusedBeforeAnyWork) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  WriteGood("a.txt");
  fs::create_directory(dir_ / "locked");
  // Reading and entering stay allowed and only writing is taken away, so the folder is found but
  // no file can be made in it.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  auto o = Run("-o out.txt --summary locked/t.csv a.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--summary: cannot create locked/t.csv: ")) << o.err;
  o = Run("--out-dir locked a.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--out-dir: cannot write into locked: ")) << o.err;
  // Given back before the test ends. The checks above are EXPECT, so this line is reached even
  // when one of them fails.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(Left(), (std::vector<std::string>{"a.txt", "locked"}));
}
#endif

TEST_F(SummaryTest, EpochsOfARecording) {
  VESK_NEEDS_PUBLIC_DATA();
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir_ / "rest.txt");
  const auto o = Run("-o out.txt --summary - --epochs 300 rest.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = test_support::CsvRows(o.out);
  // 963 s of beats: three whole epochs and one of 63 s.
  ASSERT_EQ(rows.size(), 5u);
  double intervals = 0;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Cell(rows, k, "epoch_start_s"), std::to_string(300 * (k - 1)));
    // The end is that of the full epoch, not of the data: the fourth row reads 900 to 1200 though
    // the beats stop at about 963 s, and its status tells that it is partial.
    EXPECT_EQ(Cell(rows, k, "epoch_end_s"), std::to_string(300 * k));
    EXPECT_EQ(Cell(rows, k, "status"), k < 4 ? "ok" : "partial");
    EXPECT_EQ(Cell(rows, k, "sdann_ms"), "") << "a figure of whole recordings";
    intervals += std::stod(Cell(rows, k, "intervals"));
  }
  // The epochs together hold each of the recording's 910 intervals once: one lost or counted twice
  // at a border would change the sum.
  EXPECT_EQ(intervals, 910);
  EXPECT_LT(std::stod(Cell(rows, 4, "duration_s")), 70);
  EXPECT_EQ(Cell(rows, 4, "dfa_alpha2"), "") << "too few intervals for alpha2";
}

TEST_F(SummaryTest, StrictRefusalIsTheRowsMessage) {
  VESK_NEEDS_PUBLIC_DATA();
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir_ / "rest.txt");
  const auto o = Run("-o out.txt --strict --summary - rest.txt");
  // A refusal by --strict still gives a table: the run exits with 1, and the row carries the
  // reason with its counts.
  EXPECT_EQ(o.status, 1);
  const auto rows = test_support::CsvRows(o.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "refused");
  EXPECT_NE(rows[1][2].find("--strict is given"), std::string::npos) << rows[1][2];
  EXPECT_NE(rows[1][2].find("15 of 910 intervals flagged"), std::string::npos) << rows[1][2];
}

TEST_F(SummaryTest, TheSpectrumsSettingsNeedNoSpectrum) {
  WriteGood("a.txt");
  // Neither --spectrum nor --plot is given, yet --segment and --detrend are accepted, because the
  // summary's own figures use these settings and its row states them.
  const auto o = Run("-o out.txt --segment 100 --detrend constant --summary - a.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = test_support::CsvRows(o.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Cell(rows, 1, "method"), "welch");
  EXPECT_EQ(Cell(rows, 1, "detrend"), "constant");
}

struct UsageCase {
  const char* args;
  // Looked for anywhere in standard error, so a case may give just the start of the message.
  const char* message;
};

TEST_F(SummaryTest, UsageErrorsNameTheOption) {
  WriteGood("a.txt");
  const UsageCase cases[] = {
      {"--epochs 60 a.txt", "--epochs: needs --summary"},
      {"--no-header a.txt", "--no-header: needs --summary"},
      {"--summary t.csv --epochs 5 a.txt", "--epochs: needs a number of seconds from 10"},
      {"--summary t.csv --epochs 1e10 a.txt", "--epochs: needs a number of seconds from 10"},
      {"--summary t.csv --epochs 60s a.txt", "--epochs: needs a number of seconds"},
      {"--summary \"\" a.txt", "--summary: an empty name"},
      {"--summary - -o - a.txt", "--summary: - and the resampled series cannot both go"},
      {"--summary - -o out.txt --report - a.txt", "--summary: - and the report cannot both go"},
      {"-o out.txt --summary a.txt a.txt", "--summary: would overwrite the input a.txt"},
      {"-o out.txt --summary out.txt a.txt", "--summary: is the output file out.txt"},
      {"-o out.txt --summary t.csv --segment 20 a.txt", "--segment: must be more than 25"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.args);
    const auto o = Run(c.args);
    // A usage error exits with 2, unlike the 1 of a refused input.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // The table and the result must both be absent: the command line is refused before any output
    // is made.
    EXPECT_FALSE(fs::exists(dir_ / "t.csv"));
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  }
}

}  // namespace
}  // namespace vesk
