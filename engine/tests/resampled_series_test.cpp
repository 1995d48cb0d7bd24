// The resampled series by ranges: every range gives the bits of the whole
// resampling, wherever it starts and however long it is.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "engine/resample.h"

namespace vesk {
namespace {

struct SeriesCase {
  const char* name;
  std::vector<double> rr;
  std::int32_t u;
  std::int32_t f;
  friend void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }
};

// Irregular intervals around `mean`, so that samples fall anywhere in the
// intervals and several knots can lie between two samples.
std::vector<double> Irregular(std::size_t n, double mean, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> factor(0.4, 1.6);
  std::vector<double> rr(n);
  for (double& v : rr) v = mean * factor(rng);
  return rr;
}

class RangeTable : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(RangeTable, EveryRangeGivesTheBitsOfTheWholeResampling) {
  const SeriesCase& c = GetParam();
  Resampling whole;
  ASSERT_EQ(Resample(c.rr, c.u, c.f, 100'000'000, whole).verdict, SeriesVerdict::Ok);
  ResampledSeries series;
  ASSERT_EQ(series.Fit(c.rr, c.u, c.f, 100'000'000).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(series.size(), whole.resampled.size());
  const std::size_t m = series.size();
  if (std::string_view(c.name) == "instants_on_knots") {
    ASSERT_EQ(whole.sampleTimes[3], whole.beatTimes[2]);
    ASSERT_EQ(whole.sampleTimes[6], whole.beatTimes[3]);
  }

  // Ranges of every length up to 9 from every start, then long ones.
  std::vector<double> out(m);
  for (std::size_t length = 1; length <= std::min<std::size_t>(9, m); ++length) {
    for (std::size_t first = 0; first + length <= m; ++first) {
      series.Evaluate(first, std::span(out).first(length));
      for (std::size_t k = 0; k < length; ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(out[k]),
                  std::bit_cast<std::uint64_t>(whole.resampled[first + k]))
            << "sample " << first + k << " in a range of " << length << " from " << first;
      }
    }
  }
  series.Evaluate(0, out);
  for (std::size_t j = 0; j < m; ++j) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(out[j]),
              std::bit_cast<std::uint64_t>(whole.resampled[j]))
        << "sample " << j << " of the whole range";
  }
}

INSTANTIATE_TEST_SUITE_P(Series, RangeTable,
                         ::testing::Values(
                             // The last instant falls just short of the last knot.
                             SeriesCase{"short_last_instant", {870, 885, 1068, 1073}, 1000, 4},
                             SeriesCase{"two_beats", {880, 850}, 1000, 4},
                             // Beats at 1, 5, 11, 21, 26, 31 and instants at 1 + j * 30/9: the
                             // instants 11 and 21 lie exactly on knots and belong to the
                             // intervals that start there.
                             SeriesCase{"instants_on_knots", {1, 4, 6, 10, 5, 5}, 3, 1},
                             // At 1 Hz several knots lie between two instants; at 32 Hz many
                             // instants fall in one interval.
                             SeriesCase{"ms_1Hz", Irregular(400, 800.0, 1), 1000, 1},
                             SeriesCase{"ms_4Hz", Irregular(400, 800.0, 2), 1000, 4},
                             SeriesCase{"s_32Hz", Irregular(60, 0.8, 3), 1, 32},
                             SeriesCase{"cs_2Hz", Irregular(300, 80.0, 4), 100, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// FirstNotFinite must find what Resample's check of every sample finds:
// nothing on ordinary series (where the bounds decide), the first sample
// where w * w underflows, and the same answer where the bounds cannot
// decide but the samples are finite after all.
TEST(ResampledSeries, FirstNotFiniteFindsWhatResampleRefuses) {
  const std::vector<std::vector<double>> cases = {Irregular(400, 800.0, 5),
                                                  {870, 885, 1068, 1073},
                                                  {1e-300, 1e-300, 2000},
                                                  {1e-140, 1e-140, 2000},
                                                  {1e-140, 1e-140, 1e-140, 2000}};
  for (const std::vector<double>& rr : cases) {
    Resampling whole;
    const SeriesCheck check = Resample(rr, 1000, 4, 100'000'000, whole);
    ASSERT_TRUE(check.verdict == SeriesVerdict::Ok || check.verdict == SeriesVerdict::NotFinite)
        << rr[0];
    ResampledSeries series;
    ASSERT_EQ(series.Fit(rr, 1000, 4, 100'000'000).verdict, SeriesVerdict::Ok);
    const std::size_t expected =
        check.verdict == SeriesVerdict::NotFinite ? check.index : series.size();
    EXPECT_EQ(series.FirstNotFinite(), expected) << rr.size() << " values from " << rr[0];
  }
}

TEST(ResampledSeries, OneSampleIsTheLastValue) {
  // A span of 1 unit at 1 Hz with u = 1 gives one sample, whose instant is
  // not a number; as in Resample it is the last input value.
  const std::vector<double> rr = {0.5, 1.0};
  ResampledSeries series;
  ASSERT_EQ(series.Fit(rr, 1, 1, 10).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(series.size(), 1u);
  double out = 0.0;
  series.Evaluate(0, std::span(&out, 1));
  EXPECT_EQ(out, 1.0);
}

TEST(ResampledSeries, RefusalLeavesItEmpty) {
  ResampledSeries series;
  const std::vector<double> rr = {800, -1, 800};
  EXPECT_EQ(series.Fit(rr, 1000, 4, 100).verdict, SeriesVerdict::BadInterval);
  EXPECT_EQ(series.size(), 0u);
  const std::vector<double> day(1000, 800.0);
  EXPECT_EQ(series.Fit(day, 1000, 4, 10).verdict, SeriesVerdict::TooManySamples);
  EXPECT_EQ(series.size(), 0u);
}

}  // namespace
}  // namespace vesk
