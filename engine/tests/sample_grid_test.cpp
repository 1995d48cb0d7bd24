// The beat time axis, the sample count and the sample instants.

#include "engine/sample_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesk {
namespace {

TEST(BuildSampleGrid, HelpExampleIn100thsAt4Hz) {
  const std::vector<double> rr = {88, 85, 92, 80, 76};
  std::vector<double> beats(5), instants(13);
  // The count is 333 * 4 / 100 = 13.32, cut to 13; the caller sizes both arrays before the call.
  ASSERT_EQ(BuildSampleGrid(rr, 100, 4, beats, instants), 13);
  EXPECT_EQ(beats, (std::vector<double>{88, 173, 265, 345, 421}));
  // step = 333 / 12 = 27.75, instants j * step + 88, not accumulated
  for (int j = 0; j < 13; ++j) EXPECT_EQ(instants[j], j * 27.75 + 88) << j;
  EXPECT_EQ(instants.back(), 421.0);
}

TEST(BuildSampleGrid, SpanIsTruncatedBeforeTheMultiplication) {
  // 3.33 s counts as 3 s: m = 3 * 4 / 1 = 12, not trunc(3.33 * 4) = 13.
  const std::vector<double> rr = {0.88, 0.85, 0.92, 0.80, 0.76};
  // There is one slot more than the 12 instants expected, so a count of 13 would still fit and
  // show up in the comparison.
  std::vector<double> beats(5), instants(13);
  ASSERT_EQ(BuildSampleGrid(rr, 1, 4, beats, instants), 12);
  EXPECT_EQ(instants[0], 0.88);
  // Only the count uses the truncated span: the step divides the full beat time span by m - 1 =
  // 11. The comparison is exact, so the expected value keeps this order of operations.
  EXPECT_EQ(instants[1], 1.0 * ((beats[4] - beats[0]) / 11.0) + 0.88);
}

TEST(BuildSampleGrid, OneSampleGivesANotANumberInstant) {
  // ms at 1 Hz, span 1500: m = 1500 * 1 / 1000 = 1, step = 1500 / 0 = inf.
  const std::vector<double> rr = {800, 1500};
  std::vector<double> beats(2), instants(1);
  ASSERT_EQ(BuildSampleGrid(rr, 1000, 1, beats, instants), 1);
  // The instant is 0 * inf + 800, and 0 * inf is already not a number.
  EXPECT_TRUE(std::isnan(instants[0]));
}

TEST(SampleCountForSpan, TruncatesLikeIntegerArithmetic) {
  struct Case {
    double span;
    int u, f;
    std::int64_t m;
  };
  // Truncation is toward zero: -1500 * 1 / 1000 = -1.5 gives -1, where rounding down would give
  // -2.
  const Case cases[] = {
      {333, 100, 4, 13},
      {3330, 1000, 4, 13},
      {3.33, 1, 4, 12},
      {333, 100, 1, 3},
      {1500, 1000, 1, 1},
      {999, 1000, 1, 0},
      {999.9, 1000, 1, 0},
      {0.5, 1, 4, 0},
      {-0.5, 1, 4, 0},
      {-1500, 1000, 1, -1},
      // Past what 32-bit arithmetic could hold, computed exactly.
      {1e12, 1000, 4, 4000000000},
      {6.25e6, 1000, 4, 25000},
      {6250250, 1000, 4, 25001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SampleCountForSpan(c.span, c.u, c.f), c.m) << c.span << " " << c.u << " " << c.f;
  }
}

TEST(SampleCountForSpan, SaturatesInsteadOfOverflowing) {
  // Converting a double beyond the 64-bit range to an integer is undefined in C++, so such spans
  // must end at the limits.
  EXPECT_EQ(SampleCountForSpan(1e300, 1, 1000), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(SampleCountForSpan(-1e300, 1, 1000), std::numeric_limits<std::int64_t>::min());
}

TEST(SeriesSpan, IsBitIdenticalToTheBeatTimeSpan) {
  const std::vector<double> rr = {0.1, 0.2, 0.3, 0.7, 0.9, 1.1};
  std::vector<double> beats(rr.size()), instants(100);
  BuildSampleGrid(rr, 1, 1, beats, instants);
  // Tenths are inexact in binary, so adding the intervals in another way could differ in the last
  // bit; hence the exact comparison.
  EXPECT_EQ(SeriesSpan(rr), beats.back() - beats.front());
}

}  // namespace
}  // namespace vesk
