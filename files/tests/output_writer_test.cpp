// The run command's writer and the long-series writer.

#include "files/output_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/number_format.h"
#include "files/series_writer.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;

// Fixture for the WriteOutput tests: Run fills state_ with samples, then each test opens its own
// stream in dir_ and writes them. GoogleTest builds a new fixture for each test, so neither the
// samples nor the files carry over.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<AppState>();
  }

  // Resamples rr into state_. The copy has no bounds check, so rr must fit in rrValues. A failed
  // ASSERT_EQ returns from this helper only, and the calling test goes on.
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

// Six significant digits with trailing zeros dropped, hence 84.19 beside 85.5791. The first and
// last lines are the first and last input values, 88 and 76.
const char kHelpExampleAt4Hz[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

TEST_F(WriterTest, HelpExampleGivesThirteenCrLfLinesFlushedBeforeClose) {
  Run({88, 85, 92, 80, 76}, 100, 4);
  const fs::path path = dir_ / "output.txt";
  std::ofstream fout = OpenOutputFile(path.string().c_str());
  ASSERT_TRUE(WriteOutput(fout, *state_));
  // Still open: every line must already be in the file.
  EXPECT_EQ(ReadBytes(path), kHelpExampleAt4Hz);
}

// The inner scopes close each stream before the file is opened again or read. Without truncation,
// the tail of the first thirteen lines would follow "85".
TEST_F(WriterTest, SecondRunTruncatesTheLongerResult) {
  const fs::path path = dir_ / "output.txt";
  Run({88, 85, 92, 80, 76}, 100, 4);
  {
    std::ofstream fout = OpenOutputFile(path.string().c_str());
    ASSERT_TRUE(WriteOutput(fout, *state_));
  }
  Run({88, 85}, 100, 2);  // a single sample: the last input value
  {
    std::ofstream fout = OpenOutputFile(path.string().c_str());
    ASSERT_TRUE(WriteOutput(fout, *state_));
  }
  EXPECT_EQ(ReadBytes(path), "85\r\n");
}

// An ofstream creates a file but not its parent folder, so the open fails although the samples are
// valid.
TEST_F(WriterTest, FileThatCannotBeCreatedIsReported) {
  Run({88, 85}, 100, 4);
  std::ofstream fout = OpenOutputFile((dir_ / "no-such-folder" / "output.txt").string().c_str());
  EXPECT_FALSE(fout.is_open());
  EXPECT_FALSE(WriteOutput(fout, *state_));
}

// /dev/full opens normally and refuses the data only when it reaches the device. These few lines
// fit in the stream's buffer, so the error shows only if WriteOutput flushes before it returns.
TEST_F(WriterTest, FailedWriteIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  Run({88, 85, 92, 80, 76}, 100, 4);
  std::ofstream fout = OpenOutputFile("/dev/full");
  ASSERT_TRUE(fout.is_open());
  EXPECT_FALSE(WriteOutput(fout, *state_));
}

// Sets sampleCount directly, one past the capacity and then below zero, without a Run. Closing
// before the read brings any buffered text into the file, where it would be seen.
TEST_F(WriterTest, SampleCountOutsideTheSeriesWritesNothing) {
  const fs::path path = dir_ / "output.txt";
  std::ofstream fout = OpenOutputFile(path.string().c_str());
  state_->sampleCount = kSeriesCapacity + 1;
  EXPECT_FALSE(WriteOutput(fout, *state_));
  state_->sampleCount = -1;
  EXPECT_FALSE(WriteOutput(fout, *state_));
  fout.close();
  EXPECT_EQ(ReadBytes(path), "");
}

TEST(WriteSeries, WritesTheSameLinesAsTheRunWriterAcrossBlocks) {
  std::vector<double> values;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // more than one block of text
    values.push_back(800.0 + i / 7.0);
    expected += FormatNumber(values.back(), 6) + "\r\n";
  }
  std::ostringstream out(std::ios::binary);
  ASSERT_TRUE(WriteSeries(out, values, 6));
  EXPECT_EQ(out.str(), expected);

  // 1e17 has decimal exponent 17, which reaches the digit count, so it takes the exponent form.
  std::ostringstream seventeen(std::ios::binary);
  ASSERT_TRUE(WriteSeries(seventeen, std::vector<double>{0.1, 1e17}, 17));
  EXPECT_EQ(seventeen.str(), "0.10000000000000001\r\n1e+017\r\n");
}

// The text is cut into blocks and rounds of blocks by count; wherever the
// cuts fall, it must be the lines in order. Values of many magnitudes, so
// the lines differ in length.
TEST(WriteSeries, TextDoesNotDependOnTheThreads) {
  constexpr std::size_t kBlock = kMaxValuesPerBlock;
  // Empty and tiny series, then counts on either side of the block multiples and of twice
  // kMinValuesPerThread, where an off-by-one in the cutting would lose or repeat a line.
  const std::vector<std::size_t> counts = {0,          1,          2,          3,
                                           kBlock - 1, kBlock,     kBlock + 1, 2 * kBlock - 1,
                                           2 * kBlock, 2 * kBlock + 1,          3 * kBlock + 1,
                                           2 * kMinValuesPerThread - 1, 2 * kMinValuesPerThread,
                                           7 * kBlock + 5};
  const std::size_t most = *std::max_element(counts.begin(), counts.end());
  std::mt19937_64 rng(20240229);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 8);
  std::vector<double> values(most);
  std::string expected;
  // Starts with 0 so that a count of zero expects an empty text.
  std::vector<std::size_t> ends = {0};  // ends[k]: length of the first k lines
  for (double& v : values) {
    // Magnitudes run from 1e-7 to below 1e9, so at six digits plain and exponent forms are mixed.
    v = mantissa(rng) * std::pow(10.0, exponent(rng)) * (rng() % 5 == 0 ? -1.0 : 1.0);
    expected += FormatNumber(v, 6) + "\r\n";
    ends.push_back(expected.size());
  }
  for (const unsigned threads : {0u, 1u, 2u, 3u, 7u}) {
    for (const std::size_t count : counts) {
      std::ostringstream out(std::ios::binary);
      ASSERT_TRUE(WriteSeries(out, std::span(values).first(count), 6, threads));
      // Comparing inside EXPECT_TRUE keeps a failure message to the two counts instead of printing
      // both long texts.
      EXPECT_TRUE(out.str() == std::string_view(expected).substr(0, ends[count]))
          << count << " values, " << threads << " threads";
    }
  }
}

TEST(WriteSeries, FailureIsReported) {
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteSeries(failed, std::vector<double>{1.0}, 6));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  std::ofstream full("/dev/full", std::ios::binary);
  EXPECT_FALSE(WriteSeries(full, std::vector<double>(10, 1.0), 6));
  // A new stream, because the error state left in the first would make the write fail whatever the
  // block and thread counts.
  std::ofstream fullToo("/dev/full", std::ios::binary);
  EXPECT_FALSE(WriteSeries(fullToo, std::vector<double>(3 * kMaxValuesPerBlock, 1.0), 6, 2));
}

}  // namespace
}  // namespace vesk
