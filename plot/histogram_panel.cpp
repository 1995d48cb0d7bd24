// The intervals' histogram. See histogram_panel.h.

#include "plot/histogram_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::plot {
namespace {

constexpr Colour kBars = Rgb(110, 135, 175);

}  // namespace

Histogram HistogramOf(std::span<const double> values, double bin, double lo, double hi,
                      std::size_t most) {
  Histogram h;
  // Bin k holds [k bin, (k + 1) bin): the values' bins run from
  // floor(lo / bin) to floor(hi / bin). None where they could not be
  // counted in integers.
  const double kLo = std::floor(lo / bin), kHi = std::floor(hi / bin);
  if (!(std::fabs(kLo) < 1e15 && std::fabs(kHi) < 1e15 && kLo <= kHi)) return h;
  double merge = 1.0;
  while ((kHi - kLo + 1.0) / merge > static_cast<double>(std::max<std::size_t>(most, 1)))
    merge *= 2.0;
  h.width = merge * bin;
  h.first = static_cast<long long>(std::floor(kLo / merge));
  const auto last = static_cast<long long>(std::floor(kHi / merge));
  h.counts.assign(static_cast<std::size_t>(last - h.first + 1), 0);
  for (const double v : values) {
    // The bin of v, merged: floor(floor(v / bin) / merge).
    const auto j = static_cast<long long>(std::floor(std::floor(v / bin) / merge)) - h.first;
    if (j >= 0 && j < static_cast<long long>(h.counts.size()))
      ++h.counts[static_cast<std::size_t>(j)];
  }
  return h;
}

void HistogramPanel::Draw(Canvas& canvas, const Box& box, const Scale& y,
                          const AxisTicks& yt) const {
  DisplayList& list = canvas.list();
  // No bar thinner than a pixel.
  const Histogram h = HistogramOf(intervals_, bin_, y.lo, y.hi,
                                  static_cast<std::size_t>(std::max(1.0, box.Height())));
  if (h.counts.empty()) return;
  std::size_t most = 1;
  for (const std::size_t c : h.counts) most = std::max(most, c);
  const AxisTicks xt = TicksFor(0.0, static_cast<double>(most) * 1.08, 2);
  const Scale x{0.0, static_cast<double>(most) * 1.08, box.left, box.right};
  // The tachogram's grid, without its labels, which stand beside it.
  AxisTicks grid = yt;
  for (std::string& label : grid.labels) label.clear();
  canvas.DrawAxes(box, x, y, xt, grid, xt.factor.empty() ? "Beats" : "Beats (" + xt.factor + ")",
                  "");
  // The bars as one outline of steps, so that neighbours meet without a
  // seam.
  std::vector<Point> outline;
  const auto edge = [&](std::size_t j) {
    return y(static_cast<double>(h.first + static_cast<long long>(j)) * h.width);
  };
  outline.push_back({box.left, edge(0)});
  for (std::size_t j = 0; j < h.counts.size(); ++j) {
    const double right = x(static_cast<double>(h.counts[j]));
    outline.push_back({right, edge(j)});
    outline.push_back({right, edge(j + 1)});
  }
  outline.push_back({box.left, edge(h.counts.size())});
  list.Clip(box.left, box.top, box.Width(), box.Height());
  list.Polygon(outline, kBars);
  list.Unclip();
}

}  // namespace vesk::plot
