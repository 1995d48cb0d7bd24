// The run command's writer: output.txt from an AppState.

#include "model/output_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = std::make_unique<AppState>(); }

  void Run(const std::vector<double>& rr, int u, int f) {
    std::copy(rr.begin(), rr.end(), state_->rrValues.begin());
    state_->valueCount = static_cast<int>(rr.size());
    state_->unitsPerSecond = u;
    state_->sampleRateHz = f;
    ASSERT_EQ(RunResampling(*state_), RunOutcome::Computed);
  }

  test_support::ScratchDir dir_;
  std::unique_ptr<AppState> state_;
};

const char kHelpExampleAt4Hz[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

TEST_F(WriterTest, HelpExampleGivesThirteenCrLfLinesWrittenWholeOnCommit) {
  Run({88, 85, 92, 80, 76}, 100, 4);
  const fs::path path = dir_ / "output.txt";
  test_support::WriteBytes(path, "earlier result\r\n");
  OutputFile fout = OpenOutputFile(path.string().c_str());
  ASSERT_TRUE(WriteOutput(fout, *state_));
  // Every line is flushed, but beside the old file, which stays until the
  // commit.
  EXPECT_EQ(ReadBytes(fout.file->writingTo()), kHelpExampleAt4Hz);
  EXPECT_EQ(ReadBytes(path), "earlier result\r\n");
  ASSERT_TRUE(CommitOutput(fout));
  EXPECT_EQ(ReadBytes(path), kHelpExampleAt4Hz);
}

TEST_F(WriterTest, SecondRunReplacesTheLongerResult) {
  const fs::path path = dir_ / "output.txt";
  Run({88, 85, 92, 80, 76}, 100, 4);
  {
    OutputFile fout = OpenOutputFile(path.string().c_str());
    ASSERT_TRUE(WriteOutput(fout, *state_) && CommitOutput(fout));
  }
  Run({88, 85}, 100, 2);  // a single sample: the last input value
  {
    OutputFile fout = OpenOutputFile(path.string().c_str());
    ASSERT_TRUE(WriteOutput(fout, *state_) && CommitOutput(fout));
  }
  EXPECT_EQ(ReadBytes(path), "85\r\n");
}

TEST_F(WriterTest, FileThatCannotBeCreatedIsReported) {
  Run({88, 85}, 100, 4);
  OutputFile fout = OpenOutputFile((dir_ / "no-such-folder" / "output.txt").string().c_str());
  EXPECT_EQ(fout.file, nullptr);
  EXPECT_FALSE(fout.error.empty());
  EXPECT_FALSE(WriteOutput(fout, *state_));
  EXPECT_FALSE(CommitOutput(fout));
}

TEST_F(WriterTest, FailedWriteIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  Run({88, 85, 92, 80, 76}, 100, 4);
  OutputFile fout = OpenOutputFile("/dev/full");
  ASSERT_NE(fout.file, nullptr) << fout.error;
  EXPECT_FALSE(WriteOutput(fout, *state_));
}

TEST_F(WriterTest, SampleCountOutsideTheSeriesWritesNothing) {
  const fs::path path = dir_ / "output.txt";
  OutputFile fout = OpenOutputFile(path.string().c_str());
  state_->sampleCount = kSeriesCapacity + 1;
  EXPECT_FALSE(WriteOutput(fout, *state_));
  state_->sampleCount = -1;
  EXPECT_FALSE(WriteOutput(fout, *state_));
  EXPECT_EQ(ReadBytes(fout.file->writingTo()), "");
}

}  // namespace
}  // namespace vesk
