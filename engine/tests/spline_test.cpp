// The worked examples of the resampler, the knot slopes to the last bit,
// and the natural ends.

#include "engine/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/resample.h"
#include "engine/tests/legacy_spline.h"

namespace vesk {
namespace {

constexpr std::int64_t kMaxSamples = 25000;

// Six significant digits, the precision the output file shows.
std::vector<std::string> SixDigits(const std::vector<double>& values) {
  std::vector<std::string> out;
  for (double v : values) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    out.emplace_back(buf);
  }
  return out;
}

struct ExampleCase {
  const char* name;
  std::vector<double> rr;
  int unitsPerSecond;
  int rateHz;
  std::vector<std::string> expected;
  friend void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }
};

class WorkedExample : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(WorkedExample, MatchesToSixDigits) {
  const ExampleCase& c = GetParam();
  ResampledSeries series;
  ASSERT_EQ(series.Fit(c.rr, c.unitsPerSecond, c.rateHz, kMaxSamples).verdict, SeriesVerdict::Ok);
  std::vector<double> resampled(series.size());
  series.Evaluate(0, resampled);
  EXPECT_EQ(SixDigits(resampled), c.expected);
  // The first instant is the first knot (unless m = 1) and the last value
  // is set by rule.
  if (resampled.size() > 1) {
    EXPECT_EQ(resampled.front(), c.rr.front());
  }
  EXPECT_EQ(resampled.back(), c.rr.back());
}

// The help text's example in all three units and at all three rates. The
// 1/100-second and 1000-millisecond grids have the same shape; seconds lose
// the fraction of the span (3.33 counts as 3) and get m = 12 at 4 Hz.
INSTANTIATE_TEST_SUITE_P(
    HelpExample, WorkedExample,
    ::testing::Values(
        ExampleCase{"cs_4Hz",
                    {88, 85, 92, 80, 76},
                    100,
                    4,
                    {"88", "85.5791", "84.19", "84.8645", "88.0908", "91.7282", "92.8428",
                     "88.8694", "82.3178", "79.3883", "84.8104", "89.2711", "76"}},
        ExampleCase{"cs_2Hz",
                    {88, 85, 92, 80, 76},
                    100,
                    2,
                    {"88", "84.1544", "91.1086", "87.5709", "81.8332", "76"}},
        ExampleCase{"cs_1Hz", {88, 85, 92, 80, 76}, 100, 1, {"88", "92.8428", "76"}},
        ExampleCase{"s_4Hz",
                    {0.88, 0.85, 0.92, 0.80, 0.76},
                    1,
                    4,
                    {"0.88", "0.853947", "0.841289", "0.855362", "0.895202", "0.927239", "0.913452",
                     "0.846116", "0.794693", "0.834101", "0.893453", "0.76"}},
        ExampleCase{"s_2Hz",
                    {0.88, 0.85, 0.92, 0.80, 0.76},
                    1,
                    2,
                    {"0.88", "0.841544", "0.911086", "0.875709", "0.818332", "0.76"}},
        ExampleCase{"s_1Hz", {0.88, 0.85, 0.92, 0.80, 0.76}, 1, 1, {"0.88", "0.928428", "0.76"}},
        ExampleCase{"ms_4Hz",
                    {880, 850, 920, 800, 760},
                    1000,
                    4,
                    {"880", "855.791", "841.9", "848.645", "880.908", "917.282", "928.428",
                     "888.694", "823.178", "793.883", "848.104", "892.711", "760"}},
        ExampleCase{"ms_2Hz",
                    {880, 850, 920, 800, 760},
                    1000,
                    2,
                    {"880", "841.544", "911.086", "875.709", "818.332", "760"}},
        ExampleCase{"ms_1Hz", {880, 850, 920, 800, 760}, 1000, 1, {"880", "928.428", "760"}},
        // Two values: only the natural start row and the clamped end row. The
        // overshoot comes from the end slope of -1.
        ExampleCase{"two_values_4Hz", {88, 85}, 100, 4, {"88", "101.875", "85"}},
        // m = 1: the single instant is not a number, so the walk evaluates
        // nothing and the one result is the last input value.
        ExampleCase{"two_values_2Hz_one_sample", {88, 85}, 100, 2, {"85"}},
        // The last instant falls one ulp short of the last knot; the walk
        // evaluates it, then the last-sample rule replaces it.
        ExampleCase{"rounding_ms_4Hz",
                    {870, 885, 1068, 1073},
                    1000,
                    4,
                    {"870", "871.078", "874.457", "882.435", "897.772", "926.806", "977.558",
                     "1058.06", "1166.92", "1251.92", "1243.72", "1073"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Knot slopes to all 17 digits: these fail at once if any operation is
// reordered or contracted into a fused multiply-add.
TEST(SplineSlopes, ExactToTheLastBit) {
  struct Case {
    std::vector<double> rr;
    int u;
    std::vector<double> slopes;
  };
  const Case cases[] = {
      {{88, 85, 92, 80, 76},
       100,
       {-0.093436573651007285, 0.0809907943608381, -0.12251269394575026, 0.13615187754009161, -1}},
      {{0.88, 0.85, 0.92, 0.80, 0.76},
       1,
       {-0.093436573651007326, 0.080990794360838086, -0.12251269394575012, 0.1361518775400917, -1}},
      {{880, 850, 920, 800, 760},
       1000,
       {-0.093436573651007271, 0.080990794360838086, -0.12251269394575025, 0.13615187754009164,
        -1}},
      {{88, 85}, 100, {0.44705882352941179, -1}},
  };
  for (const Case& c : cases) {
    ResampledSeries series;
    ASSERT_EQ(series.Fit(c.rr, c.u, 4, kMaxSamples).verdict, SeriesVerdict::Ok);
    ASSERT_EQ(series.Slopes().size(), c.slopes.size());
    for (std::size_t i = 0; i < c.slopes.size(); ++i) {
      EXPECT_EQ(series.Slopes()[i], c.slopes[i]) << "u=" << c.u << " knot " << i;
    }
  }
}

// SplineSlopes builds and solves the system in one pass; it must give the
// slopes of the legacy resampler, which builds all of it and then solves
// it, to the last bit, on irregular knots.
TEST(SplineSlopes, SameBitsAsTheSystemSolvedWhole) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> interval(0.3, 1.7);
  // Around the blocks of 256 rows whose terms are found four at a time.
  for (const std::size_t n : {2u, 3u, 5u, 6u, 257u, 258u, 259u, 262u, 1000u}) {
    std::vector<double> x(n), y(n);
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      y[i] = interval(rng);
      t = t + y[i];
      x[i] = t;
    }
    std::vector<double> instant = {x[0]}, value(1), whole(n);
    legacy::SplineResample(x, y, instant, value, whole);

    std::vector<double> d(n);
    SplineSlopes(x, y, d);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(d[i]), std::bit_cast<std::uint64_t>(whole[i]))
          << n << " knots, slope " << i;
    }
  }
}

// The coefficients found four intervals at a time evaluate as
// SplineInterval does, to the last bit, for blocks of every length.
TEST(IntervalCoefficients, SameBitsAsSplineInterval) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> interval(0.3, 1.7), where(0.0, 1.0);
  const std::size_t n = 40;
  std::vector<double> x(n), y(n), d(n);
  double t = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    y[i] = interval(rng);
    t += y[i];
    x[i] = t;
  }
  SplineSlopes(x, y, d);
  for (std::size_t first = 0; first < 6; ++first) {
    for (std::size_t count = 0; first + count < n; ++count) {
      std::vector<double> a(count), b(count);
      IntervalCoefficients(x, y, d, first, count, a.data(), b.data());
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = first + k;
        const double s = x[i] + where(rng) * (x[i + 1] - x[i]), u = s - x[i];
        const double mine = ((u * a[k] + b[k]) * u + d[i]) * u + y[i];
        const double theirs = SplineInterval(x[i], x[i + 1], y[i], y[i + 1], d[i], d[i + 1]).At(s);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(mine), std::bit_cast<std::uint64_t>(theirs))
            << "interval " << i << " of a block of " << count << " from " << first;
      }
    }
  }
}

// Natural ends: scipy's CubicSpline(x, y, bc_type="natural") gives 0.6875
// at 0.5 and 1.5 through (0, 0), (1, 1), (2, 0); through two knots it is
// the line.
TEST(CubicSpline, NaturalEndsAsScipyHasThem) {
  const std::vector<double> x = {0, 1, 2}, y = {0, 1, 0};
  const CubicSpline s(x, y, SplineEnd::kNatural);
  EXPECT_DOUBLE_EQ(s(0.5), 0.6875);
  EXPECT_EQ(s(1.0), 1.0);
  EXPECT_DOUBLE_EQ(s(1.5), 0.6875);
  const std::vector<double> x2 = {0, 2}, y2 = {1, 3};
  const CubicSpline line(x2, y2, SplineEnd::kNatural);
  EXPECT_DOUBLE_EQ(line(0.5), 1.5);
  EXPECT_DOUBLE_EQ(line(2.0), 3.0);
  // The legacy ends through the same knots: the last slope is -1.
  EXPECT_EQ(CubicSpline(x, y, SplineEnd::kLegacy).Slopes().back(), -1.0);
}

// The second derivative of a Hermite interval at its two ends, from the
// values and slopes: 6Δ/w² - (4p + 2q)/w at the left, -6Δ/w² + (2p + 4q)/w
// at the right.
double SecondAtLeft(double w, double dy, double p, double q) {
  return 6.0 * dy / (w * w) - (4.0 * p + 2.0 * q) / w;
}
double SecondAtRight(double w, double dy, double p, double q) {
  return -6.0 * dy / (w * w) + (2.0 * p + 4.0 * q) / w;
}

// On irregular knots of every length, across blocks: with natural ends the
// curve is straight at both ends, and it is twice differentiable at every
// inner knot; with the legacy ends only at the first, and the last slope
// is -1. The second derivatives are of the scale of the values over the
// squared intervals, so 1e-9 of that is far above rounding and far below a
// wrong row.
TEST(SplineSlopes, EndsAndInnerKnotsHoldTheirConditions) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> interval(0.3, 1.7);
  for (const SplineEnd end : {SplineEnd::kNatural, SplineEnd::kLegacy}) {
    for (const std::size_t n : {2u, 3u, 4u, 7u, 258u, 600u}) {
      std::vector<double> x(n), y(n), d(n);
      double t = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        y[i] = interval(rng);
        t += y[i];
        x[i] = t;
      }
      SplineSlopes(x, y, d, end);
      const auto w = [&](std::size_t i) { return x[i + 1] - x[i]; };
      const auto dy = [&](std::size_t i) { return y[i + 1] - y[i]; };
      const double tolerance = 1e-9 * 4.0 / (0.3 * 0.3);
      EXPECT_NEAR(SecondAtLeft(w(0), dy(0), d[0], d[1]), 0.0, tolerance) << n;
      const std::size_t l = n - 2;
      if (end == SplineEnd::kNatural) {
        EXPECT_NEAR(SecondAtRight(w(l), dy(l), d[l], d[l + 1]), 0.0, tolerance) << n;
      } else {
        EXPECT_EQ(d[n - 1], -1.0) << n;
      }
      for (std::size_t i = 1; i + 1 < n; ++i) {
        ASSERT_NEAR(SecondAtRight(w(i - 1), dy(i - 1), d[i - 1], d[i]),
                    SecondAtLeft(w(i), dy(i), d[i], d[i + 1]), tolerance)
            << n << " knots, knot " << i;
      }
    }
  }
}

// The legacy end makes a constant series swing into its last knot; the
// natural end leaves it constant, sample for sample.
TEST(ResampledSeries, NaturalEndsKeepAConstantSeriesConstant) {
  const std::vector<double> rr(100, 800.0);
  ResampledSeries natural, legacy;
  ASSERT_EQ(natural.Fit(rr, 1000, 4, kMaxSamples, SplineEnd::kNatural).verdict, SeriesVerdict::Ok);
  ASSERT_EQ(legacy.Fit(rr, 1000, 4, kMaxSamples).verdict, SeriesVerdict::Ok);
  std::vector<double> a(natural.size()), b(legacy.size());
  natural.Evaluate(0, a);
  legacy.Evaluate(0, b);
  for (std::size_t j = 0; j < a.size(); ++j) ASSERT_EQ(a[j], 800.0) << "sample " << j;
  EXPECT_GT(*std::max_element(b.begin(), b.end()), 900.0);
}

}  // namespace
}  // namespace vesk
