// The picture's layout and its SVG, on every platform (this suite runs on
// Linux and, in the Windows build, under Wine against the same golden
// files): the SVG bytes of fixed pictures, the ticks, that no two texts
// meet, the band shading's edges, the marks of every kind, the corrected
// curve, the Poincaré ellipse, and a cost bounded by the pixels.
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
#include "plot/tests/pictures.h"
#include "plot/text_metrics.h"

namespace vesk::plot {
namespace {

using testing::Picture;

double Px(std::int32_t v) { return v / 100.0; }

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
  } cases[] = {{60.0, "s"},           {300.0, "s"},          {300.5, "min"},
               {3.0 * 3600.0, "min"}, {3.0 * 3600.0 + 1, "h"}, {86400.0, "h"}};
  for (const auto& c : cases) EXPECT_STREQ(TimeUnitFor(c.seconds).name, c.unit) << c.seconds;
}

// ---- What the list holds ---------------------------------------------------

struct TextBox {
  std::string text;
  double x0, y0, x1, y1;
};

// Where each text's glyphs may reach, from the layout's own measure.
std::vector<TextBox> TextBoxes(const DisplayList& list) {
  std::vector<TextBox> boxes;
  for (const VeskPlotItem& item : list.items()) {
    if (item.kind != VESK_PLOT_TEXT) continue;
    const double size = Px(item.h), w = Px(item.w);
    const double start = -w * (item.style & VESK_PLOT_ANCHOR_MASK) / 2.0;
    const double x = Px(item.x), y = Px(item.y);
    if (item.style & VESK_PLOT_TEXT_UPWARDS) {
      boxes.push_back({std::string(list.TextOf(item)), x - Ascent(size), y - start - w,
                       x + Descent(size), y - start});
    } else {
      boxes.push_back({std::string(list.TextOf(item)), x + start, y - Ascent(size), x + start + w,
                       y + Descent(size)});
    }
  }
  return boxes;
}

std::string AllText(const DisplayList& list) {
  std::string all;
  for (const TextBox& b : TextBoxes(list)) all += b.text + "\n";
  return all;
}

std::vector<const VeskPlotItem*> ItemsOf(const DisplayList& list, int kind) {
  std::vector<const VeskPlotItem*> out;
  for (const VeskPlotItem& item : list.items()) {
    if (item.kind == kind) out.push_back(&item);
  }
  return out;
}

// Pictures that crowd their text: small, wide, tall, huge and tiny
// densities, seconds, a long Japanese name.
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
  testing::SetBands(p.data.spectrum, b[0].power * factor, b[1].power * factor,
                    b[2].power * factor);
}

void InSeconds(Picture& p) {
  testing::Recording(p, "rest_rri.txt");
  for (double& x : p.intervals) x /= 1000.0;
  for (double& x : p.samples) x /= 1000.0;
  for (double& w : p.power) w /= 1e6;
  p.data.unit = "s";
  const PictureBand* b = p.data.spectrum.bands;
  testing::SetBands(p.data.spectrum, b[0].power / 1e6, b[1].power / 1e6, b[2].power / 1e6);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TextPlacementTest,
    ::testing::Values(
        CrowdCase{"features_default", testing::Features, 1600, 900},
        CrowdCase{"features_smallest", testing::Features, 640, 360},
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
                  1000, 600}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

// The band shading runs up to each band's edge: neighbouring bands meet at
// the same pixel, under the same point of the curve, with no gap.
TEST(SpectrumLayoutTest, BandsMeetAtTheirEdges) {
  for (const auto& make : std::vector<std::function<void(Picture&)>>{
           testing::Features, [](Picture& p) { testing::Recording(p, "rest_rri.txt"); }}) {
    Picture p;
    make(p);
    VESK_PICTURE_NEEDS_DATA(p);
    const DisplayList list = LayOut(p.data, 1600, 900);
    const std::vector<const VeskPlotItem*> bands = ItemsOf(list, VESK_PLOT_POLYGON);
    ASSERT_EQ(bands.size(), 3u);
    for (int b = 0; b + 1 < 3; ++b) {
      const auto left = list.PointsOf(*bands[b]);
      const auto right = list.PointsOf(*bands[b + 1]);
      // Each polygon: the bottom and the curve at its left edge, the curve,
      // the curve and the bottom at its right edge.
      const VeskPlotPoint& leftTop = left[left.size() - 2];
      const VeskPlotPoint& rightTop = right[1];
      EXPECT_EQ(leftTop.x, rightTop.x) << "band " << b;
      EXPECT_EQ(leftTop.y, rightTop.y) << "band " << b;
      EXPECT_EQ(leftTop.x % 100, 0) << "edges on whole pixels";
      EXPECT_EQ(left.back().x, right.front().x);
    }
  }
}

// The names of the method and the detrend are written on the picture.
TEST(SpectrumLayoutTest, NamesTheMethodAndTheDetrend) {
  Picture p;
  testing::Features(p);
  EXPECT_NE(AllText(LayOut(p.data, 1600, 900))
                .find("Lomb-Scargle spectrum, detrend smoothness priors \u03bb = 500"),
            std::string::npos);
  p.data.spectrum.method = "Burg AR(16)";
  p.data.spectrum.detrend = "linear";
  EXPECT_NE(AllText(LayOut(p.data, 1600, 900)).find("Burg AR(16) spectrum, detrend linear"),
            std::string::npos);
}

// Every kind of mark is drawn with its own shape and named in the legend
// with its count; the flags by rule.
TEST(TachogramLayoutTest, MarksEveryKindAndNamesIt) {
  Picture p;
  testing::Features(p);
  const DisplayList list = LayOut(p.data, 1600, 900);
  std::vector<int> shapes;
  for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_MARKS)) {
    if (item->line > 0) shapes.push_back(item->style);
  }
  // Rings on the tachogram, then the legend's one of each.
  for (const int shape : {VESK_PLOT_CIRCLE, VESK_PLOT_DIAMOND, VESK_PLOT_TRIANGLE_UP,
                          VESK_PLOT_TRIANGLE_DOWN, VESK_PLOT_SQUARE, VESK_PLOT_CROSS}) {
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), shape), 2) << "shape " << shape;
  }
  const std::string text = AllText(list);
  for (const char* entry :
       {"ectopic (1)", "long (1)", "short (1)", "missed (1)", "extra (1)", "corrected (6 changed)",
        "annotation 1", "range 1", "R-R intervals as read"}) {
    EXPECT_NE(text.find(entry), std::string::npos) << entry << " in\n" << text;
  }

  // Without marks nothing is ringed and no flag is named.
  p.data.marks = {};
  p.data.corrected = {};
  const DisplayList plain = LayOut(p.data, 1600, 900);
  for (const VeskPlotItem* item : ItemsOf(plain, VESK_PLOT_MARKS)) EXPECT_EQ(item->line, 0);
  EXPECT_EQ(AllText(plain).find("flagged"), std::string::npos);
  EXPECT_EQ(AllText(plain).find("corrected"), std::string::npos);
}

// A tachogram of exactly 5 minutes is drawn on a seconds axis, and its
// span written in seconds; a beat more and it is in minutes.
TEST(TachogramLayoutTest, FiveMinutesOnASecondsAxis) {
  const struct {
    std::size_t beats;  // of 600 and 900 ms in turn
    const char *axis, *span;
  } cases[] = {{400, "Time (s)", "400 beats over 300.0 s"},
               {402, "Time (min)", "402 beats over 5.0 min"}};
  for (const auto& c : cases) {
    Picture p;
    testing::Crowded(p, c.beats);
    const std::string text = AllText(LayOut(p.data, 1600, 900));
    EXPECT_NE(text.find(std::string(c.axis) + "\n"), std::string::npos) << c.beats << "\n" << text;
    EXPECT_NE(text.find(c.span), std::string::npos) << c.beats << "\n" << text;
  }
}

// The corrected series is its own curve, in its own colour, only when given.
TEST(TachogramLayoutTest, CorrectedCurveOnlyWithCorrection) {
  Picture p;
  testing::Features(p);
  // Curves of many points, by colour: the spectrum's ink, the resampled
  // blue, the corrected orange.
  const auto curves = [](const DisplayList& list) {
    std::vector<std::uint32_t> colours;
    for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_POLYLINE)) {
      if (item->count > 100) colours.push_back(item->colour);
    }
    std::sort(colours.begin(), colours.end());
    return colours;
  };
  const std::uint32_t ink = Rgb(40, 40, 45), resampled = Rgb(30, 90, 170),
                      corrected = Rgb(235, 140, 20);
  std::vector<std::uint32_t> both = {ink, resampled, corrected};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(curves(LayOut(p.data, 1600, 900)), both);
  p.data.corrected = {};
  std::vector<std::uint32_t> one = {ink, resampled};
  std::sort(one.begin(), one.end());
  EXPECT_EQ(curves(LayOut(p.data, 1600, 900)), one);
}

// SD1 and SD2 are the ellipse's half axes, across and along the line of
// identity, at the scale of the panel's axes; without them, no ellipse.
TEST(PoincareLayoutTest, EllipseOfSd1AndSd2) {
  Picture p;
  testing::Features(p);
  const DisplayList list = LayOut(p.data, 1600, 900);
  const std::vector<const VeskPlotItem*> ellipses = ItemsOf(list, VESK_PLOT_ELLIPSE);
  ASSERT_EQ(ellipses.size(), 1u);
  const VeskPlotItem& e = *ellipses[0];
  EXPECT_EQ(e.style, -45);
  EXPECT_NEAR(static_cast<double>(e.w) / e.h, 48.25 / 21.5, 0.01);
  const std::string text = AllText(list);
  EXPECT_NE(text.find("SD1 21.5 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("SD2 48.2 ms"), std::string::npos) << text;

  p.data.poincare.sd1.reset();
  EXPECT_TRUE(ItemsOf(LayOut(p.data, 1600, 900), VESK_PLOT_ELLIPSE).empty());
}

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
