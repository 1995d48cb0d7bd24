// The tachogram panel. See tachogram_panel.h.

#include "plot/tachogram_panel.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "plot/legend.h"

namespace vesk::plot {

TachogramPanel::TachogramPanel(const PictureData& data)
    : d_(data), unit_(CleanText(data.unit)), counts_(CountMarks(data.marks)) {
  const auto& b = d_.beats;
  double lo = b.values[0], hi = b.values[0];
  const auto extend = [&](std::span<const double> v) {
    for (const double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
  };
  extend(b.values);
  extend(d_.resampled.values);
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

void TachogramPanel::Draw(Canvas& canvas, const Box& box, double titleRight) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const auto& b = d_.beats;
  const double t1 = b.times.back();
  const TimeUnit tu = TimeUnitFor(t1);
  const Scale x{0.0, std::max(t1, 1e-9) / tu.seconds, box.left, box.right};
  Legend legend(d_, counts_);
  legend.Place(canvas, box, titleRight);
  // Room for the legend's rows inside the panel, above the highest beat.
  const double reserved = std::min(0.5, legend.Height(canvas) / box.Height());
  const double top = hi_ + (hi_ - lo_) * reserved / (1.0 - reserved);
  const Scale y{lo_, top, box.bottom, box.top};
  const AxisTicks yt = TicksFor(lo_, top, 6);
  const AxisTicks xt = TicksFor(x.lo, x.hi, 12);
  canvas.DrawAxes(box, x, y, xt, yt, Titled("Time", xt.factor, tu.name),
                  Titled("R-R interval", yt.factor, unit_));

  list.Clip(box.left, box.top, box.Width(), box.Height());
  const auto at = [&](std::span<const double> times, std::span<const double> values,
                      std::size_t i) {
    return Point{x(times[i] / tu.seconds), y(values[i])};
  };
  // Dots shrink as beats crowd the width.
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
  const double line = std::max(1.0, em / 12.0);
  if (!d_.corrected.times.empty()) {
    const auto& c = d_.corrected;
    list.Polyline(
        ColumnCurve(c.times.size(), [&](std::size_t i) { return at(c.times, c.values, i); }),
        kCorrected, std::max(1.5, em / 9.0));
  }
  // The curve over the dots, so that it stays visible where beats crowd.
  const EvenValues& r = d_.resampled;
  list.Polyline(ColumnCurve(r.values.size(),
                            [&](std::size_t j) {
                              const double t = r.start + static_cast<double>(j) * r.step;
                              return Point{x(t / tu.seconds), y(r.values[j])};
                            }),
                kCurve, line);
  // Rings: the flags' red circles, then each class's mark.
  const double ringLine = std::max(1.5, em / 8.0);
  const auto rings = [&](std::uint16_t which, VeskPlotShape shape, double size, Colour colour) {
    Thinner thin(box, size / 2.0);
    std::vector<Point> centres;
    for (std::size_t i = 0; i < d_.marks.size(); ++i) {
      if ((d_.marks[i] & which) == 0) continue;
      const Point p = at(b.times, b.values, i);
      if (thin.Keep(p)) centres.push_back(p);
    }
    list.Marks(centres, shape, size, colour, ringLine);
  };
  if (counts_.flagged > 0) rings(kFlagMarks, VESK_PLOT_CIRCLE, 0.45 * em, kFlag);
  for (const ClassStyle& c : kClasses) {
    if (counts_.Of(c.mark) > 0) rings(c.mark, c.shape, 0.62 * em, c.colour);
  }
  list.Unclip();
  legend.Draw(canvas, box);
}

}  // namespace vesk::plot
