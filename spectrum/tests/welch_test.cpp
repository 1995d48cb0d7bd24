// Welch's estimate: the rules of segments and detrending that the
// comparison with scipy does not choose for us, and sinusoids whose answer
// is known. The arithmetic itself is checked against scipy.signal.welch in
// tests/scipy_oracle.

#include "spectrum/welch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vesk {
namespace {

std::vector<double> Sine(std::size_t m, double rate, double hz, double amplitude, double offset) {
  std::vector<double> x(m);
  for (std::size_t j = 0; j < m; ++j) {
    x[j] =
        offset + amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(j) / rate);
  }
  return x;
}

struct SineCase {
  double hz;
  std::optional<double> BandFigures::*band;
  std::optional<double> BandFigures::*peak;
};

// A sine of amplitude A carries A^2 / 2 of power; with the Hann window it
// shows in its band's power and peak, and nowhere else.
TEST(WelchTest, SineShowsInItsBandOnly) {
  const SineCase cases[] = {
      {0.1, &BandFigures::lf, &BandFigures::lfPeak},
      {0.25, &BandFigures::hf, &BandFigures::hfPeak},
      {0.0234375, &BandFigures::vlf, &BandFigures::vlfPeak},  // 6 / 256 Hz
  };
  for (const SineCase& c : cases) {
    SCOPED_TRACE(c.hz);
    Spectrum s;
    ASSERT_EQ(WelchDensity(Sine(4 * 600, 4.0, c.hz, 30.0, 800.0), 4.0, {}, s),
              SpectrumOutcome::Computed);
    const BandFigures b = ComputeBands(s);
    EXPECT_NEAR((b.*(c.band)).value(), 450.0, 450.0 * 0.02);
    EXPECT_NEAR(b.total.value(), 450.0, 450.0 * 0.02);
    ASSERT_TRUE((b.*(c.peak)).has_value());
    EXPECT_NEAR(*(b.*(c.peak)), c.hz, 1.0 / 256.0);
  }
}

// The one-sided density doubles every bin but 0 and, for an even segment,
// the Nyquist bin rate / 2, which has no twin: a series that alternates
// +a, -a holds its whole power a^2 there, so that bin's density is N a^2 /
// rate (boxcar, no detrend: |X[N/2]|^2 = N^2 a^2, over rate N), and its
// density times the bin width 1 / (N / rate) is a^2, not 2 a^2. And the
// series' mean 800 is all in bin 0, which is not doubled either.
TEST(WelchTest, TheNyquistBinIsNotDoubled) {
  const double rate = 4.0, a = 10.0;
  const std::size_t n = 1024;  // 256 s at 4 Hz: one even segment
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = (j % 2 == 0 ? a : -a);
  SpectrumSettings settings;
  settings.window = Window::Boxcar;
  settings.detrend = Detrend::None;
  settings.overlap = 0.0;
  Spectrum s;
  ASSERT_EQ(WelchDensity(x, rate, settings, s), SpectrumOutcome::Computed);
  ASSERT_EQ(s.segmentCount, 1);
  ASSERT_EQ(s.power.size(), n / 2 + 1);
  EXPECT_EQ(s.frequency.back(), rate / 2.0);
  EXPECT_NEAR(s.power.back(), static_cast<double>(n) * a * a / rate, 1e-9);
  EXPECT_NEAR(s.power.back() * rate / static_cast<double>(n), a * a, 1e-12);
  for (std::size_t k = 1; k + 1 < s.power.size(); ++k) EXPECT_NEAR(s.power[k], 0.0, 1e-9);

  for (double& v : x) v += 800.0;
  ASSERT_EQ(WelchDensity(x, rate, settings, s), SpectrumOutcome::Computed);
  EXPECT_NEAR(s.power.front(), static_cast<double>(n) * 800.0 * 800.0 / rate, 1e-3);
}

SpectrumSettings Segment(double seconds, double overlap) {
  SpectrumSettings s;
  s.segmentSeconds = seconds;
  s.overlap = overlap;
  return s;
}

struct SegmentCase {
  std::size_t samples;
  SpectrumSettings settings;
  std::int64_t segmentSamples, overlapSamples, segmentCount;
  bool whole;
};

TEST(WelchTest, SegmentsStartEveryStepAndTheRestIsDropped) {
  const SegmentCase cases[] = {
      {3000, {}, 1024, 512, 4, false},  // (3000 - 512) / 512
      {2048, {}, 1024, 512, 3, false},
      {2047, {}, 1024, 512, 2, false},
      {3000, Segment(256.0, 0.0), 1024, 0, 2, false},
      {3000, Segment(100.1, 0.25), 400, 100, 9, false},  // round(400.4)
      {1023, {}, 1023, 511, 1, true},                    // shorter: one segment of it all
      {101, {}, 101, 50, 1, true},                       // 25.25 s
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.samples);
    Spectrum s;
    ASSERT_EQ(WelchDensity(std::vector<double>(c.samples, 1.0), 4.0, c.settings, s),
              SpectrumOutcome::Computed);
    EXPECT_EQ(s.segmentSamples, c.segmentSamples);
    EXPECT_EQ(s.overlapSamples, c.overlapSamples);
    EXPECT_EQ(s.segmentCount, c.segmentCount);
    EXPECT_EQ(s.wholeSeries, c.whole);
    EXPECT_EQ(s.frequency.size(), static_cast<std::size_t>(c.segmentSamples / 2 + 1));
    EXPECT_EQ(s.frequency[1], 4.0 / static_cast<double>(c.segmentSamples));
  }
}

// 25 s cannot tell VLF from zero frequency: refused, and `out` untouched.
TEST(WelchTest, RefusesASeriesOfAtMostTwentyFiveSeconds) {
  Spectrum s;
  s.rate = -1.0;
  EXPECT_EQ(WelchDensity(std::vector<double>(100, 1.0), 4.0, {}, s), SpectrumOutcome::TooShort);
  EXPECT_EQ(WelchDensity(std::vector<double>(25, 1.0), 1.0, {}, s), SpectrumOutcome::TooShort);
  EXPECT_EQ(s.rate, -1.0);
  EXPECT_EQ(WelchDensity(std::vector<double>(26, 1.0), 1.0, {}, s), SpectrumOutcome::Computed);
}

// A line is removed whole by linear detrending and by smoothness priors,
// only its mean by constant detrending, and nothing by none.
TEST(WelchTest, DetrendRemovesWhatItSays) {
  std::vector<double> ramp(2048);
  for (std::size_t j = 0; j < ramp.size(); ++j) ramp[j] = 700.0 + 0.05 * static_cast<double>(j);
  const auto total = [&](Detrend d) {
    Spectrum s;
    SpectrumSettings settings;
    settings.detrend = d;
    EXPECT_EQ(WelchDensity(ramp, 4.0, settings, s), SpectrumOutcome::Computed);
    return ComputeBands(s).total.value();
  };
  const double none = total(Detrend::None), constant = total(Detrend::Constant);
  const double linear = total(Detrend::Linear), smoothness = total(Detrend::Smoothness);
  EXPECT_LT(linear, 1e-18 * none);
  EXPECT_LT(smoothness, 1e-18 * none);
  EXPECT_GT(constant, 1.0);
  EXPECT_GT(none, 1000.0 * constant);
}

}  // namespace
}  // namespace vesk
