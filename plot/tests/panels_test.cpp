// What each part of the picture shows, read from the display list (on
// Linux and under Wine alike): the tachogram's scale, marks and curves and
// its legend's counts, the histogram on the tachogram's scale, the
// spectrum's bands and frequency axis, the Poincaré ellipse and its
// labels, and the report block's figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plot/histogram_panel.h"
#include "plot/layout.h"
#include "plot/tests/list_reading.h"
#include "plot/tests/pictures.h"

namespace vesk::plot {
namespace {

using testing::AllText;
using testing::ItemsOf;
using testing::Picture;
using testing::Px;
using testing::TextBox;
using testing::TextBoxes;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The numbers in parentheses after each of `names` in `text` ("ectopic
// (4)", "flagged (7: change 6, ...)"), added up.
std::size_t SumOfCounts(const std::string& text, std::initializer_list<const char*> names) {
  std::size_t sum = 0;
  for (const char* name : names) {
    const std::size_t at = text.find(std::string(name) + " (");
    if (at != std::string::npos) sum += std::stoul(text.substr(at + std::string(name).size() + 2));
  }
  return sum;
}

// ---- Tachogram ------------------------------------------------------------

// A beat with several marks is drawn with one, the first of the legend's
// order (the classes, then the rules' ring), and counted once: the legend's
// counts add up to the title's.
TEST(TachogramLayoutTest, EachMarkedBeatDrawnAndCountedOnce) {
  const struct {
    std::uint16_t marks;
    VeskPlotShape shape;
    const char* entry;
  } cases[] = {
      {kMarkChange | kMarkEctopic, VESK_PLOT_DIAMOND, "ectopic (1)"},
      {kMarkRange | kMarkChange, VESK_PLOT_CIRCLE, "flagged (1)"},
      {kMarkMissed | kMarkLong | kMarkChange, VESK_PLOT_SQUARE, "missed (1)"},
      {kMarkShort | kMarkAnnotated, VESK_PLOT_TRIANGLE_DOWN, "short (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Picture p;
    testing::Features(p);
    std::fill(p.marks.begin(), p.marks.end(), 0);
    p.marks[250] = c.marks;
    const DisplayList list = LayOut(p.data, 1600, 900);
    // The beat's mark, and the legend's beside its entry: one shape only.
    std::map<int, std::size_t> drawn;
    for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_MARKS)) {
      if (item->line > 0) drawn[item->style] += item->count;
    }
    EXPECT_EQ(drawn, (std::map<int, std::size_t>{{c.shape, 2}}));
    const std::string text = AllText(list);
    EXPECT_TRUE(Has(text, c.entry)) << text;
    EXPECT_TRUE(Has(text, ", 1 flagged")) << text;
  }
}

TEST(TachogramLayoutTest, LegendAddsUpToTheTitle) {
  Picture p;
  testing::Features(p);  // beats with a rule's flag and a class among them
  const std::string text = AllText(LayOut(p.data, 1600, 900));
  EXPECT_TRUE(Has(text, ", 12 flagged")) << text;
  EXPECT_EQ(SumOfCounts(text, {"ectopic", "missed", "extra", "long", "short", "flagged"}), 12u)
      << text;
  // The rules' ring by the rule that drew it, adding up to its count.
  EXPECT_TRUE(Has(text, "flagged (7: change 6, annotation 1)")) << text;

  // Without marks nothing is ringed and no flag is named.
  p.data.marks = {};
  p.data.corrected = {};
  const DisplayList plain = LayOut(p.data, 1600, 900);
  for (const VeskPlotItem* item : ItemsOf(plain, VESK_PLOT_MARKS)) EXPECT_EQ(item->line, 0);
  EXPECT_FALSE(Has(AllText(plain), "flagged"));
  EXPECT_FALSE(Has(AllText(plain), "corrected"));
}

// The interval axis spans the intervals as read (and corrected), not the
// spline's overshoot between artefacts; a triangle at the edge marks where
// the curve leaves it, and the legend says what the triangles are.
TEST(TachogramLayoutTest, ScaleOfTheIntervalsTheOvershootMarked) {
  Picture p;
  testing::Crowded(p, 400);  // 600 and 900 ms, 300 s
  p.data.marks = {};
  std::fill(p.samples.begin(), p.samples.end(), 750.0);  // a curve within them
  const auto beyond = [](const DisplayList& list, VeskPlotShape shape) {
    std::size_t n = 0;
    for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_MARKS)) {
      if (item->line == 0 && item->style == shape) n += item->count;
    }
    return n;
  };
  const DisplayList plain = LayOut(p.data, 1600, 900);
  EXPECT_EQ(beyond(plain, VESK_PLOT_TRIANGLE_UP), 0u);
  EXPECT_FALSE(Has(AllText(plain), "beyond"));

  for (std::size_t j = 200; j < 203; ++j) p.samples[j] = 18000.0;
  for (std::size_t j = 600; j < 603; ++j) p.samples[j] = -5000.0;
  const DisplayList list = LayOut(p.data, 1600, 900);
  const std::string text = AllText(list);
  // In ms, not in 10³ ms: the axis ends near 900 ms.
  EXPECT_TRUE(Has(text, "R-R interval (ms)")) << text;
  EXPECT_TRUE(Has(text, "curve beyond the scale")) << text;
  // One triangle up for the stretch above (in the picture and in the
  // legend), one down for the stretch below.
  EXPECT_EQ(beyond(list, VESK_PLOT_TRIANGLE_UP), 2u);
  EXPECT_EQ(beyond(list, VESK_PLOT_TRIANGLE_DOWN), 1u);
}

// The corrected series is its own curve, in its own colour, only when
// given, and drawn over the resampled one, which runs through its values.
TEST(TachogramLayoutTest, CorrectedCurveOverTheResampled) {
  Picture p;
  testing::Features(p);
  // Curves of many points, by colour, in drawing order: the resampled
  // blue, the corrected orange, the spectrum's ink.
  const auto curves = [](const DisplayList& list) {
    std::vector<std::uint32_t> colours;
    for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_POLYLINE)) {
      if (item->count > 100) colours.push_back(item->colour);
    }
    return colours;
  };
  const std::uint32_t ink = Rgb(40, 40, 45), resampled = Rgb(30, 90, 170),
                      corrected = Rgb(235, 140, 20);
  EXPECT_EQ(curves(LayOut(p.data, 1600, 900)),
            (std::vector<std::uint32_t>{resampled, corrected, ink}));
  p.data.corrected = {};
  EXPECT_EQ(curves(LayOut(p.data, 1600, 900)), (std::vector<std::uint32_t>{resampled, ink}));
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
    EXPECT_TRUE(Has(text, std::string(c.axis) + "\n")) << c.beats << "\n" << text;
    EXPECT_TRUE(Has(text, c.span)) << c.beats << "\n" << text;
  }
}

// ---- Histogram ------------------------------------------------------------

// Bins [k bin, (k + 1) bin), a value on an edge in the bin above it;
// merged by twos until there are at most `most` of them.
TEST(HistogramTest, BinsOfTheValues) {
  const double ms = 1000.0 / 128.0;
  const struct {
    double bin;
    std::vector<double> values;
    double lo, hi;
    std::size_t most;
    double width;
    long long first;
    std::vector<std::size_t> counts;
  } cases[] = {
      // 781.25 = 100 bins exactly; 789 is in bin 100, 781.2 in 99.
      {ms, {781.25, 789.0, 781.2}, 770.0, 800.0, 100, ms, 98, {0, 1, 2, 0, 0}},
      // Bins 0 to 128 are 129, merged eight at a time: 17 of 62.5 ms.
      {ms,
       {0.0, 62.4, 62.5, 999.0},
       0.0,
       1000.0,
       32,
       8 * ms,
       0,
       {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      // Seconds: the same bins in the unit.
      {ms / 1000.0, {0.78125, 0.79}, 0.77, 0.8, 100, ms / 1000.0, 98, {0, 0, 1, 1, 0}},
      // Bins beyond counting: none.
      {ms, {1e300}, 1e300, 1e300, 100, 0.0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lo);
    const Histogram h = HistogramOf(c.values, c.bin, c.lo, c.hi, c.most);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.first, c.first);
    EXPECT_EQ(h.counts, c.counts);
  }
}

// The histogram stands beside the tachogram on its interval axis: the
// bar of 800 ms intervals spans the bin [796.875, 804.6875) at the height
// of the dots at 800 ms.
TEST(HistogramLayoutTest, BarsOnTheTachogramsScale) {
  Picture p;
  testing::Features(p);
  std::fill(p.intervals.begin(), p.intervals.end(), 800.0);
  std::fill(p.samples.begin(), p.samples.end(), 800.0);
  p.data.corrected = {};
  p.data.marks = {};
  p.data.poincare.intervals = p.intervals;
  const DisplayList list = LayOut(p.data, 1600, 900);
  const VeskPlotItem* bars = nullptr;
  for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_POLYGON)) {
    if (item->colour == Rgb(110, 135, 175)) bars = item;
  }
  ASSERT_NE(bars, nullptr);
  double top = 1e9, bottom = -1e9;
  for (const VeskPlotPoint& q : list.PointsOf(*bars)) {
    if (q.x == list.PointsOf(*bars)[0].x) continue;  // the bars' foot
    top = std::min(top, Px(q.y));
    bottom = std::max(bottom, Px(q.y));
  }
  const VeskPlotItem& dots = *ItemsOf(list, VESK_PLOT_MARKS).front();
  const double dot = Px(list.PointsOf(dots)[0].y);
  // The axis spans 760 to 840 ms (5 % each side of a constant), over the
  // tachogram's height, which the bar's share of it gives back.
  EXPECT_LT(top, dot);
  EXPECT_GT(bottom, dot);
  EXPECT_NEAR((bottom - dot) / (dot - top), (800.0 - 796.875) / (804.6875 - 800.0), 0.02);
}

// ---- Spectrum ---------------------------------------------------------------

// The band polygons: the spectrum's areas, drawn 110 of 255 opaque.
std::vector<const VeskPlotItem*> Bands(const DisplayList& list) {
  std::vector<const VeskPlotItem*> bands;
  for (const VeskPlotItem* item : ItemsOf(list, VESK_PLOT_POLYGON)) {
    if (item->colour >> 24 == 110) bands.push_back(item);
  }
  return bands;
}

// The band shading runs up to each band's edge: neighbouring bands meet at
// the same pixel, under the same point of the curve, with no gap.
TEST(SpectrumLayoutTest, BandsMeetAtTheirEdges) {
  for (const auto& make : std::vector<std::function<void(Picture&)>>{
           testing::Features, [](Picture& p) { testing::Recording(p, "rest_rri.txt"); }}) {
    Picture p;
    make(p);
    VESK_PICTURE_NEEDS_DATA(p);
    const DisplayList list = LayOut(p.data, 1600, 900);
    const std::vector<const VeskPlotItem*> bands = Bands(list);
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
  EXPECT_TRUE(Has(AllText(LayOut(p.data, 1600, 900)),
                  "Lomb-Scargle spectrum, detrend smoothness priors \u03bb = 500"));
  p.data.spectrum.method = "Burg AR(16)";
  p.data.spectrum.detrend = "linear";
  EXPECT_TRUE(Has(AllText(LayOut(p.data, 1600, 900)), "Burg AR(16) spectrum, detrend linear"));
}

// Every method's frequency axis ends at 0.5 Hz, also Lomb-Scargle's, whose
// highest frequency may be lower.
TEST(SpectrumLayoutTest, OneFrequencyAxisForEveryMethod) {
  for (const std::size_t bins : {300, 282}) {  // to 0.5 Hz, to 0.47 Hz
    Picture p;
    testing::Features(p);
    p.data.spectrum.frequency = p.data.spectrum.frequency.first(bins);
    p.data.spectrum.power = p.data.spectrum.power.first(bins);
    EXPECT_TRUE(Has(AllText(LayOut(p.data, 1600, 900)), "\n0.45\n0.5\n")) << bins;
  }
}

// ---- Poincaré ---------------------------------------------------------------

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
  EXPECT_TRUE(Has(text, "SD1 21.5 ms")) << text;
  EXPECT_TRUE(Has(text, "SD2 48.2 ms")) << text;

  p.data.poincare.sd1.reset();
  EXPECT_TRUE(ItemsOf(LayOut(p.data, 1600, 900), VESK_PLOT_ELLIPSE).empty());
}

// The SD1 and SD2 labels stand on a light ground drawn over the dots.
TEST(PoincareLayoutTest, LabelsOnAGroundOverTheDots) {
  Picture p;
  testing::Features(p);
  const DisplayList list = LayOut(p.data, 1600, 900);
  const auto items = list.items();
  std::size_t dots = items.size(), ground = items.size();
  for (std::size_t k = 0; k < items.size(); ++k) {
    const VeskPlotItem& item = items[k];
    if (item.kind == VESK_PLOT_MARKS && item.colour == Rgb(20, 20, 20, 160)) dots = k;
    if (item.kind == VESK_PLOT_RECT && item.line == 0 && k > dots &&
        (item.colour & 0xFFFFFFu) == 0xFFFFFFu && ground == items.size())
      ground = k;
  }
  ASSERT_LT(dots, items.size());
  ASSERT_LT(ground, items.size()) << "no ground after the dots";
  const VeskPlotItem& g = items[ground];
  for (const TextBox& b : TextBoxes(list)) {
    if (!b.text.starts_with("SD1 ") && !b.text.starts_with("SD2 ")) continue;
    EXPECT_LE(Px(g.x), b.x0) << b.text;
    EXPECT_GE(Px(g.x + g.w), b.x1) << b.text;
    EXPECT_LE(Px(g.y), b.y0) << b.text;
    EXPECT_GE(Px(g.y + g.h), b.y1) << b.text;
  }
}

// ---- Report block -----------------------------------------------------------

// The block's rows: each name at the block's left, then the texts on its
// line, in order.
std::map<std::string, std::vector<std::string>> BlockRows(const DisplayList& list) {
  const std::vector<TextBox> boxes = TextBoxes(list);
  const auto first = std::find_if(boxes.begin(), boxes.end(),
                                  [](const TextBox& b) { return b.text == "Recording"; });
  std::map<std::string, std::vector<std::string>> rows;
  if (first == boxes.end()) return rows;
  for (auto b = first; b != boxes.end(); ++b) {
    if (b->x0 != first->x0) continue;
    std::vector<std::string>& row = rows[b->text];
    for (auto c = b + 1; c != boxes.end() && c->baseline == b->baseline && c->x0 > b->x0; ++c)
      row.push_back(c->text);
  }
  return rows;
}

TEST(ReportBlockTest, EveryFigureWithItsUnitAndSettings) {
  Picture p;
  testing::Features(p);
  const std::map<std::string, std::vector<std::string>> want = {
      {"Recording", {}},
      {"Start", {"2014-12-15 19:59:34"}},
      {"Duration", {"0:08:12", "h:min:s"}},
      {"Beats", {"600"}},
      {"Flagged", {"12", "(2.0 %)"}},
      {"Corrected", {"6", "(1.0 %)", "beat classes"}},
      {"Time domain", {}},
      {"Mean RR", {"805.2", "ms"}},
      {"Mean HR", {"74.5", "bpm"}},
      {"SDNN", {"48.1", "ms"}},
      {"RMSSD", {"30.5", "ms"}},
      {"pNN50", {"12.8", "%"}},
      {"HTI", {"11.5", "bins 7.8125 ms"}},
      // Absent: a dash, without a unit; its bins are named once, beside HTI.
      {"TINN", {"—"}},
      {"Frequency domain, Lomb-Scargle", {}},
      {"LF", {"457", "ms²", "36.7", "n.u."}},
      {"HF", {"789", "ms²", "63.3", "n.u."}},
      {"LF/HF", {"0.58"}},
      {"Nonlinear", {}},
      {"SD1", {"21.5", "ms"}},
      {"SD2", {"48.2", "ms"}},
      {"SampEn", {"1.62", "m 2, r 0.2 SDNN"}},
      {"DFA α1", {"1.12", "n 4–16 beats"}},
      {"DFA α2", {"—", "n 16–64 beats"}},
  };
  for (const auto& [w, h] : {std::pair{1600, 900}, std::pair{640, 360}}) {
    SCOPED_TRACE(std::to_string(w));
    EXPECT_EQ(BlockRows(LayOut(p.data, w, h)), want);
  }
}

// What the recording did not say, and no correction.
TEST(ReportBlockTest, NoStartAndNoCorrection) {
  Picture p;
  testing::Features(p);
  p.data.figures.start = {};
  p.data.corrected = {};
  const auto rows = BlockRows(LayOut(p.data, 1600, 900));
  EXPECT_EQ(rows.at("Start"), std::vector<std::string>{"—"});
  EXPECT_EQ(rows.at("Corrected"), std::vector<std::string>{"none"});
}

}  // namespace
}  // namespace vesk::plot
