// The tachogram panel. See tachogram_panel.h.

#include "plot/tachogram_panel.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "plot/legend.h"

namespace vesk::plot {
namespace {

// Whether any of `values` lies outside [lo, hi].
bool Beyond(std::span<const double> values, double lo, double hi) {
  return std::any_of(values.begin(), values.end(), [&](double v) { return v < lo || v > hi; });
}

}  // namespace

TachogramPanel::TachogramPanel(const PictureData& data)
    : d_(data), unit_(CleanText(data.unit)), counts_(CountMarks(data.marks)) {
  double lo = d_.beats.values[0], hi = lo;
  const auto extend = [&](std::span<const double> v) {
    for (const double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
  };
  extend(d_.beats.values);
  extend(d_.corrected.values);
  const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::fabs(hi) * 0.05);
  lo_ = lo - pad;
  hi_ = hi + pad;
}

double TachogramPanel::LabelsWidth(const Canvas& canvas) const {
  // The legend takes at most half the panel's height.
  return std::max(canvas.LabelsWidth(TicksFor(lo_, hi_, 6)),
                  canvas.LabelsWidth(TicksFor(lo_, 2.0 * hi_ - lo_, 6)));
}

TachogramScale TachogramPanel::Draw(Canvas& canvas, const Box& box, double titleRight,
                                    double lineRight) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const auto& b = d_.beats;
  const EvenValues& r = d_.resampled;
  const double t1 = b.times.back();
  const TimeUnit tu = TimeUnitFor(t1);
  const Scale x{0.0, std::max(t1, 1e-9) / tu.seconds, box.left, box.right};
  // The legend names the marks of a curve beyond the scale when the curve
  // leaves the data's range; its room inside the panel only raises the top.
  Legend legend(d_, counts_, Beyond(r.values, lo_, hi_));
  legend.Place(canvas, box, titleRight, lineRight);
  const double reserved = std::min(0.5, legend.Height(canvas) / box.Height());
  const double top = hi_ + (hi_ - lo_) * reserved / (1.0 - reserved);
  const Scale y{lo_, top, box.bottom, box.top};
  const AxisTicks yt = TicksFor(lo_, top, 6);
  const AxisTicks xt = canvas.XTicks(x.lo, x.hi, 12, box.Width());
  canvas.DrawAxes(box, x, y, xt, yt, Titled("Time", xt.factor, tu.name),
                  Titled("R-R interval", yt.factor, unit_));

  list.Clip(box.left, box.top, box.Width(), box.Height());
  const auto at = [&](std::span<const double> times, std::span<const double> values,
                      std::size_t i) {
    return Point{x(times[i] / tu.seconds), y(values[i])};
  };
  // ---- The dots, shrinking as beats crowd the width.
  const double perPixel = static_cast<double>(b.times.size()) / box.Width();
  const double radius = em * (perPixel < 0.5 ? 0.22 : perPixel < 3.0 ? 0.14 : 0.09);
  {
    Thinner thin(box, radius);
    std::vector<Point> dots;
    for (std::size_t i = 0; i < b.times.size(); ++i) {
      const Point p = at(b.times, b.values, i);
      if (thin.Keep(p)) dots.push_back(p);
    }
    list.Marks(dots, VESK_PLOT_CIRCLE, radius, kBeat, 0.0);
  }
  // ---- The curves over the dots, so that they stay visible where beats
  // crowd; the corrected one over the resampled one, which runs through
  // its values.
  const auto sampleAt = [&](std::size_t j) {
    const double t = r.start + static_cast<double>(j) * r.step;
    return Point{x(t / tu.seconds), y(r.values[j])};
  };
  // Where the two run together, the resampled one shows on both sides of
  // the corrected one, which is thinner.
  const bool corrected = !d_.corrected.times.empty();
  list.Polyline(ColumnCurve(r.values.size(), sampleAt), kCurve,
                corrected ? std::max(2.6, em / 6.0) : std::max(1.0, em / 12.0));
  if (corrected) {
    const auto& c = d_.corrected;
    list.Polyline(
        ColumnCurve(c.times.size(), [&](std::size_t i) { return at(c.times, c.values, i); }),
        kCorrected, std::max(1.1, em / 14.0));
  }
  // ---- Where the resampled curve leaves the scale: a triangle at the
  // edge it leaves by, one for each stretch of an em.
  {
    const double size = kBeyondSize * em;
    std::vector<Point> above, below;
    double lastAbove = -1e300, lastBelow = -1e300;
    for (std::size_t j = 0; j < r.values.size(); ++j) {
      const double v = r.values[j];
      if (!(v > top || v < lo_)) continue;
      const double px = sampleAt(j).x;
      double& last = v > top ? lastAbove : lastBelow;
      if (px - last < em) continue;
      last = px;
      (v > top ? above : below)
          .push_back({px, v > top ? box.top + 1.2 * size : box.bottom - 1.2 * size});
    }
    list.Marks(above, VESK_PLOT_TRIANGLE_UP, size, kCurve, 0.0);
    list.Marks(below, VESK_PLOT_TRIANGLE_DOWN, size, kCurve, 0.0);
  }
  // ---- One mark a marked beat: the rules' red rings, then each class's.
  {
    const double ringLine = std::max(1.5, em / 8.0);
    const double ring = 0.45 * em, classMark = 0.62 * em;
    std::vector<Thinner> thin;
    for (int k = 0; k <= kClassStyles; ++k)
      thin.emplace_back(box, (k < kClassStyles ? classMark : ring) / 2.0);
    std::vector<std::vector<Point>> centres(kClassStyles + 1);
    for (std::size_t i = 0; i < d_.marks.size(); ++i) {
      const int kind = DrawnAs(d_.marks[i]);
      if (kind < 0) continue;
      const int k = std::min(kind, kClassStyles);  // the rules share one ring
      const Point p = at(b.times, b.values, i);
      if (thin[k].Keep(p)) centres[k].push_back(p);
    }
    list.Marks(centres[kClassStyles], VESK_PLOT_CIRCLE, ring, kFlag, ringLine);
    for (int k = 0; k < kClassStyles; ++k) {
      list.Marks(centres[k], kMarkStyles[k].shape, classMark, kMarkStyles[k].colour, ringLine);
    }
  }
  list.Unclip();
  legend.Draw(canvas, box);
  return {y, yt};
}

}  // namespace vesk::plot
