// vesk-resample as a study runs it: a picture and a spectrum of every input
// in one run (each the bytes of that input's run alone), only the outputs
// asked for, sliding windows that agree with the epochs they start with,
// and the usage errors of these options. What PlanJobs and CheckRequest
// decide is tested in pipeline/tests, the windows' rows in
// pipeline/tests/summary_test.cpp, the figures against numpy in
// tests/scipy_oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "tests/support/csv_rows.h"
#include "tests/support/public_data.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

class StudiesTest : public ::testing::Test {
 protected:
  test_support::ToolOutcome Run(const std::string& args, const std::string& input = "") {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE,
                                         "--no-sync --unit ms --rate 4 " + args, input);
  }

  // `seconds` of beats around 800 ms, varied by `seed`.
  void WriteSeries(const fs::path& name, int seconds, int seed = 0) {
    std::string text;
    for (int i = 0; i < seconds * 10 / 8; ++i) {
      text += std::to_string(770 + (i * 7 + seed * 13) % 61) + "\n";
    }
    if (name.has_parent_path()) fs::create_directories(dir_ / name.parent_path());
    WriteBytes(dir_ / name, text);
  }

  // Every file under the folder but the standard streams, "/" between
  // folders.
  std::vector<std::string> Left() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::u8string name = entry.path().lexically_relative(dir_.path()).generic_u8string();
      if (entry.is_regular_file() && !name.starts_with(u8".std")) {
        names.emplace_back(name.begin(), name.end());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchDir dir_;
};

class StudyPictures : public StudiesTest, public ::testing::WithParamInterface<const char*> {};

// Three inputs, one with a Japanese name, into folders that are not there
// yet, on three workers: each picture and spectrum is the bytes --plot and
// --spectrum write for that input alone, and no resampled series is
// written. (The SVG run is also the thread sanitizer's, which cannot see
// into Qt's own locks of the PNG renderer.)
TEST_P(StudyPictures, OfEveryInputAsEachAloneWouldHaveThem) {
  const fs::path japanese(std::u8string(u8"心拍.txt"));
  WriteSeries("a/rec.txt", 400);
  WriteSeries("b/other.txt", 500, 1);
  WriteSeries(japanese, 300, 2);
  {
    const std::string format = GetParam();
    const std::string plots = "plots/" + format;
    const auto o = Run("--jobs 3 --plot-dir " + plots + " --plot-format " + format +
                       " --spectrum-dir spectra --summary study.csv --epochs 60 --step 20 "
                       "a/rec.txt b/other.txt 心拍.txt");
    ASSERT_EQ(o.status, 0) << o.err;
    // Windows of a minute every 20 s: the first at 0, the last at or
    // before the last beat of each input.
    EXPECT_GT(test_support::CsvRows(ReadBytes(dir_ / "study.csv")).size(), 3u * 13);
    const std::pair<fs::path, std::string> inputs[] = {
        {"a/rec.txt", "rec"}, {"b/other.txt", "other"}, {japanese, "心拍"}};
    for (const auto& [input, name] : inputs) {
      SCOPED_TRACE(name);
      const std::u8string given = input.generic_u8string();
      const auto alone = Run("-o alone.txt --plot alone." + format + " --spectrum alone.json " +
                             std::string(given.begin(), given.end()));
      ASSERT_EQ(alone.status, 0) << alone.err;
      const fs::path picture = dir_ / PathFromUtf8(plots + "/" + name + "." + format);
      const fs::path spectrum = dir_ / PathFromUtf8("spectra/" + name + ".spectrum.json");
      EXPECT_EQ(ReadBytes(picture), ReadBytes(dir_ / ("alone." + format)));
      EXPECT_EQ(ReadBytes(spectrum), ReadBytes(dir_ / "alone.json"));
      EXPECT_NE(o.err.find("drew " + plots), std::string::npos) << o.err;
    }
    EXPECT_EQ(o.err.find("values to"), std::string::npos) << "no result was asked for: " << o.err;
  }
  const std::vector<std::string> left = Left();
  EXPECT_EQ(std::count_if(left.begin(), left.end(),
                          [](const std::string& n) { return n.ends_with(".resampled.txt"); }),
            0);
}

INSTANTIATE_TEST_SUITE_P(Formats, StudyPictures, ::testing::Values("svg", "png"));

// Two inputs of one name: the later one's picture would replace the
// earlier one's, so it is refused as a result would be, before it is read,
// and the other is written.
TEST_F(StudiesTest, AClashRefusesTheLaterInputAsAResultWould) {
  WriteSeries("a/x.txt", 300);
  WriteSeries("b/x.txt", 300, 1);
  const auto o = Run("--plot-dir plots --plot-format svg a/x.txt b/x.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("b/x.txt: not written: " + std::string("plots") +
                       static_cast<char>(fs::path::preferred_separator) +
                       "x.svg is also the picture of the earlier input a/x.txt"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(fs::exists(dir_ / "plots" / "x.svg"));
  // And an option's own file is a usage error, before anything runs.
  const auto summary = Run("--plot-dir plots --summary plots/x.png a/x.txt");
  EXPECT_EQ(summary.status, 2);
  EXPECT_NE(summary.err.find("--summary: is the output file plots"), std::string::npos)
      << summary.err;
}

// With the summary, a spectrum or a picture, the resampled series only
// where -o or --out-dir asks for it; without them, as always.
TEST_F(StudiesTest, OnlyWhatIsAskedForIsWritten) {
  struct Case {
    const char* args;
    std::vector<std::string> left;  // besides a.txt and b.txt
  };
  const Case cases[] = {
      {"--summary t.csv a.txt b.txt", {"t.csv"}},
      {"--summary t.csv -o out.txt a.txt", {"out.txt", "t.csv"}},
      {"--summary t.csv --out-dir out a.txt b.txt",
       {"out/a.resampled.txt", "out/b.resampled.txt", "t.csv"}},
      {"--spectrum s.json a.txt", {"s.json"}},
      {"--spectrum-dir s a.txt b.txt", {"s/a.spectrum.json", "s/b.spectrum.json"}},
      {"a.txt", {"a.resampled.txt"}},
      {"--report r.csv a.txt", {"a.resampled.txt", "r.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    WriteSeries("a.txt", 300);
    WriteSeries("b.txt", 300, 1);
    fs::create_directory(dir_ / "out");
    const auto o = Run(c.args);
    ASSERT_EQ(o.status, 0) << o.err;
    if (fs::is_empty(dir_ / "out")) fs::remove(dir_ / "out");
    std::vector<std::string> want = {"a.txt", "b.txt"};
    want.insert(want.end(), c.left.begin(), c.left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Left(), want);
  }
  // Standard input to a summary on standard output: the table alone.
  const auto o = Run("--summary - -", ReadBytes(dir_ / "a.txt"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(test_support::CsvRows(o.out).size(), 2u);
}

// A window of --step that starts at k S is the row of epoch k of --epochs
// S, field for field; every window that starts at or before the last beat
// has a row, and those that end after it are partial.
TEST_F(StudiesTest, WindowsStartingAtEpochsAreThoseEpochsRows) {
  VESK_NEEDS_PUBLIC_DATA();
  for (const char* name : {"rest_rri.txt", "08012805.txt", "14121501.hrm"}) {
    SCOPED_TRACE(name);
    fs::copy_file(test_support::PublicData(name), dir_ / name,
                  fs::copy_options::overwrite_existing);
    const auto epochs = Run(std::string("--summary - --epochs 120 ") + name);
    const auto windows = Run(std::string("--summary - --epochs 120 --step 40 ") + name);
    ASSERT_EQ(epochs.status, 0) << epochs.err;
    ASSERT_EQ(windows.status, 0) << windows.err;
    const auto e = test_support::CsvRows(epochs.out), w = test_support::CsvRows(windows.out);
    ASSERT_EQ(e[0], w[0]);
    const std::size_t start = 3, status = 1;  // epoch_start_s, status
    // Windows start every 40 s: three for each epoch, the last epoch's
    // window and those after it that still start before the last beat.
    ASSERT_GE(w.size() - 1, 3 * (e.size() - 2) + 1);
    ASSERT_LE(w.size() - 1, 3 * (e.size() - 1));
    std::map<std::string, std::vector<std::string>> windowAt;
    for (std::size_t k = 1; k < w.size(); ++k) {
      EXPECT_EQ(w[k][start], std::to_string(40 * (k - 1)));
      windowAt[w[k][start]] = w[k];
    }
    for (std::size_t k = 1; k < e.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(windowAt[e[k][start]], e[k]);
      EXPECT_EQ(e[k][status], k + 1 < e.size() ? "ok" : "partial");
    }
    // The windows that end after the last beat: the last epoch's and every
    // one after it, and the two before it that overlap its end.
    std::size_t partial = 0;
    for (std::size_t k = 1; k < w.size(); ++k) partial += w[k][status] == "partial" ? 1 : 0;
    EXPECT_EQ(w.back()[status], "partial");
    EXPECT_GE(partial, 3u);
  }
}

struct UsageCase {
  const char* args;
  const char* message;  // the first line of standard error
};

TEST_F(StudiesTest, UsageErrorsNameTheOption) {
  WriteSeries("a.txt", 300);
  const UsageCase cases[] = {
      {"--summary t.csv --step 30 a.txt", "--step: needs --epochs"},
      {"--summary t.csv --epochs 60 --step 0.05 a.txt",
       "--step: needs a number of seconds from 0.1 to 1e9, not 0.05"},
      {"--summary t.csv --epochs 60 --step 90 a.txt",
       "--step: must be at most the epochs' 60 s, or some intervals would be in no epoch"},
      {"--plot-format svg --plot p.svg a.txt",
       "--plot-format: is for --plot-dir; --plot takes the format of its name's ending"},
      {"--plot-dir p --plot-format jpg a.txt", "--plot-format: jpg not in {png,svg}"},
      {"--plot-dir p --plot p.png a.txt", "--plot-dir: --plot and --plot-dir exclude each other"},
      {"--spectrum-dir s --spectrum s.json a.txt",
       "--spectrum-dir: --spectrum and --spectrum-dir exclude each other"},
      {"--plot-dir p -", "--plot-dir: standard input has no name; use --plot FILE"},
      {"--spectrum s.json a.txt a.txt",
       "INPUT: --spectrum and --plot take a single input; --spectrum-dir DIR and --plot-dir DIR "
       "take any number"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.args);
    const auto o = Run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.message);
    EXPECT_EQ(Left(), std::vector<std::string>{"a.txt"});
  }
}

}  // namespace
}  // namespace vesk
