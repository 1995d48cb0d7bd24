// A run's jobs side by side: whatever the number of workers, the same
// messages in input order, the same files and the same results; and the
// progress line, which stands only below the messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "pipeline/batch.h"
#include "pipeline/outputs.h"
#include "pipeline/pipeline.h"
#include "pipeline/check_request.h"
#include "pipeline/request.h"
#include "pipeline/summary_stream.h"
#include "tests/support/generated_recordings.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// What a batch gave: its message stream, each job's result, and the bytes
// of every file it wrote.
struct BatchOutcome {
  std::string messages;
  std::vector<bool> results;
  std::vector<std::string> files;  // name and bytes, sorted by name
  friend bool operator==(const BatchOutcome&, const BatchOutcome&) = default;
};

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() : previous_(fs::current_path()) {
    fs::current_path(dir_.path());
    // The first input is long, so that with several workers the later ones
    // finish before it and wait for their turn to print. Among the others:
    // one refused for its content, one whose result would be another's
    // (a/x.txt and b/x.txt), one missing, and one whose first message is
    // shorter than the progress line drawn before it.
    fs::create_directories("in/a");
    fs::create_directories("in/b");
    test_support::WriteBytes("in/long.txt", test_support::IrregularRecording(60000, 1));
    for (int k = 0; k < 9; ++k) {
      test_support::WriteBytes("in/r" + std::to_string(k) + ".txt",
                               test_support::IrregularRecording(300 + 50 * k, k + 2));
    }
    test_support::WriteBytes("in/bad.txt", "880\n8x0\n");
    test_support::WriteBytes("e", "x\n");
    test_support::WriteBytes("in/a/x.txt", test_support::IrregularRecording(400, 20));
    test_support::WriteBytes("in/b/x.txt", test_support::IrregularRecording(500, 21));
    request_.unit = UnitChoice::Milliseconds;
    request_.outDir = "out";
    request_.inputs = {"in/long.txt", "e",          "in/r0.txt", "in/bad.txt",    "in/r1.txt",
                       "in/a/x.txt",  "in/b/x.txt", "in/r2.txt", "in/missing.txt"};
    for (int k = 3; k < 9; ++k) request_.inputs.push_back("in/r" + std::to_string(k) + ".txt");
  }
  ~BatchTest() override {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }

  BatchOutcome Run(const BatchOptions& options) {
    fs::remove_all("out");
    fs::create_directory("out");
    EXPECT_FALSE(CheckRequest(request_).has_value());
    std::istringstream in;
    std::ostringstream out, messages;
    const Pipeline pipeline(request_, {in, out});
    const std::vector<Job> jobs = PlanJobs(request_);
    std::optional<SummaryStream> table;
    BatchOptions with = options;
    if (request_.SummaryWanted()) {
      table.emplace(request_, out, jobs.size());
      EXPECT_FALSE(table->Open().has_value());
      with.summary = &*table;
    }
    BatchOutcome o;
    for (const JobResult& r : RunJobs(pipeline, jobs, with, messages)) o.results.push_back(r.ok);
    if (table) {
      StreamDiagnostics said(messages);
      EXPECT_TRUE(table->Commit(said));
    }
    o.messages = messages.str();
    for (const auto& entry : fs::directory_iterator("out")) {
      o.files.push_back(entry.path().filename().string() + "\n" +
                        test_support::ReadBytes(entry.path()));
    }
    std::sort(o.files.begin(), o.files.end());
    return o;
  }

  test_support::ScratchDir dir_;
  Request request_;

 private:
  fs::path previous_;
};

TEST_F(BatchTest, TheSameBytesWhateverTheNumberOfWorkers) {
  BatchOptions options;
  options.workers = 1;
  const BatchOutcome one = Run(options);
  // In input order: the long recording's messages first.
  EXPECT_TRUE(one.messages.starts_with("in/long.txt: ")) << one.messages;
  EXPECT_NE(one.messages.find("in/bad.txt:2:1: not a number"), std::string::npos);
  EXPECT_NE(one.messages.find("in/b/x.txt: not written: "), std::string::npos);
  EXPECT_NE(one.messages.find("in/missing.txt: cannot open"), std::string::npos);
  EXPECT_EQ(std::count(one.results.begin(), one.results.end(), true), 11);
  EXPECT_EQ(one.files.size(), 11u);
  for (const unsigned workers : {2u, 3u, 8u, 64u}) {
    SCOPED_TRACE(workers);
    options.workers = workers;
    EXPECT_EQ(Run(options), one);
  }
}

// The summary's rows, a row per 10-second epoch, come in input order from
// any number of workers, while the later jobs finish first.
TEST_F(BatchTest, TheSummaryIsTheSameBytesWhateverTheNumberOfWorkers) {
  request_.summaryPath = "out/table.csv";
  request_.given.summary = request_.given.epochs = true;
  request_.epochSeconds = 10.0;
  BatchOptions options;
  options.workers = 1;
  const BatchOutcome one = Run(options);
  ASSERT_EQ(one.files.size(), 12u);
  EXPECT_TRUE(one.messages.ends_with("--summary: wrote 5198 rows to out/table.csv\n"))
      << one.messages.substr(one.messages.size() - 200);
  for (const unsigned workers : {3u, 16u}) {
    SCOPED_TRACE(workers);
    options.workers = workers;
    EXPECT_EQ(Run(options), one);
  }
}

TEST_F(BatchTest, TheCountersSayHowFarItGot) {
  BatchCounters counters;
  BatchOptions options;
  options.workers = 4;
  options.counters = &counters;
  Run(options);
  EXPECT_EQ(counters.total, request_.inputs.size());
  EXPECT_EQ(counters.finished, request_.inputs.size());
  EXPECT_EQ(counters.reported, request_.inputs.size());
  EXPECT_FALSE(counters.progressShown);
}

// On a terminal, the progress line is drawn below the messages and wiped
// before each next message and at the end, so that what remains on the
// screen is the messages alone.
TEST_F(BatchTest, TheProgressLineStandsOnlyBelowTheMessages) {
  BatchOptions options;
  options.workers = 1;
  const std::string plain = Run(options).messages;
  options.progressAfter = std::chrono::milliseconds(0);
  const std::string shown = Run(options).messages;
  EXPECT_NE(shown.find("\r1 of 15 inputs done, 0:0"), std::string::npos) << shown;
  // A terminal's view: a carriage return moves back to the start of the
  // line, and what follows writes over what stands there.
  std::string screen, line;
  std::size_t column = 0;
  for (const char c : shown) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
      line.clear();
      column = 0;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "left standing: " << line;
  EXPECT_EQ(screen, plain);
}

}  // namespace
}  // namespace vesk
