// The resampled series against the legacy resampler: its beat times, slopes,
// instants and samples, bit for bit, by whole arrays and by ranges wherever
// they start and however long they are; what it finds not finite; and the
// convenience that fills the four arrays.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resample.h"
#include "engine/tests/legacy_spline.h"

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

// Asserts got[k] == want[first + k] to the bit for every k.
void ExpectSameBits(std::span<const double> got, std::span<const double> want, std::size_t first,
                    const char* what) {
  ASSERT_LE(first + got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[first + k]))
        << what << " " << first + k << " in a range of " << got.size() << " from " << first;
  }
}

class RangeTable : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(RangeTable, EveryArrayAndRangeGivesTheLegacyBits) {
  const SeriesCase& c = GetParam();
  const legacy::Arrays whole = legacy::Resample(c.rr, c.u, c.f);
  ResampledSeries series;
  ASSERT_EQ(series.Fit(c.rr, c.u, c.f, 100'000'000).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(series.size(), whole.resampled.size());
  const std::size_t m = series.size();
  if (std::string_view(c.name) == "instants_on_knots") {
    ASSERT_EQ(whole.sampleTimes[3], whole.beatTimes[2]);
    ASSERT_EQ(whole.sampleTimes[6], whole.beatTimes[3]);
  }

  ASSERT_EQ(series.BeatTimes().size(), c.rr.size());
  ExpectSameBits(series.BeatTimes(), whole.beatTimes, 0, "beat time");
  ASSERT_EQ(series.Slopes().size(), c.rr.size());
  ExpectSameBits(series.Slopes(), whole.slopes, 0, "slope");
  for (std::size_t j = 0; j < m; ++j) {
    const double instant = series.Instant(j);
    ExpectSameBits(std::span(&instant, 1), whole.sampleTimes, j, "Instant");
  }

  // Ranges of every length up to 9 from every start, then the whole range.
  std::vector<double> out(m);
  for (std::size_t length = 1; length <= std::min<std::size_t>(9, m); ++length) {
    for (std::size_t first = 0; first + length <= m; ++first) {
      const std::span<double> range = std::span(out).first(length);
      series.Evaluate(first, range);
      ExpectSameBits(range, whole.resampled, first, "sample");
      series.Instants(first, range);
      ExpectSameBits(range, whole.sampleTimes, first, "instant");
    }
  }
  series.Evaluate(0, out);
  ExpectSameBits(out, whole.resampled, 0, "sample");
  series.Instants(0, out);
  ExpectSameBits(out, whole.sampleTimes, 0, "instant");
}

INSTANTIATE_TEST_SUITE_P(Series, RangeTable,
                         ::testing::Values(
                             // The last instant falls just short of the last knot.
                             SeriesCase{"short_last_instant", {870, 885, 1068, 1073}, 1000, 4},
                             SeriesCase{"two_beats", {880, 850}, 1000, 4},
                             // One sample, whose instant is not a number.
                             SeriesCase{"one_sample", {0.5, 1.0}, 1, 1},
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

TEST(ResampledSeries, ShortLastInstantIsReplacedByTheLastValue) {
  const std::vector<double> rr = {870, 885, 1068, 1073};
  ResampledSeries series;
  ASSERT_EQ(series.Fit(rr, 1000, 4, 25000).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(series.size(), 12u);
  EXPECT_EQ(series.Instant(11), 3895.9999999999995);
  EXPECT_LT(series.Instant(11), series.BeatTimes().back());
  double last = 0.0;
  series.Evaluate(11, std::span(&last, 1));
  EXPECT_EQ(last, 1073.0);
}

// The first sample of the legacy resampler that is not finite, or m.
std::size_t LegacyFirstNotFinite(const std::vector<double>& rr, std::int32_t u, std::int32_t f) {
  const legacy::Arrays whole = legacy::Resample(rr, u, f);
  const auto bad = std::find_if(whole.resampled.begin(), whole.resampled.end(),
                                [](double v) { return !std::isfinite(v); });
  return static_cast<std::size_t>(bad - whole.resampled.begin());
}

// FirstNotFinite must find what a check of every legacy sample finds:
// nothing on ordinary series (where the bounds decide), the first sample
// where w * w underflows, and the same answer where the bounds cannot
// decide but the samples are finite after all. Resample refuses with it.
TEST(ResampledSeries, FirstNotFiniteFindsTheFirstSampleThatIsNot) {
  const std::vector<std::vector<double>> cases = {Irregular(400, 800.0, 5),
                                                  {870, 885, 1068, 1073},
                                                  {1e-300, 1e-300, 2000},
                                                  {1e-140, 1e-140, 2000},
                                                  {1e-140, 1e-140, 1e-140, 2000}};
  bool someNotFinite = false;
  for (const std::vector<double>& rr : cases) {
    const std::size_t expected = LegacyFirstNotFinite(rr, 1000, 4);
    ResampledSeries series;
    ASSERT_EQ(series.Fit(rr, 1000, 4, 100'000'000).verdict, SeriesVerdict::Ok);
    EXPECT_EQ(series.FirstNotFinite(), expected) << rr.size() << " values from " << rr[0];

    Resampling arrays;
    const SeriesCheck check = Resample(rr, 1000, 4, 100'000'000, arrays);
    if (expected < series.size()) {
      someNotFinite = true;
      EXPECT_EQ(check.verdict, SeriesVerdict::NotFinite) << rr[0];
      EXPECT_EQ(check.index, expected) << rr[0];
    } else {
      EXPECT_EQ(check.verdict, SeriesVerdict::Ok) << rr[0];
    }
  }
  EXPECT_TRUE(someNotFinite);
}

// The first legacy sample that is not above 0, or m.
std::size_t LegacyFirstNotPositive(const std::vector<double>& rr, std::int32_t u, std::int32_t f) {
  const legacy::Arrays whole = legacy::Resample(rr, u, f);
  const auto bad = std::find_if(whole.resampled.begin(), whole.resampled.end(),
                                [](double v) { return !(v > 0.0); });
  return static_cast<std::size_t>(bad - whole.resampled.begin());
}

// A double detection (an interval of `ms` split off the next) at interval k.
std::vector<double> WithDoubleDetection(std::vector<double> rr, std::size_t k, double ms) {
  rr[k + 1] -= ms;
  rr.insert(rr.begin() + static_cast<std::ptrdiff_t>(k + 1), ms);
  return rr;
}

// FirstNotPositive must find what a check of every legacy sample finds:
// nothing where every Bernstein bound holds, and the first sample of a
// swing below 0 wherever it is (the first interval, the middle, the last
// one, whose end slope is the legacy -1), at several rates and units.
// Resample refuses with it.
TEST(ResampledSeries, FirstNotPositiveFindsTheFirstSampleBelowZero) {
  struct Case {
    const char* what;
    std::vector<double> rr;
    std::int32_t u, f;
    bool below;  // some sample is 0 or below
  };
  const std::vector<double> day = Irregular(400, 800.0, 5);
  const Case cases[] = {
      {"irregular intervals", day, 1000, 4, false},
      {"a constant series", std::vector<double>(50, 800.0), 1000, 4, false},
      {"a double detection of 5 ms", WithDoubleDetection(day, 200, 5.0), 1000, 4, true},
      {"the same at 100 Hz", WithDoubleDetection(day, 200, 5.0), 1000, 100, true},
      {"one of 1 ms at the second interval", WithDoubleDetection(day, 0, 1.0), 1000, 4, true},
      {"one before the last interval", WithDoubleDetection(day, 397, 2.0), 1000, 4, true},
      {"in seconds", {0.8, 0.81, 0.005, 0.795, 0.8, 0.82, 0.79}, 1, 4, true},
      {"a steep fall, its swing above 0", {800, 820, 300, 310, 790, 800}, 1000, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t expected = LegacyFirstNotPositive(c.rr, c.u, c.f);
    ResampledSeries series;
    ASSERT_EQ(series.Fit(c.rr, c.u, c.f, 100'000'000).verdict, SeriesVerdict::Ok);
    ASSERT_EQ(series.FirstNotFinite(), series.size());
    EXPECT_EQ(expected < series.size(), c.below) << "the case is what it says";
    EXPECT_EQ(series.FirstNotPositive(), expected);

    Resampling arrays;
    const SeriesCheck check = Resample(c.rr, c.u, c.f, 100'000'000, arrays);
    EXPECT_EQ(check.verdict, c.below ? SeriesVerdict::NotPositive : SeriesVerdict::Ok);
    if (c.below) {
      EXPECT_EQ(check.index, expected);
    }
  }
}

TEST(Resample, FillsTheFourArraysOfTheSeries) {
  const std::vector<double> rr = Irregular(300, 800.0, 6);
  const legacy::Arrays whole = legacy::Resample(rr, 1000, 4);
  Resampling arrays;
  // Left from an earlier, longer run: every entry is replaced.
  arrays.resampled.assign(5000, 1.0);
  const SeriesCheck check = Resample(rr, 1000, 4, 100'000'000, arrays);
  ASSERT_EQ(check.verdict, SeriesVerdict::Ok);
  EXPECT_EQ(check.sampleCount, static_cast<std::int64_t>(whole.resampled.size()));
  ASSERT_EQ(arrays.beatTimes.size(), whole.beatTimes.size());
  ASSERT_EQ(arrays.slopes.size(), whole.slopes.size());
  ASSERT_EQ(arrays.sampleTimes.size(), whole.sampleTimes.size());
  ASSERT_EQ(arrays.resampled.size(), whole.resampled.size());
  ExpectSameBits(arrays.beatTimes, whole.beatTimes, 0, "beat time");
  ExpectSameBits(arrays.slopes, whole.slopes, 0, "slope");
  ExpectSameBits(arrays.sampleTimes, whole.sampleTimes, 0, "instant");
  ExpectSameBits(arrays.resampled, whole.resampled, 0, "sample");
}

TEST(ResampledSeries, OneSampleIsTheLastValue) {
  // A span of 1 unit at 1 Hz with u = 1 gives one sample, whose instant is
  // not a number; it is the last input value.
  const std::vector<double> rr = {0.5, 1.0};
  ResampledSeries series;
  ASSERT_EQ(series.Fit(rr, 1, 1, 10).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(series.size(), 1u);
  double out = 0.0;
  series.Evaluate(0, std::span(&out, 1));
  EXPECT_EQ(out, 1.0);
  EXPECT_TRUE(std::isnan(series.Instant(0)));
}

TEST(ResampledSeries, RefusalLeavesItAsItWas) {
  ResampledSeries series;
  const std::vector<double> rr = {800, -1, 800};
  EXPECT_EQ(series.Fit(rr, 1000, 4, 100).verdict, SeriesVerdict::BadInterval);
  EXPECT_EQ(series.size(), 0u);
  EXPECT_TRUE(series.BeatTimes().empty());
  EXPECT_TRUE(series.Slopes().empty());
  const std::vector<double> day(1000, 800.0);
  EXPECT_EQ(series.Fit(day, 1000, 4, 10).verdict, SeriesVerdict::TooManySamples);
  EXPECT_EQ(series.size(), 0u);

  // After a fit, a refused one keeps the earlier series.
  const std::vector<double> fitted = {88, 85, 92, 80, 76};
  ASSERT_EQ(series.Fit(fitted, 100, 4, 100).verdict, SeriesVerdict::Ok);
  EXPECT_EQ(series.Fit(rr, 1000, 4, 100).verdict, SeriesVerdict::BadInterval);
  EXPECT_EQ(series.size(), 13u);
  ASSERT_EQ(series.BeatTimes().size(), 5u);
  EXPECT_EQ(series.BeatTimes().back(), 421.0);
  EXPECT_EQ(series.Slopes().back(), -1.0);
}

}  // namespace
}  // namespace vesk
