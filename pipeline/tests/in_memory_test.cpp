// The pipeline for a caller whose inputs and outputs are values in memory
// (the Python module): values loaded as a file's would be, each place an
// index; the chain of Pipeline::Run on them with no file written and its
// stages kept; and the rules between settings without those of files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline/check_request.h"
#include "pipeline/load.h"
#include "pipeline/pipeline.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
  return text;
}

// ---- LoadValues ----------------------------------------------------------

TEST(LoadValues, RefusesWhatNoFileGivesAndNamesTheIndex) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::vector<double> values;
    const char* message;
  } cases[] = {
      {{}, "x: no numbers in the input"},
      {{800, nan, 900}, "x: index 1: not a finite number: nan"},
      {{800, 900, -inf}, "x: index 2: not a finite number: -inf"},
      {{inf}, "x: index 0: not a finite number: inf"},
      {{0, 800}, "x: index 0: the first value is 0, which counts as no data"},
  };
  for (const auto& c : cases) {
    CollectedDiagnostics said;
    Request request;
    request.unit = UnitChoice::Milliseconds;
    EXPECT_FALSE(LoadValues("x", c.values, request, said).has_value()) << c.message;
    EXPECT_EQ(Joined(said.lines()), c.message);
  }
}

TEST(LoadValues, TakesTheUnitAsAFileThatStatesNone) {
  CollectedDiagnostics said;
  Request request;  // --unit auto
  const std::optional<LoadedInput> loaded = LoadValues("x", {0.8, 0.82, 0.79}, request, said);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_STREQ(loaded->unit->name, "s");
  EXPECT_EQ(Joined(said.lines()), "x: --unit auto chose s (seconds), median value 0.8");
  EXPECT_EQ(loaded->At(2), "x: index 2");
}

// ---- The chain on values, writing nothing ----------------------------------

class InMemoryRun : public ::testing::Test {
 protected:
  // 100 intervals around 800 ms, one of them 0 at index `zero` (none: -1).
  static std::vector<double> Intervals(int zero = -1) {
    std::vector<double> rr;
    for (int i = 0; i < 100; ++i) rr.push_back(i == zero ? 0.0 : 780 + (i * 37) % 41);
    return rr;
  }
  static std::string Text(const std::vector<double>& rr) {
    std::string text;
    for (const double v : rr) text += std::to_string(static_cast<int>(v)) + "\n";
    return text;
  }
  Request Summary() const {
    Request r;
    r.unit = UnitChoice::Milliseconds;
    r.summaryPath = kStdio;
    r.given.summary = true;
    return r;
  }
  JobResult RunValues(const Request& request, std::vector<double> rr, StageOutputs& stages,
                      CollectedDiagnostics& said, std::vector<SummaryRow>& rows) {
    stages.loaded = LoadValues("x", std::move(rr), request, said);
    Job job;
    job.input = "x";  // names it; output "": no result
    return Pipeline(request, {in_, out_}).Run(job, said, stages, Keep(rows));
  }
  static SummaryRowSink Keep(std::vector<SummaryRow>& rows) {
    return [&rows](const SummaryRow& row) { rows.push_back(row); };
  }
  std::istringstream in_;
  std::ostringstream out_;
  test_support::ScratchDir dir_;
};

// The same intervals from a file and from memory give the same series and
// the same row, and the job with no output writes nothing anywhere.
TEST_F(InMemoryRun, IsTheFilesRunWithNothingWritten) {
  const std::vector<double> rr = Intervals();
  test_support::WriteBytes(dir_ / "x", Text(rr));
  const Request request = Summary();
  Job fileJob;
  fileJob.input = (dir_ / "x").string();
  fileJob.output = (dir_ / "out.txt").string();
  CollectedDiagnostics fileSaid;
  StageOutputs fromFile;
  std::vector<SummaryRow> fileRows, rows;
  const JobResult file =
      Pipeline(request, {in_, out_}).Run(fileJob, fileSaid, fromFile, Keep(fileRows));
  ASSERT_TRUE(file.ok) << Joined(fileSaid.lines());

  CollectedDiagnostics said;
  StageOutputs stages;
  const JobResult values = RunValues(request, rr, stages, said, rows);
  ASSERT_TRUE(values.ok) << Joined(said.lines());
  for (const std::string& line : said.lines()) {
    EXPECT_EQ(line.find("wrote"), std::string::npos) << line;
  }
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2)
      << "x and the file job's out.txt only";

  const ResampledSeries& a = fromFile.fitted.series;
  const ResampledSeries& b = stages.fitted.series;
  ASSERT_EQ(a.size(), b.size());
  std::vector<double> sa(a.size()), sb(b.size());
  a.Evaluate(0, sa);
  b.Evaluate(0, sb);
  EXPECT_EQ(sa, sb);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(fileRows.size(), 1u);
  std::string rowFromFile, rowFromValues;
  for (std::size_t c = 1; c < SummaryColumns().size(); ++c) {  // all but the file's name
    rowFromFile += SummaryField(fileRows[0], c) + ",";
    rowFromValues += SummaryField(rows[0], c) + ",";
  }
  EXPECT_EQ(rowFromValues, rowFromFile);
  EXPECT_EQ(stages.flagged.flags.size(), rr.size());
}

// A refusal names the index, and the refused row holds what was said.
TEST_F(InMemoryRun, ARefusalNamesTheIndex) {
  CollectedDiagnostics said;
  StageOutputs stages;
  std::vector<SummaryRow> rows;
  const JobResult result = RunValues(Summary(), Intervals(57), stages, said, rows);
  EXPECT_FALSE(result.ok);
  ASSERT_FALSE(said.lines().empty());
  EXPECT_EQ(said.lines().back(),
            "x: index 57: the interval at index 57 is 0 milliseconds, and an R-R interval must be "
            "more than 0 (value 58 of the series)");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].message, Joined(said.lines()));
}

// ---- CheckSettings ---------------------------------------------------------

// The rules between settings, without those of inputs and outputs: a
// request that only its files break passes, one that its settings break
// fails as CheckRequest does.
TEST(CheckSettings, TheRulesOfSettingsAloneInTheirOrder) {
  Request files;
  files.inputs = {"a.txt", "b.txt"};  // several inputs, no --out-dir
  files.reportPath = "r.csv";         // --report with several inputs
  ASSERT_TRUE(CheckRequest(files).has_value());
  EXPECT_FALSE(CheckSettings(files).has_value());

  Request settings;
  settings.inputs = {"a.txt"};
  settings.summaryPath = kStdio;
  settings.given.summary = true;
  settings.spectrum.method = Method::Lomb;
  settings.given.segment = true;
  settings.spectrum.segmentSeconds = 10;  // both for welch only and too short: the first
  const std::optional<UsageError> error = CheckSettings(settings);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->option, "--segment");
  EXPECT_EQ(error->message, "is for --method welch only");
  const std::optional<UsageError> command = CheckRequest(settings);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->message, error->message);

  settings.spectrum.method = Method::Welch;
  ASSERT_TRUE(CheckSettings(settings).has_value());
  EXPECT_EQ(CheckSettings(settings)->option, "--segment");
  settings.spectrum.segmentSeconds = 300;
  settings.correction.method = CorrectionMethod::Auto;
  settings.strict = true;
  ASSERT_TRUE(CheckSettings(settings).has_value());
  EXPECT_EQ(CheckSettings(settings)->option, "--correct");
}

}  // namespace
}  // namespace vesk
