// What the picture is drawn from (DrawPicture): the fields of PictureInput
// that the beat classes, the correction and the HRV figures fill reach the
// picture, each in its unit. Read from the SVG, whose texts and marks say
// what was drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/beat_correction.h"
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
  // Both ectopic beats are flagged by the change rule too: drawn and
  // counted as ectopic, so that the legend adds up to the title.
  EXPECT_TRUE(Has(svg, ">ectopic (2)</text>"));
  EXPECT_TRUE(Has(svg, ">missed (1)</text>"));
  EXPECT_TRUE(Has(svg, ">flagged (5)</text>"));
  EXPECT_TRUE(Has(svg, ", 8 flagged</text>"));
}

// A band the spectrum does not reach, and a figure that is not a finite
// number, are drawn as absent ("—"), never as 0, nan or inf.
TEST_F(PictureInputTest, AbsentAndNotFiniteFiguresAreDrawnAsNone) {
  BandFigures bands;
  HrvFigures hrv;
  const std::string svg = Draw(read_, 1000, "ms", [&](PictureInput& in) {
    bands = *in.bands;
    bands.hf.reset();
    bands.total.reset();
    bands.lfHf.reset();
    bands.lfNu.reset();
    bands.hfNu.reset();
    bands.vlf = std::numeric_limits<double>::quiet_NaN();
    in.bands = &bands;
    hrv.time.rmssd = std::numeric_limits<double>::infinity();
    in.hrv = &hrv;
  });
  EXPECT_FALSE(Has(svg, "nan"));
  EXPECT_FALSE(Has(svg, "inf"));
  EXPECT_TRUE(Has(svg, "total —"));
  EXPECT_TRUE(Has(svg, "—"));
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

// The texts of the report block's row `name` ("Mean RR": "1050.0", "ms"),
// from the SVG: the texts after it up to the next row's name, which
// stands at the same x.
std::vector<std::string> BlockRow(const std::string& svg, const std::string& name) {
  const std::size_t block = svg.find(">Recording</text>");
  const std::size_t at = svg.find(">" + name + "</text>", block);
  if (block == std::string::npos || at == std::string::npos) return {};
  const std::size_t x = svg.rfind(" x=\"", at);
  const std::string column = svg.substr(x, svg.find('"', x + 4) - x + 1);
  std::vector<std::string> texts;
  for (std::size_t p = svg.find("<text", at); p != std::string::npos;
       p = svg.find("<text", p + 1)) {
    const std::size_t end = svg.find('>', p);
    if (svg.substr(p, end - p).find(column) != std::string::npos) break;
    texts.push_back(svg.substr(end + 1, svg.find("</text>", end) - end - 1));
  }
  return texts;
}

// The block's figures are the HRV figures (in ms) and the band powers in
// ms², whatever the series' unit, with the settings beside them.
TEST_F(PictureInputTest, BlockFiguresInMsWhateverTheUnit) {
  HrvFigures hrv;
  hrv.time.meanRr = 1050.25;
  hrv.time.sdnn = 48.125;
  hrv.nonlinear.sampen = 1.5;
  hrv.nonlinear.dfaAlpha1 = 0.875;
  std::vector<double> seconds;
  for (const double x : read_) seconds.push_back(x / 1000.0);
  const auto with = [&hrv](PictureInput& in) { in.hrv = &hrv; };
  const std::string ms = Draw(read_, 1000, "ms", with), s = Draw(seconds, 1, "s", with);
  for (const std::string* svg : {&ms, &s}) {
    EXPECT_EQ(BlockRow(*svg, "Mean RR"), (std::vector<std::string>{"1050.2", "ms"}));
    EXPECT_EQ(BlockRow(*svg, "SDNN"), (std::vector<std::string>{"48.1", "ms"}));
    EXPECT_EQ(BlockRow(*svg, "RMSSD"), (std::vector<std::string>{"—"}));
    EXPECT_EQ(BlockRow(*svg, "SampEn"), (std::vector<std::string>{"1.50", "m 2, r 0.2 SDNN"}));
    EXPECT_EQ(BlockRow(*svg, "DFA α1"), (std::vector<std::string>{"0.88", "n 4–16 beats"}));
    EXPECT_EQ(BlockRow(*svg, "HTI"), (std::vector<std::string>{"—", "bins 7.8125 ms"}));
  }
  // The band powers in ms² from a series in s too (the spectra of the two
  // series differ a little: the resampler's end slope is in the unit).
  for (const char* band : {"LF", "HF"}) {
    const std::vector<std::string> a = BlockRow(ms, band), b = BlockRow(s, band);
    ASSERT_EQ(a.size(), 4u) << band;
    ASSERT_EQ(b.size(), 4u) << band;
    EXPECT_EQ(b[1], "ms²");
    EXPECT_NEAR(std::stod(b[0]), std::stod(a[0]), 0.01 * std::stod(a[0])) << band;
  }
}

// With --correct the block says by which method, the threshold in ms as
// this recording's heart rate scales it.
TEST_F(PictureInputTest, BlockNamesTheCorrection) {
  std::vector<double> corrected = read_;
  corrected[22] = (read_[21] + read_[23]) / 2.0;
  CorrectionSettings classes;
  classes.method = CorrectionMethod::Auto;
  CorrectionSettings medium;
  medium.method = CorrectionMethod::Threshold;
  const auto correctedBy = [&](const CorrectionSettings& settings) {
    return [&](PictureInput& in) {
      in.readIntervals = read_;
      in.corrected = 1;
      in.correction = &settings;
    };
  };
  EXPECT_EQ(BlockRow(Draw(corrected, 1000, "ms", correctedBy(classes)), "Corrected"),
            (std::vector<std::string>{"1", "(0.1 %)", "beat classes"}));
  const double limit = CorrectionThreshold(read_, 1000, medium);
  char text[32];
  std::snprintf(text, sizeof text, "threshold %g ms", std::round(limit * 10.0) / 10.0);
  EXPECT_EQ(BlockRow(Draw(corrected, 1000, "ms", correctedBy(medium)), "Corrected"),
            (std::vector<std::string>{"1", "(0.1 %)", text}));
  EXPECT_EQ(BlockRow(Draw(read_, 1000, "ms"), "Corrected"), std::vector<std::string>{"none"});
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
