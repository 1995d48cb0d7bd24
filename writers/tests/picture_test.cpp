// What the picture is drawn from (DrawPicture): the fields of PictureInput
// that the beat classes, the correction and the HRV figures fill reach the
// picture, each in its unit. Read from the SVG, whose texts and marks say
// what was drawn.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "engine/resample.h"
#include "spectrum/spectrum.h"
#include "tests/support/public_data.h"
#include "writers/picture.h"

namespace vesk {
namespace {

class PictureInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_NEEDS_PUBLIC_DATA();
    std::ifstream in(test_support::PublicData("rest_rri.txt"));
    for (double v; in >> v;) read_.push_back(v);
  }

  // The SVG that DrawPicture draws of `rr` (in units of `u` a second,
  // named `unit`) with `change` applied to its PictureInput, the spectrum
  // Welch's; "" when it failed.
  std::string Draw(const std::vector<double>& rr, std::int32_t u, const char* unit,
                   const std::function<void(PictureInput&)>& change = {}) {
    ResampledSeries series;
    EXPECT_EQ(series.Fit(rr, u, 4, 100'000'000).verdict, SeriesVerdict::Ok);
    std::vector<double> samples(series.size());
    series.Evaluate(0, samples);
    SpectrumInput si;
    si.samples = samples;
    si.rate = 4;
    Spectrum spectrum;
    EXPECT_EQ(EstimateSpectrum(si, SpectrumSettings{}, spectrum), SpectrumOutcome::Computed);
    const BandFigures bands = ComputeBands(spectrum);
    // The rules' flags alone: the classes are the test's to set.
    FlagRules rules;
    rules.classes = false;
    const std::vector<BeatFlag> flags = FlagBeats(rr, u, {}, rules);
    PictureInput input;
    input.title = "rest_rri.txt";
    input.unitName = unit;
    input.unitsPerSecond = u;
    input.rate = 4;
    input.intervals = rr;
    input.series = &series;
    input.samples = samples;
    input.flags = flags;
    input.spectrum = &spectrum;
    input.bands = &bands;
    if (change) change(input);
    const DrawnPicture drawn = DrawPicture(input, PictureSize{}, PictureFormat::Svg);
    if (!drawn.bytes) {
      ADD_FAILURE() << drawn.problem;
      return "";
    }
    return *drawn.bytes;
  }

  std::vector<double> read_;
};

bool Has(const std::string& svg, const std::string& text) {
  return svg.find(text) != std::string::npos;
}

TEST_F(PictureInputTest, TodaysFieldsAlone) {
  const std::string svg = Draw(read_, 1000, "ms");
  EXPECT_TRUE(Has(svg, ">flagged (7)</text>"));
  EXPECT_TRUE(Has(svg, ">R-R intervals at their beats</text>"));
  EXPECT_TRUE(Has(svg, "Welch spectrum, detrend linear per segment"));
  EXPECT_TRUE(Has(svg, ">RRₙ₊₁ (ms)</text>"));  // the Poincaré plot, from the intervals
  EXPECT_FALSE(Has(svg, "<ellipse"));           // without SD1 and SD2
  EXPECT_FALSE(Has(svg, "corrected"));
  EXPECT_FALSE(Has(svg, "ectopic"));
}

TEST_F(PictureInputTest, ClassesAreMarkedBesideTheFlags) {
  std::vector<BeatFlag> flags;
  const std::string svg = Draw(read_, 1000, "ms", [&](PictureInput& in) {
    flags.assign(in.flags.begin(), in.flags.end());
    flags[22].ectopic = true;
    flags[44].ectopic = true;
    flags[300].missed = true;
    in.flags = flags;
  });
  EXPECT_TRUE(Has(svg, ">ectopic (2)</text>"));
  EXPECT_TRUE(Has(svg, ">missed (1)</text>"));
  EXPECT_TRUE(Has(svg, ">flagged (7)</text>"));
}

// With --correct: the dots are the intervals as read at their own beats,
// the corrected ones (what the series is fitted to) their own curve.
TEST_F(PictureInputTest, CorrectedSeriesIsItsOwnCurve) {
  std::vector<double> corrected = read_;
  corrected[22] = (read_[21] + read_[23]) / 2.0;
  corrected[44] = (read_[43] + read_[45]) / 2.0;
  const std::string svg = Draw(corrected, 1000, "ms", [&](PictureInput& in) {
    in.readIntervals = read_;
    in.corrected = 2;
  });
  EXPECT_TRUE(Has(svg, ">corrected (2 changed)</text>"));
  EXPECT_TRUE(Has(svg, ">R-R intervals as read</text>"));
  EXPECT_TRUE(Has(svg, "stroke=\"#eb8c14\""));  // the corrected curve's orange
}

// SD1, SD2 and the mean come in ms (the HRV figures') and are drawn in the
// series' unit.
TEST_F(PictureInputTest, PoincareFiguresInTheSeriesUnit) {
  std::vector<double> seconds;
  for (const double x : read_) seconds.push_back(x / 1000.0);
  HrvFigures hrv;
  hrv.time.meanRr = 1050.0;
  hrv.nonlinear.sd1 = 21.5;
  hrv.nonlinear.sd2 = 48.25;
  const std::string svg = Draw(seconds, 1, "s", [&hrv](PictureInput& in) { in.hrv = &hrv; });
  EXPECT_TRUE(Has(svg, "<ellipse"));
  EXPECT_TRUE(Has(svg, ">SD1 0.0215 s</text>"));
  EXPECT_TRUE(Has(svg, ">SD2 0.0483 s</text>"));
}

}  // namespace
}  // namespace vesk
