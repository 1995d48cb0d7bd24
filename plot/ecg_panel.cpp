// The ECG row. See ecg_panel.h.

#include "plot/ecg_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/marks.h"

namespace vesk::plot {
namespace {

constexpr Colour kTrace = Rgb(25, 25, 30);
// The share of a strip's height above the highest sample, for the beats'
// marks.
constexpr double kMarkRoom = 0.16;

// A time from the recording's start as a clock reads it: "0:00:00",
// "4:26:40.5" (tenths where there are).
std::string ClockText(double seconds) {
  const double tenths = std::floor(seconds * 10.0 + 1e-6);
  const auto whole = static_cast<long long>(tenths / 10.0);
  const int tenth = static_cast<int>(tenths - static_cast<double>(whole) * 10.0);
  const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string text = std::to_string(whole / 3600) + ":" + two(whole / 60 % 60) + ":" + two(whole % 60);
  if (tenth > 0) text += "." + std::to_string(tenth);
  return text;
}

}  // namespace

EcgPanel::EcgPanel(const PictureEcg& ecg) : ecg_(ecg) {
  double lo = ecg_.strips[0].samples.values[0], hi = lo;
  for (const PictureEcgStrip& s : ecg_.strips) {
    for (const double v : s.samples.values) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1e-3, std::fabs(hi) * 0.05);
  lo_ = lo - pad;
  hi_ = hi + pad;
  hi_ += (hi_ - lo_) * kMarkRoom / (1.0 - kMarkRoom);
  ticks_ = TicksFor(lo_, hi_, 4);
  const std::string channel = CleanText(ecg_.channel);
  title_ = Titled(channel.empty() ? "ECG" : "ECG " + channel, ticks_.factor, CleanText(ecg_.unit));
}

double EcgPanel::LabelsWidth(const Canvas& canvas) const { return canvas.LabelsWidth(ticks_); }

double EcgPanel::Above(const Canvas& canvas) {
  return 0.45 * canvas.em() + Ascent(canvas.TickSize()) + Descent(canvas.TickSize());
}

double EcgPanel::Below(const Canvas& canvas) {
  return 0.45 * canvas.em() + Ascent(canvas.TickSize()) + Descent(canvas.TickSize());
}

void EcgPanel::Draw(Canvas& canvas, const Box& box) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const int ts = canvas.TickSize();
  const std::size_t n = ecg_.strips.size();
  const double gap = 1.2 * em;
  const double width = (box.Width() - gap * static_cast<double>(n - 1)) / static_cast<double>(n);
  const Scale y{lo_, hi_, box.bottom, box.top};
  // The amplitude axis, left of the first strip.
  double widest = 0.0;
  for (std::size_t k = 0; k < ticks_.values.size(); ++k) {
    widest = std::max(widest, canvas.Text({box.left - 0.5 * em, y(ticks_.values[k]) + 0.36 * ts},
                                          ticks_.labels[k], ts, VESK_PLOT_ANCHOR_END));
  }
  const int as = canvas.AxisSize();
  list.Text({box.left - 1.0 * em - widest - Descent(as), box.CentreY()}, title_, as,
            VESK_PLOT_ANCHOR_MIDDLE, Weight::Regular, kInk, true);
  for (std::size_t k = 0; k < n; ++k) {
    const PictureEcgStrip& s = ecg_.strips[k];
    const double left = box.left + static_cast<double>(k) * (width + gap);
    const Box b{left, box.top, left + width, box.bottom};
    // Time from the strip's start; the start itself is in its name.
    const double t0 = s.samples.start;
    const double span = s.samples.step * static_cast<double>(s.samples.values.size() - 1);
    const Scale xr{0.0, span, b.left, b.right};
    const auto x = [&](double t) { return xr(t - t0); };
    const AxisTicks xt = canvas.XTicks(0.0, span, 6, b.Width());
    // ---- Grid, frame, ticks and labels.
    std::vector<Point> grid, ticks;
    for (const double t : xt.values) {
      grid.push_back({xr(t), b.top});
      grid.push_back({xr(t), b.bottom});
      ticks.push_back({xr(t), b.bottom});
      ticks.push_back({xr(t), b.bottom + 0.35 * em});
    }
    for (const double v : ticks_.values) {
      grid.push_back({b.left, y(v)});
      grid.push_back({b.right, y(v)});
      if (k == 0) {
        ticks.push_back({b.left - 0.35 * em, y(v)});
        ticks.push_back({b.left, y(v)});
      }
    }
    list.Lines(grid, kGrid, 1.0);
    list.Frame(b.left, b.top, b.Width(), b.Height(), kInk, 1.2);
    list.Lines(ticks, kInk, 1.2);
    // The time labels, the last with its unit.
    for (std::size_t j = 0; j < xt.values.size(); ++j) {
      const bool last = j + 1 == xt.values.size();
      canvas.Text({xr(xt.values[j]), b.bottom + 0.45 * em + Ascent(ts)},
                  xt.labels[j] + (last ? (xt.factor.empty() ? " s" : " ×" + xt.factor + " s") : ""),
                  ts, VESK_PLOT_ANCHOR_MIDDLE);
    }
    canvas.Text({b.left, b.top - 0.45 * em - Descent(ts)},
                CleanText(s.label) + ", from " + ClockText(t0), ts, VESK_PLOT_ANCHOR_START, kInk,
                Weight::Bold);
    // ---- The trace and the beats.
    list.Clip(b.left, b.top, b.Width(), b.Height());
    const std::span<const double> v = s.samples.values;
    list.Polyline(ColumnCurve(v.size(),
                              [&](std::size_t j) {
                                return Point{x(t0 + s.samples.step * static_cast<double>(j)),
                                             y(v[j])};
                              }),
                  kTrace, std::max(1.0, em / 14.0));
    const double size = 0.36 * em;
    std::vector<Point> plain;
    std::vector<std::vector<Point>> styled(std::size(kMarkStyles));
    for (std::size_t j = 0; j < s.beats.size(); ++j) {
      if (s.beats[j] < t0 || s.beats[j] > t0 + span) continue;
      const Point p{x(s.beats[j]), b.top + 1.3 * size};
      const int kind = s.marks.empty() ? -1 : DrawnAs(s.marks[j]);
      (kind < 0 ? plain : styled[static_cast<std::size_t>(kind)]).push_back(p);
    }
    list.Marks(plain, VESK_PLOT_TRIANGLE_DOWN, size, kBeat, 0.0);
    for (std::size_t m = 0; m < styled.size(); ++m) {
      list.Marks(styled[m], kMarkStyles[m].shape, 1.2 * size, kMarkStyles[m].colour,
                 std::max(1.5, em / 8.0));
    }
    list.Unclip();
  }
}

}  // namespace vesk::plot
