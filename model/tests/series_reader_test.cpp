// The load command's reader: what lands in AppState after each kind of file.

#include "model/series_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = std::make_unique<AppState>(); }

  std::string Write(const std::string& bytes, const std::string& name = "input.txt") {
    const fs::path path = dir_ / name;
    test_support::WriteBytes(path, bytes);
    return path.string();
  }

  // Fills the whole series with a marker, to see what a load touches.
  void Mark(double value) {
    state_->rrValues.fill(value);
    state_->valueCount = -1;
  }

  std::vector<double> Head(std::size_t n) const {
    return {state_->rrValues.begin(), state_->rrValues.begin() + static_cast<std::ptrdiff_t>(n)};
  }

  test_support::ScratchDir dir_;
  std::unique_ptr<AppState> state_;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  ReadOutcome outcome;
  std::vector<double> head;  // rrValues[0 .. valueCount-1] afterwards
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadTable : public ReaderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTable, LoadsOrClearsAndLeavesTheRestAlone) {
  const ReadCase& c = GetParam();
  Mark(7.0);
  EXPECT_EQ(ReadSeries(Write(c.bytes).c_str(), *state_), c.outcome);
  ASSERT_EQ(state_->valueCount, static_cast<int>(c.head.size()));
  EXPECT_EQ(Head(c.head.size()), c.head);
  EXPECT_EQ(state_->rrValues[c.head.size()], 7.0) << "the entry after the count was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTable,
    ::testing::Values(
        ReadCase{"HelpExample", "88\n85\n92\n80\n76", ReadOutcome::Loaded, {88, 85, 92, 80, 76}},
        ReadCase{"FinalLineBreak",
                 "88\r\n85\r\n92\r\n80\r\n76\r\n",
                 ReadOutcome::Loaded,
                 {88, 85, 92, 80, 76}},
        ReadCase{"ThreeOnOneLine", "0.88 0.85 0.92", ReadOutcome::Loaded, {0.88, 0.85, 0.92}},
        ReadCase{"CtrlZAfterLastNumber", "88\r\n85\x1A junk", ReadOutcome::Loaded, {88, 85}},
        ReadCase{"FirstValueZero", "0\n85\n", ReadOutcome::Loaded, {0, 85}},
        // The second read fails: 88 and the failed slot are cleared.
        ReadCase{"LettersAfterNumber", "88abc\n85\n", ReadOutcome::Invalid, {0, 0}},
        ReadCase{"FailureOnThirdLine", "88\n85\n8,5\n", ReadOutcome::Invalid, {0, 0, 0, 0}},
        ReadCase{"HeaderLine", "RR\n812\n", ReadOutcome::Invalid, {0}},
        ReadCase{"Overflow", "1\n1e400\n", ReadOutcome::Invalid, {0, 0}},
        ReadCase{"Empty", "", ReadOutcome::Invalid, {0}},
        ReadCase{"WhiteSpaceOnly", "\r\n \r\n", ReadOutcome::Invalid, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, MissingFileIsInvalidAndClearsTheFirstSlot) {
  Mark(7.0);
  EXPECT_EQ(ReadSeries((dir_ / "missing.txt").string().c_str(), *state_), ReadOutcome::Invalid);
  EXPECT_EQ(state_->valueCount, 1);
  EXPECT_EQ(state_->rrValues[0], 0.0);
  EXPECT_EQ(state_->rrValues[1], 7.0);
  state_->unitsPerSecond = 100;
  state_->sampleRateHz = 4;
  EXPECT_EQ(RunResampling(*state_), RunOutcome::NoData);
}

TEST_F(ReaderTest, ShorterLoadReplacesOnlyTheFirstValues) {
  ASSERT_EQ(ReadSeries(Write("1\n2\n3\n4\n").c_str(), *state_), ReadOutcome::Loaded);
  ASSERT_EQ(ReadSeries(Write("9\n8\n").c_str(), *state_), ReadOutcome::Loaded);
  EXPECT_EQ(state_->valueCount, 2);
  EXPECT_EQ(Head(4), (std::vector<double>{9, 8, 3, 4}));
}

TEST_F(ReaderTest, FailedLoadAfterGoodOneLeavesNoData) {
  state_->unitsPerSecond = 100;
  state_->sampleRateHz = 4;
  ASSERT_EQ(ReadSeries(Write("88\n85\n92\n80\n76").c_str(), *state_), ReadOutcome::Loaded);
  EXPECT_EQ(RunResampling(*state_), RunOutcome::Computed);
  EXPECT_EQ(ReadSeries(Write("88\n85\n92\n80\n76\nx").c_str(), *state_), ReadOutcome::Invalid);
  EXPECT_EQ(RunResampling(*state_), RunOutcome::NoData);
}

std::string Numbers(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += std::to_string(800 + i % 100) + "\r\n";
  return text;
}

TEST_F(ReaderTest, CapacityIsLoadedInFull) {
  const auto capacity = static_cast<std::size_t>(kSeriesCapacity);
  ASSERT_EQ(ReadSeries(Write(Numbers(capacity)).c_str(), *state_), ReadOutcome::Loaded);
  EXPECT_EQ(state_->valueCount, kSeriesCapacity);
  EXPECT_EQ(state_->rrValues[capacity - 1], 800.0 + (capacity - 1) % 100);
}

TEST_F(ReaderTest, MoreThanCapacityIsRefusedAndClearsEverySlot) {
  Mark(7.0);
  const auto capacity = static_cast<std::size_t>(kSeriesCapacity);
  EXPECT_EQ(ReadSeries(Write(Numbers(capacity + 1)).c_str(), *state_), ReadOutcome::TooManyValues);
  EXPECT_EQ(state_->valueCount, kSeriesCapacity);
  EXPECT_TRUE(std::all_of(state_->rrValues.begin(), state_->rrValues.end(),
                          [](double v) { return v == 0.0; }));
}

TEST_F(ReaderTest, FailedReadAfterFullCapacityClearsTheWholeArray) {
  Mark(7.0);
  const auto capacity = static_cast<std::size_t>(kSeriesCapacity);
  EXPECT_EQ(ReadSeries(Write(Numbers(capacity) + "x").c_str(), *state_), ReadOutcome::Invalid);
  EXPECT_EQ(state_->valueCount, kSeriesCapacity);
  EXPECT_TRUE(std::all_of(state_->rrValues.begin(), state_->rrValues.end(),
                          [](double v) { return v == 0.0; }));
}

}  // namespace
}  // namespace vesk
