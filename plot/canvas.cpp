// The panels' canvas. See canvas.h.

#include "plot/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::plot {

Canvas::Canvas(int width, int height)
    : list_(width, height),
      width_(width),
      height_(height),
      em_(std::max(11.0, std::min(height / 900.0, width / 1200.0) * 17.0)) {
  list_.Rect(0, 0, width_, height_, kWhite);
}

int Canvas::Size(double scale) const {
  return std::max(6, static_cast<int>(std::lround(em_ * scale)));
}

double Canvas::Text(Point at, std::string_view text, int size, int anchor, Colour colour,
                    Weight weight) {
  return list_.Text(at, text, size, anchor, weight, colour);
}

double Canvas::LabelsWidth(const AxisTicks& ticks) const {
  double w = 0.0;
  for (const std::string& label : ticks.labels) w = std::max(w, TextWidth(label, TickSize()));
  return w;
}

AxisTicks Canvas::XTicks(double lo, double hi, int count, double pixels) const {
  AxisTicks ticks = TicksFor(lo, hi, count);
  for (; count > 2; --count) {
    ticks = TicksFor(lo, hi, count);
    if (ticks.values.size() < 2) break;
    const double apart = (ticks.values[1] - ticks.values[0]) / (hi - lo) * pixels;
    if (apart >= LabelsWidth(ticks) + 0.6 * em_) break;
  }
  return ticks;
}

double Canvas::LeftMargin(double labels) const {
  return 0.4 * em_ + Ascent(AxisSize()) + Descent(AxisSize()) + 1.0 * em_ + labels;
}

void Canvas::DrawAxes(const Box& box, const Scale& x, const Scale& y, const AxisTicks& xt,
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
  Text({box.CentreX(), box.bottom + 1.75 * em_ + Ascent(as)}, xTitle, as, VESK_PLOT_ANCHOR_MIDDLE);
  // Upwards: the glyphs stand left of the baseline.
  const double baseline = box.left - 1.0 * em_ - widest - Descent(as);
  list_.Text({baseline, box.CentreY()}, yTitle, as, VESK_PLOT_ANCHOR_MIDDLE, Weight::Regular, kInk,
             true);
}

}  // namespace vesk::plot
