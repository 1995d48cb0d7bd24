// What the pipeline hands the picture (figures.cpp's GatherPicture, through
// WriteFigures): the fields of FigureInput that the beat classes, the
// correction and the HRV figures fill reach the picture, each in its unit.
// Read from the SVG, whose texts and marks say what was drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/figures.h"
#include "pipeline/outputs.h"
#include "pipeline/request.h"
#include "pipeline/units.h"
#include "plot/picture.h"
#include "tests/support/public_data.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class PictureInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_NEEDS_PUBLIC_DATA();
    std::ifstream in(test_support::PublicData("rest_rri.txt"));
    for (double v; in >> v;) read_.push_back(v);
    dir_ = fs::temp_directory_path() /
           ("vesk-picture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The SVG that WriteFigures draws of `rr` (in `unit`) with `change`
  // applied to its FigureInput; "" when it failed.
  std::string Draw(const std::vector<double>& rr, const Unit& unit,
                   const std::function<void(FigureInput&)>& change = {},
                   const std::function<void(Request&)>& changeRequest = {}) {
    ResampledSeries series;
    EXPECT_EQ(series.Fit(rr, unit.unitsPerSecond, 4, 100'000'000).verdict, SeriesVerdict::Ok);
    // The rules' flags alone: the classes are the test's to set.
    FlagRules rules;
    rules.classes = false;
    const std::vector<BeatFlag> flags = FlagBeats(rr, unit.unitsPerSecond, {}, rules);
    FigureInput input;
    input.where = input.title = "rest_rri.txt";
    input.unit = &unit;
    input.rate = 4;
    input.intervals = rr;
    input.flags = flags;
    input.series = &series;
    if (change) change(input);
    Request request;
    request.plotPath = (dir_ / "p.svg").string();
    request.plotFormat = PictureFormat::Svg;
    request.durability = Durability::Cached;
    if (changeRequest) changeRequest(request);
    CollectedDiagnostics said;
    std::ostringstream out;
    if (!WriteFigures(input, request, out, said)) {
      ADD_FAILURE() << said.Text();
      return "";
    }
    std::ifstream svg(dir_ / "p.svg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(svg), {});
  }

  std::vector<double> read_;
  fs::path dir_;
};

bool Has(const std::string& svg, const std::string& text) {
  return svg.find(text) != std::string::npos;
}

TEST_F(PictureInputTest, TodaysFieldsAlone) {
  const std::string svg = Draw(read_, kMilliseconds);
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
  const std::string svg = Draw(read_, kMilliseconds, [&](FigureInput& in) {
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

// With --correct: the dots are the intervals as read at their own beats,
// the corrected ones (what the series is fitted to) their own curve.
TEST_F(PictureInputTest, CorrectedSeriesIsItsOwnCurve) {
  std::vector<double> corrected = read_;
  corrected[22] = (read_[21] + read_[23]) / 2.0;
  corrected[44] = (read_[43] + read_[45]) / 2.0;
  const std::string svg = Draw(corrected, kMilliseconds, [&](FigureInput& in) {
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
  const auto with = [&hrv](FigureInput& in) { in.hrv = &hrv; };
  const std::string ms = Draw(read_, kMilliseconds, with), s = Draw(seconds, kSeconds, with);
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
  const auto correctedInput = [&](FigureInput& in) {
    in.readIntervals = read_;
    in.corrected = 1;
  };
  const std::string classes = Draw(corrected, kMilliseconds, correctedInput, [](Request& r) {
    r.correction.method = CorrectionMethod::Auto;
  });
  EXPECT_EQ(BlockRow(classes, "Corrected"),
            (std::vector<std::string>{"1", "(0.1 %)", "beat classes"}));
  CorrectionSettings medium;
  medium.method = CorrectionMethod::Threshold;
  const double limit = CorrectionThreshold(read_, 1000, medium);
  char text[32];
  std::snprintf(text, sizeof text, "threshold %g ms", std::round(limit * 10.0) / 10.0);
  const std::string threshold =
      Draw(corrected, kMilliseconds, correctedInput, [&](Request& r) { r.correction = medium; });
  EXPECT_EQ(BlockRow(threshold, "Corrected"), (std::vector<std::string>{"1", "(0.1 %)", text}));
  EXPECT_EQ(BlockRow(Draw(read_, kMilliseconds), "Corrected"), std::vector<std::string>{"none"});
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
  const std::string svg = Draw(seconds, kSeconds, [&hrv](FigureInput& in) { in.hrv = &hrv; });
  EXPECT_TRUE(Has(svg, "<ellipse"));
  EXPECT_TRUE(Has(svg, ">SD1 0.0215 s</text>"));
  EXPECT_TRUE(Has(svg, ">SD2 0.0483 s</text>"));
}

}  // namespace
}  // namespace vesk
