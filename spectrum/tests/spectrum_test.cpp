// The choice of method: what each needs of the input, what it records of
// its settings, and the names the picture and the summary show.

#include "spectrum/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace vesk {
namespace {

struct Recording {
  std::vector<double> samples, beatTimes, intervals;
};

// `seconds` at 4 Hz of a series around 800 ms, and beats 0.8 s apart.
Recording Made(double seconds) {
  Recording r;
  const auto m = static_cast<std::size_t>(std::lround(seconds * 4.0)) + 1;
  for (std::size_t j = 0; j < m; ++j) {
    const double t = static_cast<double>(j) / 4.0;
    r.samples.push_back(800.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.1 * t) + j % 3);
  }
  for (double t = 0.8; t <= seconds + 0.8; t += 0.8) {
    r.beatTimes.push_back(t);
    r.intervals.push_back(800.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.1 * t));
  }
  return r;
}

SpectrumInput InputOf(const Recording& r) { return {r.samples, 4.0, r.beatTimes, r.intervals}; }

SpectrumSettings With(Method method, int order = kDefaultOrder) {
  SpectrumSettings s;
  s.method = method;
  s.order = order;
  return s;
}

// Every method refuses what cannot tell VLF from zero frequency, and
// leaves `out` as it was.
TEST(EstimateSpectrumTest, TwentyFiveSecondsOrLessIsTooShort) {
  for (const Method method : {Method::Welch, Method::Lomb, Method::Ar}) {
    SCOPED_TRACE(MethodName(method));
    Spectrum s;
    s.rate = -1.0;
    const Recording shortOne = Made(25.0);  // 101 samples: 25.25 s of them
    Recording tooShort = shortOne;
    tooShort.samples.resize(100);
    EXPECT_EQ(EstimateSpectrum(InputOf(tooShort), With(method), s), SpectrumOutcome::TooShort);
    EXPECT_EQ(s.rate, -1.0);
    EXPECT_EQ(EstimateSpectrum(InputOf(shortOne), With(method), s), SpectrumOutcome::Computed);
    EXPECT_EQ(s.settings.method, method);
    EXPECT_FALSE(s.frequency.empty());
    EXPECT_EQ(s.frequency.size(), s.power.size());
  }
}

TEST(EstimateSpectrumTest, ArOrderMustBeBelowTheSamples) {
  const Recording r = Made(60.0);  // 241 samples
  Spectrum s;
  EXPECT_EQ(EstimateSpectrum(InputOf(r), With(Method::Ar, 241), s), SpectrumOutcome::OrderTooHigh);
  EXPECT_TRUE(s.frequency.empty());
  ASSERT_EQ(EstimateSpectrum(InputOf(r), With(Method::Ar, 240), s), SpectrumOutcome::Computed);
  EXPECT_EQ(s.arCoefficients.size(), 240u);
  EXPECT_EQ(s.samples, 241);
  EXPECT_EQ(s.frequency.size(), static_cast<std::size_t>(kArPoints));
}

// Lomb-Scargle reads the beats, not the samples, and records the detrend
// it applies whatever was asked; the others record what was asked.
TEST(EstimateSpectrumTest, EachMethodRecordsWhatItUsed) {
  Recording r = Made(300.0);
  SpectrumSettings lomb = With(Method::Lomb);
  lomb.detrend = Detrend::Linear;
  Spectrum s;
  ASSERT_EQ(EstimateSpectrum(InputOf(r), lomb, s), SpectrumOutcome::Computed);
  EXPECT_EQ(s.settings.detrend, Detrend::Constant);
  EXPECT_EQ(s.beats, static_cast<std::int64_t>(r.beatTimes.size()));
  EXPECT_NEAR(s.meanSpacing, 0.8, 1e-12);
  const std::vector<double> fromBeats = s.power;
  for (double& v : r.samples) v = 0.0;
  ASSERT_EQ(EstimateSpectrum(InputOf(r), lomb, s), SpectrumOutcome::Computed);
  EXPECT_EQ(s.power, fromBeats);

  SpectrumSettings ar = With(Method::Ar, 8);
  ar.detrend = Detrend::Smoothness;
  ar.lambda = 300.0;
  ASSERT_EQ(EstimateSpectrum(InputOf(r), ar, s), SpectrumOutcome::Computed);
  EXPECT_EQ(s.settings.detrend, Detrend::Smoothness);
  EXPECT_EQ(s.settings.lambda, 300.0);
  EXPECT_EQ(s.settings.order, 8);
}

// Bins on the edges: lo belongs to the band, hi to the next one; a band of
// one bin has no trapezoid and no power, a band without power no peak, and
// a peak tie goes to the lower frequency.
TEST(BandsTest, BandsTakeTheirLowEdgeAndNotTheirHighEdge) {
  Spectrum s;
  s.frequency = {0.0, 0.02, 0.04, 0.1, 0.15, 0.3, 0.4};
  s.power = {1.0, 2.0, 3.0, 3.0, 5.0, 7.0, 11.0};
  const BandFigures b = ComputeBands(s);
  EXPECT_DOUBLE_EQ(b.vlf.value(), 0.02 * 1.5);
  EXPECT_DOUBLE_EQ(b.lf.value(), 0.06 * 3.0);
  EXPECT_DOUBLE_EQ(b.hf.value(), 0.15 * 6.0);
  EXPECT_DOUBLE_EQ(b.total.value(), *b.vlf + *b.lf + *b.hf);
  EXPECT_DOUBLE_EQ(*b.lfHf, 0.18 / 0.9);
  EXPECT_DOUBLE_EQ(*b.lfNu + *b.hfNu, 100.0);
  EXPECT_DOUBLE_EQ(*b.vlfPct, 100.0 * 0.03 / 1.11);
  EXPECT_DOUBLE_EQ(*b.lfPct, 100.0 * 0.18 / 1.11);
  EXPECT_DOUBLE_EQ(*b.hfPct, 100.0 * 0.9 / 1.11);
  EXPECT_EQ(*b.vlfPeak, 0.02);
  EXPECT_EQ(*b.lfPeak, 0.04);
  EXPECT_EQ(*b.hfPeak, 0.3);

  // One bin a band: no power, nothing made of it; the bin's peak stands.
  s.frequency = {0.0, 0.1, 0.2};
  s.power = {1.0, 1.0, 1.0};
  const BandFigures sparse = ComputeBands(s);
  EXPECT_FALSE(sparse.vlf || sparse.lf || sparse.hf || sparse.total);
  EXPECT_FALSE(sparse.lfHf || sparse.lfNu || sparse.hfNu);
  EXPECT_FALSE(sparse.vlfPct || sparse.lfPct || sparse.hfPct);
  EXPECT_EQ(sparse.hfPeak, 0.2);
  s.frequency = {0.0, 0.5};
  EXPECT_FALSE(ComputeBands(s).lfPeak.has_value());
  EXPECT_FALSE(LnPower(0.0).has_value());
  EXPECT_FALSE(LnPower(std::nullopt).has_value());
  EXPECT_EQ(*LnPower(1.0), 0.0);

  // No density above 0 in a band: power 0, no peak.
  s.frequency = {0.0, 0.02, 0.04, 0.1, 0.15, 0.3};
  s.power = {0.0, 0.0, 2.0, 2.0, 0.0, 0.0};
  const BandFigures flat = ComputeBands(s);
  EXPECT_EQ(flat.vlf, 0.0);
  EXPECT_EQ(flat.hf, 0.0);
  EXPECT_FALSE(flat.vlfPeak || flat.hfPeak || flat.lfHf);
  EXPECT_EQ(flat.lfNu, 100.0);
  EXPECT_EQ(flat.lfPeak, 0.04);

  // A density that is not finite in a band (a pole on the unit circle):
  // that band's power is empty, and all that is made of it.
  s.power = {1.0, 1.0, std::numeric_limits<double>::infinity(), 2.0, 1.0, 1.0};
  const BandFigures pole = ComputeBands(s);
  EXPECT_FALSE(pole.lf || pole.total || pole.lfHf || pole.lfNu);
  EXPECT_TRUE(pole.vlf && pole.hf);
}

// Lomb-Scargle's periodogram ends at the beats' own Nyquist frequency,
// 1 / (2 delta): a band beyond it is not measured, and its power is empty,
// not 0 (with everything made of it), where a band it reaches keeps its own.
TEST(BandsTest, LombBandsBeyondItsHighestFrequencyAreEmpty) {
  struct Case {
    double spacing;  // seconds between beats
    bool lf, hf;     // measured
  };
  for (const Case c : {Case{0.8, true, true}, Case{5.0, true, false}, Case{15.0, false, false}}) {
    SCOPED_TRACE(c.spacing);
    Recording r = Made(600.0);
    r.beatTimes.clear();
    r.intervals.clear();
    for (double t = c.spacing; t <= 600.0; t += c.spacing) {
      r.beatTimes.push_back(t);
      r.intervals.push_back(c.spacing * 1000.0 + 20.0 * std::sin(0.02 * t));
    }
    Spectrum s;
    ASSERT_EQ(EstimateSpectrum(InputOf(r), With(Method::Lomb), s), SpectrumOutcome::Computed);
    const BandFigures b = ComputeBands(s);
    EXPECT_TRUE(b.vlf.has_value());
    EXPECT_EQ(b.lf.has_value(), c.lf);
    EXPECT_EQ(b.hf.has_value(), c.hf);
    EXPECT_EQ(b.total.has_value(), c.lf && c.hf);
    EXPECT_EQ(b.lfNu.has_value(), c.lf && c.hf);
    if (!c.hf) {
      EXPECT_FALSE(b.hfPeak.has_value());
    }
  }
}

struct LabelCase {
  Method method;
  Detrend detrend;
  double lambda;
  int order;
  const char *methodLabel, *detrendLabel, *detrendText;
};

TEST(SettingsNamesTest, LabelsAndTexts) {
  const LabelCase cases[] = {
      {Method::Welch, Detrend::Linear, 500.0, 16, "Welch", "linear per segment", "linear"},
      {Method::Ar, Detrend::Linear, 500.0, 16, "Burg AR(16)", "linear", "linear"},
      {Method::Ar, Detrend::Smoothness, 500.0, 24, "Burg AR(24)", "smoothness priors \u03bb = 500",
       "smoothness:500"},
      {Method::Welch, Detrend::Smoothness, 0.5, 16, "Welch", "smoothness priors \u03bb = 0.5",
       "smoothness:0.5"},
      {Method::Lomb, Detrend::Constant, 500.0, 16, "Lomb-Scargle", "mean", "constant"},
      {Method::Welch, Detrend::None, 500.0, 16, "Welch", "none", "none"},
  };
  for (const LabelCase& c : cases) {
    SpectrumSettings s;
    s.method = c.method;
    s.detrend = c.detrend;
    s.lambda = c.lambda;
    s.order = c.order;
    EXPECT_EQ(MethodLabel(s), c.methodLabel);
    EXPECT_EQ(DetrendLabel(s), c.detrendLabel);
    EXPECT_EQ(DetrendText(s), c.detrendText);
  }
}

}  // namespace
}  // namespace vesk
