// The picture's layout. See layout.h.

#include "plot/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/axis_text.h"

namespace vesk::plot {
namespace {

// ---- Colours ------------------------------------------------------------

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kInk = Rgb(40, 40, 45);
constexpr Colour kGrid = Rgb(225, 225, 230);
constexpr Colour kCurve = Rgb(30, 90, 170);
constexpr Colour kBeat = Rgb(20, 20, 20);
constexpr Colour kFlag = Rgb(210, 40, 40);
constexpr Colour kCorrected = Rgb(235, 140, 20);
constexpr Colour kSd1 = Rgb(200, 90, 0);
constexpr Colour kSd2 = Rgb(30, 140, 70);
constexpr Colour kIdentity = Rgb(170, 170, 180);

constexpr const char* kBandNames[] = {"VLF", "LF", "HF"};
constexpr Colour kBandColours[] = {Rgb(150, 150, 160), Rgb(70, 120, 200), Rgb(60, 160, 90)};
constexpr Colour kBandText[] = {Rgb(107, 107, 114), Rgb(50, 86, 143), Rgb(43, 114, 64)};

constexpr Colour WithAlpha(Colour c, unsigned alpha) {
  return (c & 0xFFFFFFu) | (Colour{alpha} << 24);
}

// The beat classes' marks: a shape and a colour each, so that they differ
// in print and to eyes that tell few colours apart.
struct ClassStyle {
  std::uint16_t mark;
  const char* name;
  VeskPlotShape shape;
  Colour colour;
};
constexpr ClassStyle kClasses[] = {
    {kMarkEctopic, "ectopic", VESK_PLOT_DIAMOND, Rgb(190, 0, 150)},
    {kMarkLong, "long", VESK_PLOT_TRIANGLE_UP, Rgb(225, 120, 0)},
    {kMarkShort, "short", VESK_PLOT_TRIANGLE_DOWN, Rgb(0, 140, 160)},
    {kMarkMissed, "missed", VESK_PLOT_SQUARE, Rgb(120, 70, 20)},
    {kMarkExtra, "extra", VESK_PLOT_CROSS, Rgb(100, 60, 200)},
};

// ---- Geometry -----------------------------------------------------------

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
};

// A linear map from values onto pixels.
struct Scale {
  double lo = 0, hi = 1;    // values
  double from = 0, to = 1;  // pixels
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// Keeps one mark per cell of a grid over a box: a mark whose centre falls
// in a cell already taken would be drawn within `cell` pixels of one
// there, which the picture cannot tell apart.
class Thinner {
 public:
  Thinner(const Box& box, double cell)
      : box_(box),
        cell_(std::max(1.0, cell)),
        columns_(static_cast<std::size_t>(box.Width() / cell_) + 1),
        rows_(static_cast<std::size_t>(box.Height() / cell_) + 1),
        taken_(columns_ * rows_, false) {}

  // Whether a mark at `p` is to be drawn (and its cell taken).
  bool Keep(Point p) {
    if (!(p.x >= box_.left - cell_ && p.x <= box_.right + cell_ && p.y >= box_.top - cell_ &&
          p.y <= box_.bottom + cell_)) {
      return false;  // off the panel: clipped anyway
    }
    const auto c = static_cast<std::size_t>(
        std::clamp((p.x - box_.left) / cell_, 0.0, static_cast<double>(columns_ - 1)));
    const auto r = static_cast<std::size_t>(
        std::clamp((p.y - box_.top) / cell_, 0.0, static_cast<double>(rows_ - 1)));
    if (taken_[r * columns_ + c]) return false;
    taken_[r * columns_ + c] = true;
    return true;
  }

 private:
  Box box_;
  double cell_;
  std::size_t columns_, rows_;
  std::vector<bool> taken_;
};

// The points of a curve whose x never decreases, at most four a pixel
// column: each column's first, lowest, highest and last point, which draw
// the same line.
template <typename PointAt>
std::vector<Point> ColumnCurve(std::size_t n, const PointAt& at) {
  std::vector<Point> out;
  for (std::size_t j = 0; j < n;) {
    const Point first = at(j);
    const double column = std::floor(first.x);
    Point lo = first, hi = first, last = first;
    std::size_t loAt = j, hiAt = j, end = j + 1;
    for (; end < n; ++end) {
      const Point p = at(end);
      if (std::floor(p.x) != column) break;
      if (p.y < lo.y) lo = p, loAt = end;
      if (p.y > hi.y) hi = p, hiAt = end;
      last = p;
    }
    out.push_back(first);
    if (end - j > 1) {
      // In the order they come along the curve.
      if (loAt < hiAt) {
        if (loAt != j) out.push_back(lo);
        if (hiAt != end - 1) out.push_back(hi);
      } else {
        if (hiAt != j) out.push_back(hi);
        if (loAt != end - 1) out.push_back(lo);
      }
      out.push_back(last);
    }
    j = end;
  }
  return out;
}

// ---- The layout ---------------------------------------------------------

enum class LegendKind { Dot, Line, Ring };
struct LegendEntry {
  LegendKind kind;
  Colour colour;
  VeskPlotShape shape;
  std::string text;
};

class Layout {
 public:
  Layout(const PictureData& d, int width, int height)
      : d_(d), list_(width, height), width_(width), height_(height) {
    em_ = std::max(11.0, std::min(height / 900.0, width / 1200.0) * 17.0);
    unit_ = CleanText(d.unit);
  }

  DisplayList Take() && {
    list_.Rect(0, 0, width_, height_, kWhite);
    const double top = 2.6 * em_;
    const double right = width_ - 1.5 * em_;
    const double gap = 4.2 * em_;
    const double bottom = height_ - 3.2 * em_;
    const double split = top + (bottom - top - gap) * 0.55;

    PrepareTachogram();
    PrepareSpectrum(bottom - split - gap);
    const bool poincare = d_.poincare.intervals.size() >= 2;
    if (poincare) PreparePoincare();
    // One left edge for the panels on the left, wide enough for the
    // longest tick label and the axis title beside it.
    const double left = LeftMargin(std::max(
        {LabelsWidth(tachoY_), LabelsWidth(TicksFor(tachoLo_, 2.0 * tachoHi_ - tachoLo_, 6)),
         LabelsWidth(SpectrumTicks(false)), LabelsWidth(SpectrumTicks(true))}));

    DrawTitle();
    DrawTachogram({left, top, right, split});
    const double lowTop = split + gap;
    double specRight = right;
    if (poincare) {
      const double side = std::min(bottom - lowTop, 0.4 * (right - left));
      const Box box{right - side, lowTop, right, lowTop + side};
      specRight = box.left - (LeftMargin(LabelsWidth(poincareTicks_)) + 1.0 * em_);
      DrawPoincare(box);
    }
    DrawSpectrum({left, lowTop, specRight, bottom});
    return std::move(list_);
  }

 private:
  int Size(double scale) const { return std::max(6, static_cast<int>(std::lround(em_ * scale))); }
  int TickSize() const { return Size(0.85); }
  int AxisSize() const { return Size(1.0); }

  double Text(Point at, std::string_view text, int size, int anchor, Colour colour = kInk,
              Weight weight = Weight::Regular) {
    return list_.Text(at, text, size, anchor, weight, colour);
  }

  // The widest of an axis' tick labels.
  double LabelsWidth(const AxisTicks& ticks) const {
    double w = 0.0;
    for (const std::string& label : ticks.labels) w = std::max(w, TextWidth(label, TickSize()));
    return w;
  }

  // From a panel's left edge to what is left of it: the labels, and the
  // axis title turned upwards with its glyphs' height beside them.
  double LeftMargin(double labels) const {
    return 0.4 * em_ + Ascent(AxisSize()) + Descent(AxisSize()) + 1.0 * em_ + labels;
  }

  // Frame, grid, ticks, labels and titles of a panel. The y title is
  // centred on the panel, left of its labels.
  void DrawAxes(const Box& box, const Scale& x, const Scale& y, const AxisTicks& xt,
                const AxisTicks& yt, const std::string& xTitle, const std::string& yTitle) {
    std::vector<Point> grid, ticks;
    for (const double t : xt.values) {
      grid.push_back({x(t), box.top});
      grid.push_back({x(t), box.bottom});
      ticks.push_back({x(t), box.bottom});
      ticks.push_back({x(t), box.bottom + 0.35 * em_});
    }
    for (const double t : yt.values) {
      grid.push_back({box.left, y(t)});
      grid.push_back({box.right, y(t)});
      ticks.push_back({box.left - 0.35 * em_, y(t)});
      ticks.push_back({box.left, y(t)});
    }
    list_.Lines(grid, kGrid, 1.0);
    list_.Frame(box.left, box.top, box.Width(), box.Height(), kInk, 1.2);
    list_.Lines(ticks, kInk, 1.2);
    const int ts = TickSize();
    for (std::size_t k = 0; k < xt.values.size(); ++k) {
      Text({x(xt.values[k]), box.bottom + 0.45 * em_ + Ascent(ts)}, xt.labels[k], ts,
           VESK_PLOT_ANCHOR_MIDDLE);
    }
    double widest = 0.0;
    for (std::size_t k = 0; k < yt.values.size(); ++k) {
      widest = std::max(widest, Text({box.left - 0.5 * em_, y(yt.values[k]) + 0.36 * ts},
                                     yt.labels[k], ts, VESK_PLOT_ANCHOR_END));
    }
    const int as = AxisSize();
    Text({box.CentreX(), box.bottom + 1.75 * em_ + Ascent(as)}, xTitle, as,
         VESK_PLOT_ANCHOR_MIDDLE);
    // Upwards: the glyphs stand left of the baseline.
    const double baseline = box.left - 1.0 * em_ - widest - Descent(as);
    list_.Text({baseline, box.CentreY()}, yTitle, as, VESK_PLOT_ANCHOR_MIDDLE, Weight::Regular,
               kInk, true);
  }

  // ---- Title and legend ----

  void DrawTitle() {
    const std::span<const double> times = d_.beats.times;
    const double span = times.back();
    const TimeUnit tu = TimeUnitFor(span);
    std::string rest = "  —  " + IntegerText(times.size()) + " beats over " +
                       FixedText(span / tu.seconds, 1) + " " + tu.name + ", resampled at " +
                       RateText(d_.rate) + " Hz";
    // As the command counts them: an interval with a rule's flag or a class.
    if (!d_.marks.empty()) rest += ", " + IntegerText(marked_) + " flagged";
    const int size = Size(1.15);
    const double room = width_ - 3.0 * em_;
    std::string name = CleanText(d_.title);
    if (TextWidth(name + rest, size, Weight::Bold) > room) {
      // The name shortened, a character at a time, until the line fits.
      while (!name.empty() && TextWidth(name + "…" + rest, size, Weight::Bold) > room) {
        std::size_t cut = name.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.erase(cut);
      }
      name += "…";
    }
    const double x = 1.5 * em_;
    titleRight_ = x + Text({x, 0.5 * em_ + Ascent(size)}, name + rest, size, VESK_PLOT_ANCHOR_START,
                           kInk, Weight::Bold);
  }

  double EntryWidth(const LegendEntry& e) const {
    return 1.6 * em_ + TextWidth(e.text, TickSize()) + 1.4 * em_;
  }

  // Entries in rows that end at `right`, the first row's centre at `y`.
  void DrawLegend(double right, double y, const std::vector<std::vector<LegendEntry>>& rows) {
    const int ts = TickSize();
    for (const auto& row : rows) {
      double x = right;
      for (auto e = row.rbegin(); e != row.rend(); ++e) {
        x -= TextWidth(e->text, ts);
        Text({x, y + 0.36 * ts}, e->text, ts, VESK_PLOT_ANCHOR_START);
        const Point mark{x - 0.9 * em_, y};
        switch (e->kind) {
          case LegendKind::Dot:
            list_.Marks(std::span(&mark, 1), VESK_PLOT_CIRCLE, 0.22 * em_, e->colour, 0.0);
            break;
          case LegendKind::Line: {
            const Point ends[] = {{mark.x - 0.6 * em_, y}, {mark.x + 0.6 * em_, y}};
            list_.Polyline(ends, e->colour, std::max(1.5, em_ / 8.0));
            break;
          }
          case LegendKind::Ring:
            list_.Marks(std::span(&mark, 1), e->shape,
                        e->shape == VESK_PLOT_CIRCLE ? 0.45 * em_ : 0.5 * em_, e->colour,
                        std::max(1.5, em_ / 8.0));
            break;
        }
        x -= 3.0 * em_;
      }
      y += 1.5 * em_;
    }
  }

  // ---- Tachogram ----

  void PrepareTachogram() {
    const auto& b = d_.beats;
    double lo = b.values[0], hi = b.values[0];
    const auto extend = [&](std::span<const double> v) {
      for (const double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
    };
    extend(b.values);
    extend(d_.resampled.values);
    extend(d_.corrected.values);
    const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::fabs(hi) * 0.05);
    tachoLo_ = lo - pad;
    tachoHi_ = hi + pad;
    tachoY_ = TicksFor(tachoLo_, tachoHi_, 6);
    for (const std::uint16_t m : d_.marks) {
      flagged_ += (m & kFlagMarks) != 0;
      marked_ += m != 0;
      for (int k = 0; k < kMarkKinds; ++k) counts_[k] += (m >> k) & 1u;
    }
  }

  // The legend's entries, and where they go: beside the title, or in rows
  // inside the panel's top right corner when the two would meet (the
  // panel then keeps room for them above the highest beat).
  void PlanLegend(const Box& box) {
    const bool corrected = !d_.corrected.times.empty();
    legend_.clear();
    legend_.push_back({LegendKind::Dot, kBeat, VESK_PLOT_CIRCLE,
                       corrected ? "R-R intervals as read" : "R-R intervals at their beats"});
    if (corrected) {
      legend_.push_back({LegendKind::Line, kCorrected, VESK_PLOT_CIRCLE,
                         "corrected (" + IntegerText(d_.changed) + " changed)"});
    }
    legend_.push_back(
        {LegendKind::Line, kCurve, VESK_PLOT_CIRCLE, "resampled, " + RateText(d_.rate) + " Hz"});
    if (flagged_ > 0) {
      std::string text = "flagged (" + IntegerText(flagged_);
      const std::pair<std::uint16_t, const char*> rules[] = {
          {kMarkRange, "range"}, {kMarkChange, "change"}, {kMarkAnnotated, "annotation"}};
      int kinds = 0;
      for (const auto& [mark, name] : rules) kinds += Count(mark) > 0;
      if (kinds > 1) {
        std::string sep = ": ";
        for (const auto& [mark, name] : rules) {
          if (Count(mark) == 0) continue;
          text += sep + name + " " + IntegerText(Count(mark));
          sep = ", ";
        }
      }
      legend_.push_back({LegendKind::Ring, kFlag, VESK_PLOT_CIRCLE, text + ")"});
    }
    for (const ClassStyle& c : kClasses) {
      if (Count(c.mark) == 0) continue;
      legend_.push_back({LegendKind::Ring, c.colour, c.shape,
                         std::string(c.name) + " (" + IntegerText(Count(c.mark)) + ")"});
    }
    double total = 0.0;
    for (const LegendEntry& e : legend_) total += EntryWidth(e);
    legendRows_.clear();
    legendBesideTitle_ = box.right - total > titleRight_ + 1.5 * em_;
    if (legendBesideTitle_) {
      legendRows_.push_back(legend_);
      return;
    }
    legendRows_.emplace_back();
    double rowWidth = 0.0;
    legendWidth_ = 0.0;
    for (const LegendEntry& e : legend_) {
      const double w = EntryWidth(e);
      if (!legendRows_.back().empty() && rowWidth + w > box.Width() - 1.2 * em_) {
        legendRows_.emplace_back();
        rowWidth = 0.0;
      }
      rowWidth += w;
      legendWidth_ = std::max(legendWidth_, rowWidth);
      legendRows_.back().push_back(e);
    }
  }

  double LegendHeight() const {
    return legendBesideTitle_ ? 0.0
                              : 1.5 * em_ * static_cast<double>(legendRows_.size()) + 0.3 * em_;
  }

  void DrawLegendOf(const Box& box) {
    if (legendBesideTitle_) {
      DrawLegend(box.right, 0.5 * em_ + 0.7 * em_, legendRows_);
      return;
    }
    const double end = box.right - 0.6 * em_;
    list_.Rect(end - legendWidth_ + 0.8 * em_, box.top + 0.3 * em_, legendWidth_ - 0.2 * em_,
               LegendHeight() - 0.4 * em_, WithAlpha(kWhite, 220));
    DrawLegend(end, box.top + 1.0 * em_, legendRows_);
  }

  void DrawTachogram(const Box& box) {
    const auto& b = d_.beats;
    const double t1 = b.times.back();
    const TimeUnit tu = TimeUnitFor(t1);
    const Scale x{0.0, std::max(t1, 1e-9) / tu.seconds, box.left, box.right};
    PlanLegend(box);
    // Room for the legend's rows inside the panel, above the highest beat.
    const double reserved = std::min(0.5, LegendHeight() / box.Height());
    const double top = tachoHi_ + (tachoHi_ - tachoLo_) * reserved / (1.0 - reserved);
    const Scale y{tachoLo_, top, box.bottom, box.top};
    const AxisTicks yt = TicksFor(tachoLo_, top, 6);
    const AxisTicks xt = TicksFor(x.lo, x.hi, 12);
    DrawAxes(box, x, y, xt, yt, Titled("Time", xt.factor, tu.name),
             Titled("R-R interval", yt.factor, unit_));

    list_.Clip(box.left, box.top, box.Width(), box.Height());
    const auto at = [&](std::span<const double> times, std::span<const double> values,
                        std::size_t i) {
      return Point{x(times[i] / tu.seconds), y(values[i])};
    };
    // Dots shrink as beats crowd the width.
    const double perPixel = static_cast<double>(b.times.size()) / box.Width();
    const double radius = em_ * (perPixel < 0.5 ? 0.22 : perPixel < 3.0 ? 0.14 : 0.09);
    {
      Thinner thin(box, radius);
      std::vector<Point> dots;
      for (std::size_t i = 0; i < b.times.size(); ++i) {
        const Point p = at(b.times, b.values, i);
        if (thin.Keep(p)) dots.push_back(p);
      }
      list_.Marks(dots, VESK_PLOT_CIRCLE, radius, kBeat, 0.0);
    }
    const double line = std::max(1.0, em_ / 12.0);
    if (!d_.corrected.times.empty()) {
      const auto& c = d_.corrected;
      list_.Polyline(
          ColumnCurve(c.times.size(), [&](std::size_t i) { return at(c.times, c.values, i); }),
          kCorrected, std::max(1.5, em_ / 9.0));
    }
    // The curve over the dots, so that it stays visible where beats crowd.
    const EvenValues& r = d_.resampled;
    list_.Polyline(ColumnCurve(r.values.size(),
                               [&](std::size_t j) {
                                 const double t = r.start + static_cast<double>(j) * r.step;
                                 return Point{x(t / tu.seconds), y(r.values[j])};
                               }),
                   kCurve, line);
    // Rings: the flags' red circles, then each class's mark.
    const double ringLine = std::max(1.5, em_ / 8.0);
    const auto rings = [&](std::uint16_t which, VeskPlotShape shape, double size, Colour colour) {
      Thinner thin(box, size / 2.0);
      std::vector<Point> centres;
      for (std::size_t i = 0; i < d_.marks.size(); ++i) {
        if ((d_.marks[i] & which) == 0) continue;
        const Point p = at(b.times, b.values, i);
        if (thin.Keep(p)) centres.push_back(p);
      }
      list_.Marks(centres, shape, size, colour, ringLine);
    };
    if (flagged_ > 0) rings(kFlagMarks, VESK_PLOT_CIRCLE, 0.45 * em_, kFlag);
    for (const ClassStyle& c : kClasses) {
      if (Count(c.mark) > 0) rings(c.mark, c.shape, 0.62 * em_, c.colour);
    }
    list_.Unclip();
    DrawLegendOf(box);
  }

  std::size_t Count(std::uint16_t mark) const {
    for (int k = 0; k < kMarkKinds; ++k) {
      if (mark == (1u << k)) return counts_[k];
    }
    return 0;
  }

  // ---- Spectrum ----

  void PrepareSpectrum(double height) {
    const auto& s = d_.spectrum;
    fMax_ = std::min(0.5, s.frequency.back());
    double pMax = 0.0;
    for (std::size_t k = 0; k < s.frequency.size() && s.frequency[k] <= fMax_; ++k) {
      pMax = std::max(pMax, s.power[k]);
    }
    pMax_ = pMax > 0.0 ? pMax : 1.0;
    specHeight_ = height;
  }

  // The density axis' top: room above the highest peak for the lines of
  // labels (more when LF/HF goes under the band labels).
  double SpectrumTop(bool ratioLow) const {
    const double reserved = std::min(0.6, (ratioLow ? 6.9 : 4.3) * em_ / specHeight_);
    return pMax_ / (1.0 - reserved);
  }
  AxisTicks SpectrumTicks(bool ratioLow) const { return TicksFor(0.0, SpectrumTop(ratioLow), 5); }

  void DrawSpectrum(const Box& box) {
    const auto& s = d_.spectrum;
    const Scale x{0.0, fMax_, box.left, box.right};
    const int nameSize = AxisSize(), powerSize = Size(0.9);
    // The band labels: centred in their band, or from its left edge when
    // the band is too narrow for them.
    struct Label {
      double at;
      int anchor;
      double right;
    };
    Label labels[3];
    std::string powerTexts[3], nuTexts[3];
    double previous = box.left;
    for (int b = 0; b < 3; ++b) {
      const PictureBand& band = s.bands[b];
      const double l = x(band.lo), r = x(std::min(band.hi, fMax_));
      powerTexts[b] = PowerText(band.power) + " " + unit_ + "²";
      if (band.nu) nuTexts[b] = FixedText(*band.nu, 1) + " n.u.";
      const double w =
          std::max({TextWidth(kBandNames[b], nameSize, Weight::Bold),
                    TextWidth(powerTexts[b], powerSize), TextWidth(nuTexts[b], powerSize)});
      if (w <= r - l - 0.4 * em_ && (l + r - w) / 2.0 >= previous + 0.6 * em_) {
        labels[b] = {(l + r) / 2.0, VESK_PLOT_ANCHOR_MIDDLE, (l + r + w) / 2.0};
      } else {
        // From the band's left edge when it is too narrow for the text, and
        // in any case clear of the band before.
        const double start = std::max(l + 0.3 * em_, previous + 0.6 * em_);
        labels[b] = {start, VESK_PLOT_ANCHOR_START, start + w};
      }
      previous = labels[b].right;
    }
    const std::string ratio = s.lfHf ? "LF/HF " + FixedText(*s.lfHf, 2) : "LF/HF: none";
    const std::string total = "total " + PowerText(s.total) + " " + unit_ + "²";
    const double ratioWidth =
        std::max(TextWidth(ratio, nameSize, Weight::Bold), TextWidth(total, powerSize));
    // LF/HF and the total at the top right, or under the band labels when
    // they would meet the HF labels.
    const double ratioRight = box.right - 0.8 * em_;
    const bool ratioLow = labels[2].right + 0.8 * em_ > ratioRight - ratioWidth;
    const double ratioTop = box.top + (ratioLow ? 4.3 * em_ : 0.0);

    const AxisTicks yt = SpectrumTicks(ratioLow);
    const Scale y{0.0, SpectrumTop(ratioLow), box.bottom, box.top};

    // The curve within the panel, and each band's edges on whole pixels,
    // where neighbouring bands meet without a seam.
    std::size_t bins = 0;
    while (bins < s.frequency.size() && s.frequency[bins] <= fMax_) ++bins;
    const std::vector<Point> curve = ColumnCurve(bins, [&](std::size_t k) {
      return Point{x(s.frequency[k]), y(s.power[k])};
    });
    const auto curveAt = [&](double px) {
      if (px <= curve.front().x) return curve.front().y;
      if (px >= curve.back().x) return curve.back().y;
      const auto it = std::lower_bound(curve.begin(), curve.end(), px,
                                       [](const Point& p, double v) { return p.x < v; });
      const Point& b = *it;
      const Point& a = *(it - 1);
      return b.x == a.x ? b.y : a.y + (b.y - a.y) * ((px - a.x) / (b.x - a.x));
    };
    list_.Clip(box.left, box.top, box.Width(), box.Height());
    double lefts[3], rights[3];
    for (int b = 0; b < 3; ++b) {
      lefts[b] = std::round(x(std::min(s.bands[b].lo, fMax_)));
      rights[b] = std::round(x(std::min(s.bands[b].hi, fMax_)));
    }
    for (int b = 0; b < 3; ++b) {
      if (rights[b] > lefts[b]) {
        list_.Rect(lefts[b], box.top, rights[b] - lefts[b], box.Height(),
                   WithAlpha(kBandColours[b], 28));
      }
    }
    list_.Unclip();
    DrawAxes(
        box, x, y, TicksFor(0.0, fMax_, 10), yt,
        "Frequency (Hz)  —  " + CleanText(s.method) + " spectrum, detrend " + CleanText(s.detrend),
        Titled(TextWidth("Power spectral density", AxisSize()) * 1.6 > box.Height()
                   ? "PSD"
                   : "Power spectral density",
               yt.factor, unit_ + "²/Hz"));
    list_.Clip(box.left, box.top, box.Width(), box.Height());
    for (int b = 0; b < 3; ++b) {
      const double l = lefts[b], r = rights[b];
      if (!(r > l)) continue;
      std::vector<Point> area{{l, y(0.0)}, {l, curveAt(l)}};
      for (const Point& p : curve) {
        if (p.x > l && p.x < r) area.push_back(p);
      }
      area.push_back({r, curveAt(r)});
      area.push_back({r, y(0.0)});
      list_.Polygon(area, WithAlpha(kBandColours[b], 110));
    }
    list_.Polyline(curve, kInk, std::max(1.2, em_ / 10.0));
    list_.Unclip();

    for (int b = 0; b < 3; ++b) {
      if (!(rights[b] > lefts[b])) continue;
      const Label& l = labels[b];
      Text({l.at, box.top + 0.4 * em_ + Ascent(nameSize)}, kBandNames[b], nameSize, l.anchor,
           kBandText[b], Weight::Bold);
      Text({l.at, box.top + 1.7 * em_ + Ascent(powerSize)}, powerTexts[b], powerSize, l.anchor,
           kBandText[b]);
      if (!nuTexts[b].empty()) {
        Text({l.at, box.top + 2.9 * em_ + Ascent(powerSize)}, nuTexts[b], powerSize, l.anchor,
             kBandText[b]);
      }
    }
    Text({ratioRight, ratioTop + 0.4 * em_ + Ascent(nameSize)}, ratio, nameSize,
         VESK_PLOT_ANCHOR_END, kInk, Weight::Bold);
    Text({ratioRight, ratioTop + 1.7 * em_ + Ascent(powerSize)}, total, powerSize,
         VESK_PLOT_ANCHOR_END);
  }

  // ---- Poincaré ----

  void PreparePoincare() {
    const auto& v = d_.poincare.intervals;
    double lo = v[0], hi = v[0];
    for (const double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
    const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::fabs(hi) * 0.05);
    poincareLo_ = lo - pad;
    poincareHi_ = hi + pad;
    poincareTicks_ = TicksFor(poincareLo_, poincareHi_, 4);
  }

  void DrawPoincare(const Box& box) {
    const auto& p = d_.poincare;
    const Scale x{poincareLo_, poincareHi_, box.left, box.right};
    const Scale y{poincareLo_, poincareHi_, box.bottom, box.top};
    DrawAxes(box, x, y, poincareTicks_, poincareTicks_, Titled("RRₙ", poincareTicks_.factor, unit_),
             Titled("RRₙ₊₁", poincareTicks_.factor, unit_));
    list_.Clip(box.left, box.top, box.Width(), box.Height());
    const Point diagonal[] = {{box.left, box.bottom}, {box.right, box.top}};
    list_.Polyline(diagonal, kIdentity, 1.0);
    const double perPixel = static_cast<double>(p.intervals.size()) / box.Width();
    const double radius = em_ * (perPixel < 0.5 ? 0.2 : perPixel < 3.0 ? 0.13 : 0.09);
    Thinner thin(box, radius);
    std::vector<Point> dots;
    for (std::size_t i = 0; i + 1 < p.intervals.size(); ++i) {
      const Point q{x(p.intervals[i]), y(p.intervals[i + 1])};
      if (thin.Keep(q)) dots.push_back(q);
    }
    list_.Marks(dots, VESK_PLOT_CIRCLE, radius, WithAlpha(kBeat, 160), 0.0);
    const bool ellipse = p.mean && p.sd1 && p.sd2;
    if (ellipse) {
      // Equal scales on both axes: the line of identity runs at 45 degrees.
      const double perUnit = box.Width() / (poincareHi_ - poincareLo_);
      const Point c{x(*p.mean), y(*p.mean)};
      const double a = *p.sd2 * perUnit, b = *p.sd1 * perUnit;
      const double h = 0.70710678118654752440;  // cos 45 degrees
      const double line = std::max(1.5, em_ / 9.0);
      list_.Ellipse(c, a, b, -45, kCurve, line);
      const Point sd2[] = {{c.x - a * h, c.y + a * h}, {c.x + a * h, c.y - a * h}};
      const Point sd1[] = {{c.x - b * h, c.y - b * h}, {c.x + b * h, c.y + b * h}};
      list_.Polyline(sd2, kSd2, line);
      list_.Polyline(sd1, kSd1, line);
    }
    list_.Unclip();
    if (ellipse) {
      const int ts = TickSize();
      Text({box.left + 0.5 * em_, box.top + 0.4 * em_ + Ascent(ts)},
           "SD1 " + PowerText(*p.sd1) + " " + unit_, ts, VESK_PLOT_ANCHOR_START, kSd1,
           Weight::Bold);
      Text({box.left + 0.5 * em_, box.top + 1.6 * em_ + Ascent(ts)},
           "SD2 " + PowerText(*p.sd2) + " " + unit_, ts, VESK_PLOT_ANCHOR_START, kSd2,
           Weight::Bold);
    }
  }

  const PictureData& d_;
  DisplayList list_;
  int width_, height_;
  double em_;
  std::string unit_;
  double titleRight_ = 0.0;
  double tachoLo_ = 0, tachoHi_ = 1;
  AxisTicks tachoY_, poincareTicks_;
  double specHeight_ = 1.0;
  std::size_t flagged_ = 0;  // intervals with a rule's flag
  std::size_t marked_ = 0;   // with a flag or a class
  std::vector<LegendEntry> legend_;
  std::vector<std::vector<LegendEntry>> legendRows_;
  bool legendBesideTitle_ = true;
  double legendWidth_ = 0.0;
  std::size_t counts_[kMarkKinds] = {};
  double fMax_ = 0.5, pMax_ = 1.0;
  double poincareLo_ = 0, poincareHi_ = 1;
};

bool AllFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

bool Increasing(std::span<const double> v) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!(v[i] >= v[i - 1])) return false;
  }
  return true;
}

}  // namespace

std::string_view PictureProblem(const PictureData& d) {
  if (d.beats.times.size() < 2 || d.beats.values.size() != d.beats.times.size())
    return "fewer than two beats, or not one interval per beat";
  if (!d.marks.empty() && d.marks.size() != d.beats.times.size())
    return "not one mark set per beat";
  if (d.resampled.values.empty() || !(d.rate > 0.0) || !std::isfinite(d.resampled.start) ||
      !std::isfinite(d.resampled.step))
    return "no resampled curve";
  if (d.corrected.values.size() != d.corrected.times.size())
    return "not one corrected interval per beat";
  if (d.spectrum.frequency.size() < 2 || d.spectrum.power.size() != d.spectrum.frequency.size())
    return "no spectrum";
  if (!AllFinite(d.beats.times) || !AllFinite(d.beats.values) || !AllFinite(d.resampled.values) ||
      !AllFinite(d.corrected.times) || !AllFinite(d.corrected.values) ||
      !AllFinite(d.spectrum.frequency) || !AllFinite(d.spectrum.power) ||
      !AllFinite(d.poincare.intervals))
    return "values that are not finite";
  if (!Increasing(d.beats.times) || !Increasing(d.corrected.times) ||
      !Increasing(d.spectrum.frequency) || !(d.spectrum.frequency[0] < 0.5))
    return "times or frequencies out of order";
  return "";
}

DisplayList LayOut(const PictureData& data, int width, int height) {
  return Layout(data, width, height).Take();
}

}  // namespace vesk::plot
