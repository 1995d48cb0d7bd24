// The picture's layout and its SVG, on every platform (this suite runs on
// Linux and, in the Windows build, under Wine against the same golden
// files): the SVG bytes of fixed pictures, the ticks, that no two texts
// meet, a cost bounded by the pixels, the text measure and what cannot be
// drawn. What each panel shows is panels_test.cpp's.
//
// The golden files are plot/tests/golden/*.svg. A change that moves the
// picture on purpose updates them with
//   VESK_UPDATE_GOLDEN=1 build/dev/plot/tests/vesk_plot_layout_tests
// and the diff of the golden files shows what moved.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <cctype>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "plot/axis_text.h"
#include "plot/layout.h"
#include "plot/svg.h"
#include "plot/tests/list_reading.h"
#include "plot/tests/pictures.h"
#include "plot/text_metrics.h"

namespace vesk::plot {
namespace {

using testing::AllText;
using testing::Picture;
using testing::TextBox;
using testing::TextBoxes;

// ---- The SVG of fixed pictures against the golden files -------------------

struct GoldenCase {
  const char* file;
  std::function<void(Picture&)> make;
  int width, height;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.file; }

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, SvgIsTheGoldenFile) {
  const GoldenCase& c = GetParam();
  Picture p;
  c.make(p);
  VESK_PICTURE_NEEDS_DATA(p);
  ASSERT_EQ(PictureProblem(p.data), "");
  const std::string svg = SvgText(LayOut(p.data, c.width, c.height), CleanText(p.title));
  const std::string golden = testing::Golden(c.file, svg);
  if (svg != golden) {
    const std::string kept = std::string(VESK_PLOTS_DIR) + "/" + c.file;
    std::ofstream(kept, std::ios::binary) << svg;
    std::istringstream a(svg), b(golden);
    std::string la, lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    FAIL() << c.file << " differs from the golden file at line " << line << ":\n  got    " << la
           << "\n  golden " << lb << "\nthe picture drawn is in " << kept
           << "; see this file's head to update the golden files on purpose";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GoldenTest,
    ::testing::Values(GoldenCase{"features.svg", testing::Features, 1600, 900},
                      GoldenCase{"features-small.svg", testing::Features, 640, 360},
                      GoldenCase{"ecg.svg", testing::WithEcg, 1600, 900},
                      GoldenCase{"ecg-small.svg", testing::WithEcg, 640, 360},
                      GoldenCase{"rest_rri.svg",
                                 [](Picture& p) { testing::Recording(p, "rest_rri.txt"); }, 1600,
                                 900}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
      std::string name = info.param.file;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

// ---- Ticks ----------------------------------------------------------------

struct TickCase {
  double lo, hi;
  int count;
  std::vector<std::string> labels;
  std::string factor;
};

TEST(TicksTest, StepsLabelsAndFactors) {
  const TickCase cases[] = {
      {0.0,
       0.5,
       10,
       {"0", "0.05", "0.1", "0.15", "0.2", "0.25", "0.3", "0.35", "0.4", "0.45", "0.5"},
       ""},
      {612.3, 1180.0, 6, {"700", "800", "900", "1000", "1100"}, ""},
      {0.0, 9.5, 4, {"0", "2.5", "5", "7.5"}, ""},
      // The density of a long recording: millions, written as such.
      {0.0, 2.4e8, 5, {"0", "50", "100", "150", "200"}, "10⁶"},
      {0.0, 12000.0, 5, {"0", "2.5", "5", "7.5", "10"}, "10³"},
      // Seconds squared: tiny densities.
      {0.0, 0.0042, 4, {"0", "2", "4"}, "10⁻³"},
      {-0.35, 0.35, 7, {"−0.3", "−0.2", "−0.1", "0", "0.1", "0.2", "0.3"}, ""},
      {0.0,
       1930.0,
       12,
       {"0", "200", "400", "600", "800", "1000", "1200", "1400", "1600", "1800"},
       ""},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
    const AxisTicks t = TicksFor(c.lo, c.hi, c.count);
    EXPECT_EQ(t.labels, c.labels);
    EXPECT_EQ(t.factor, c.factor);
    ASSERT_EQ(t.values.size(), t.labels.size());
    for (const double v : t.values) {
      EXPECT_GE(v, c.lo - 1e-9 * (c.hi - c.lo));
      EXPECT_LE(v, c.hi + 1e-9 * (c.hi - c.lo));
    }
  }
}

// The time axis' unit by the span of the beats: seconds up to 5 minutes
// and minutes up to 3 hours, both ends included.
TEST(TicksTest, TimeUnitBySpan) {
  const struct {
    double seconds;
    const char* unit;
  } cases[] = {
      {60.0, "s"},   {300.0, "s"}, {300.5, "min"}, {3.0 * 3600.0, "min"}, {3.0 * 3600.0 + 1, "h"},
      {86400.0, "h"}};
  for (const auto& c : cases) EXPECT_STREQ(TimeUnitFor(c.seconds).name, c.unit) << c.seconds;
}

// ---- What the list holds ---------------------------------------------------

// Pictures that crowd their text: small, wide, tall, huge and tiny
// densities, seconds, a long Japanese name, the block's longest texts.
struct CrowdCase {
  const char* name;
  std::function<void(Picture&)> make;
  int width, height;
};

void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class TextPlacementTest : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(TextPlacementTest, NoTwoTextsMeetAndAllLieOnThePicture) {
  const CrowdCase& c = GetParam();
  Picture p;
  c.make(p);
  VESK_PICTURE_NEEDS_DATA(p);
  ASSERT_EQ(PictureProblem(p.data), "");
  const DisplayList list = LayOut(p.data, c.width, c.height);
  const std::vector<TextBox> boxes = TextBoxes(list);
  ASSERT_GT(boxes.size(), 20u);
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    const TextBox& A = boxes[a];
    EXPECT_GE(A.x0, 0.0) << A.text;
    EXPECT_LE(A.x1, c.width) << A.text;
    EXPECT_GE(A.y0, 0.0) << A.text;
    EXPECT_LE(A.y1, c.height) << A.text;
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const TextBox& B = boxes[b];
      const bool meet =
          A.x0 < B.x1 - 0.01 && B.x0 < A.x1 - 0.01 && A.y0 < B.y1 - 0.01 && B.y0 < A.y1 - 0.01;
      EXPECT_FALSE(meet) << "\"" << A.text << "\" meets \"" << B.text << "\"";
    }
  }
}

void Scaled(Picture& p, double factor) {
  testing::Recording(p, "rest_rri.txt");
  for (double& w : p.power) w *= factor;
  const PictureBand* b = p.data.spectrum.bands;
  testing::SetBands(p.data.spectrum, *b[0].power * factor, *b[1].power * factor,
                    *b[2].power * factor);
}

void InSeconds(Picture& p) {
  testing::Recording(p, "rest_rri.txt");
  for (double& x : p.intervals) x /= 1000.0;
  for (double& x : p.samples) x /= 1000.0;
  for (double& w : p.power) w /= 1e6;
  p.data.unit = "s";
  const PictureBand* b = p.data.spectrum.bands;
  testing::SetBands(p.data.spectrum, *b[0].power / 1e6, *b[1].power / 1e6, *b[2].power / 1e6);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TextPlacementTest,
    ::testing::Values(
        CrowdCase{"features_default", testing::Features, 1600, 900},
        CrowdCase{"features_smallest", testing::Features, 640, 360},
        CrowdCase{"ecg_default", testing::WithEcg, 1600, 900},
        CrowdCase{"ecg_smallest", testing::WithEcg, 640, 360},
        CrowdCase{"ecg_tall", testing::WithEcg, 800, 1600},
        CrowdCase{"features_wide", testing::Features, 2400, 800},
        CrowdCase{"features_tall", testing::Features, 800, 1600},
        CrowdCase{"recording_smallest", [](Picture& p) { testing::Recording(p, "rest_rri.txt"); },
                  640, 360},
        CrowdCase{"huge_density", [](Picture& p) { Scaled(p, 40000.0); }, 1600, 900},
        CrowdCase{"huge_density_small", [](Picture& p) { Scaled(p, 40000.0); }, 640, 360},
        CrowdCase{"seconds", InSeconds, 1600, 900},
        // Long tick labels ("1.00075"): the axis title moves left of them.
        CrowdCase{"long_labels",
                  [](Picture& p) {
                    InSeconds(p);
                    for (double& x : p.intervals) x = 1.0 + (x - 1.0) / 200.0;
                    for (double& x : p.samples) x = 1.0 + (x - 1.0) / 200.0;
                  },
                  800, 450},
        CrowdCase{"long_name",
                  [](Picture& p) {
                    testing::Features(p);
                    p.title.clear();
                    for (int k = 0; k < 12; ++k) p.title += "とても長いファイルの名前";
                    p.data.title = p.title;
                  },
                  1000, 600},
        // The report block's longest texts, at the smallest size.
        CrowdCase{"long_block_texts",
                  [](Picture& p) {
                    testing::Features(p);
                    p.data.spectrum.method = "Burg AR(1000)";
                    p.data.spectrum.detrend = "smoothness priors λ = 1000000";
                    p.data.figures.correction = "threshold 1234.5 ms";
                    p.data.figures.start = "2014-12-15T19:59:34.125Z";
                    p.data.figures.lf = 123456789.0;
                  },
                  640, 360}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

// Millions of flagged beats cost what the pixels can show: the marks and
// curve points stay bounded, whatever the count.
TEST(LayoutCostTest, MarksAndCurvesBoundedByThePixels) {
  std::size_t points[2] = {};
  const std::size_t counts[2] = {200'000, 2'000'000};
  for (int k = 0; k < 2; ++k) {
    Picture p;
    testing::Crowded(p, counts[k]);
    const DisplayList list = LayOut(p.data, 1600, 900);
    points[k] = list.points().size();
    const std::string text = AllText(list);
    EXPECT_NE(text.find("ectopic (" + std::to_string(counts[k]) + ")"), std::string::npos);
  }
  EXPECT_LT(points[1], 40'000u);
  EXPECT_LT(points[1], points[0] + points[0] / 10);
}

// ---- The text measure ---------------------------------------------------

TEST(TextMetricsTest, WidthsFromTheFontAndForJapanese) {
  // DejaVu Sans' advances in 2048ths of an em: "A" 1401, "1" 1303, bold "A" 1585.
  EXPECT_EQ(AdvanceUnits(U'A', Weight::Regular), 1401);
  EXPECT_EQ(AdvanceUnits(U'1', Weight::Regular), 1303);
  EXPECT_EQ(AdvanceUnits(U'A', Weight::Bold), 1585);
  EXPECT_DOUBLE_EQ(TextWidth("AA", 2048.0), 2802.0);
  // Japanese: one em each, halfwidth katakana half an em.
  EXPECT_DOUBLE_EQ(TextWidth("心拍", 10.0), 20.0);
  EXPECT_DOUBLE_EQ(TextWidth("ｼﾝﾊﾟｸ", 10.0), 25.0);
  const std::vector<TextRun> runs = TextRuns("a心拍.txt", 20.0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].fallback);
  EXPECT_TRUE(runs[1].fallback);
  EXPECT_EQ(runs[1].begin, 1u);
  EXPECT_EQ(runs[1].size, 6u);
  EXPECT_DOUBLE_EQ(runs[1].offset, runs[0].width);
  EXPECT_DOUBLE_EQ(runs[1].width, 40.0);
  EXPECT_DOUBLE_EQ(runs[2].offset, runs[0].width + 40.0);
}

TEST(TextMetricsTest, CleanTextReplacesWhatCannotBeShown) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"rest.txt", "rest.txt"},
      {"a\tb",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xFF"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xE5\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"心拍", "心拍"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanText(c.in), c.out) << c.in;
}

TEST(PictureProblemTest, RefusesWhatCannotBeDrawn) {
  const struct {
    const char* name;
    std::function<void(Picture&)> spoil;
  } cases[] = {
      {"one beat", [](Picture& p) { p.data.beats.times = p.data.beats.times.first(1); }},
      {"marks", [](Picture& p) { p.data.marks = p.data.marks.first(3); }},
      {"not finite", [](Picture& p) { p.samples[7] = std::numeric_limits<double>::quiet_NaN(); }},
      {"no spectrum", [](Picture& p) { p.data.spectrum.power = {}; }},
      {"frequencies", [](Picture& p) { std::swap(p.frequency[3], p.frequency[4]); }},
      // The panel shows 0 to 0.5 Hz: a spectrum from there on has nothing
      // in it.
      {"above 0.5 Hz",
       [](Picture& p) {
         for (std::size_t k = 0; k < p.frequency.size(); ++k) p.frequency[k] = 0.5 + k / 600.0;
       }},
      {"corrected", [](Picture& p) { p.data.corrected.values = p.data.corrected.values.first(5); }},
      {"histogram bin", [](Picture& p) { p.data.histogramBin = -1.0; }},
  };
  for (const auto& c : cases) {
    Picture p;
    testing::Features(p);
    ASSERT_EQ(PictureProblem(p.data), "");
    c.spoil(p);
    EXPECT_NE(PictureProblem(p.data), "") << c.name;
  }
}

}  // namespace
}  // namespace vesk::plot
