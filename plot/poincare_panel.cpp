// The Poincaré panel. See poincare_panel.h.

#include "plot/poincare_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plot/marks.h"

namespace vesk::plot {
namespace {

constexpr Colour kIdentity = Rgb(170, 170, 180);
constexpr Colour kSd1 = Rgb(200, 90, 0);
constexpr Colour kSd2 = Rgb(30, 140, 70);

}  // namespace

PoincarePanel::PoincarePanel(const PicturePoincare& poincare, std::string unit)
    : p_(poincare), unit_(std::move(unit)) {
  const auto& v = p_.intervals;
  double lo = v[0], hi = v[0];
  for (const double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
  const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::fabs(hi) * 0.05);
  lo_ = lo - pad;
  hi_ = hi + pad;
  ticks_ = TicksFor(lo_, hi_, 4);
}

void PoincarePanel::Draw(Canvas& canvas, const Box& box) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const Scale x{lo_, hi_, box.left, box.right};
  const Scale y{lo_, hi_, box.bottom, box.top};
  canvas.DrawAxes(box, x, y, ticks_, ticks_, Titled("RRₙ", ticks_.factor, unit_),
                  Titled("RRₙ₊₁", ticks_.factor, unit_));
  list.Clip(box.left, box.top, box.Width(), box.Height());
  const Point diagonal[] = {{box.left, box.bottom}, {box.right, box.top}};
  list.Polyline(diagonal, kIdentity, 1.0);
  // Dots shrink as points crowd the width.
  const double perPixel = static_cast<double>(p_.intervals.size()) / box.Width();
  const double radius = em * (perPixel < 0.5 ? 0.2 : perPixel < 3.0 ? 0.13 : 0.09);
  Thinner thin(box, radius);
  std::vector<Point> dots;
  for (std::size_t i = 0; i + 1 < p_.intervals.size(); ++i) {
    const Point q{x(p_.intervals[i]), y(p_.intervals[i + 1])};
    if (thin.Keep(q)) dots.push_back(q);
  }
  list.Marks(dots, VESK_PLOT_CIRCLE, radius, WithAlpha(kBeat, 160), 0.0);
  const bool ellipse = p_.mean && p_.sd1 && p_.sd2;
  if (ellipse) {
    // Equal scales on both axes: the line of identity runs at 45 degrees.
    const double perUnit = box.Width() / (hi_ - lo_);
    const Point c{x(*p_.mean), y(*p_.mean)};
    const double a = *p_.sd2 * perUnit, b = *p_.sd1 * perUnit;
    const double h = 0.70710678118654752440;  // cos 45 degrees
    const double line = std::max(1.5, em / 9.0);
    list.Ellipse(c, a, b, -45, kCurve, line);
    const Point sd2[] = {{c.x - a * h, c.y + a * h}, {c.x + a * h, c.y - a * h}};
    const Point sd1[] = {{c.x - b * h, c.y - b * h}, {c.x + b * h, c.y + b * h}};
    list.Polyline(sd2, kSd2, line);
    list.Polyline(sd1, kSd1, line);
  }
  list.Unclip();
  if (ellipse) {
    // On a light ground over the dots.
    const int ts = canvas.TickSize();
    const std::string sd1 = "SD1 " + PowerText(*p_.sd1) + " " + unit_;
    const std::string sd2 = "SD2 " + PowerText(*p_.sd2) + " " + unit_;
    const double w = std::max(TextWidth(sd1, ts, Weight::Bold), TextWidth(sd2, ts, Weight::Bold));
    list.Rect(box.left + 0.25 * em, box.top + 0.25 * em, w + 0.5 * em, 2.45 * em,
              WithAlpha(kWhite, 220));
    canvas.Text({box.left + 0.5 * em, box.top + 0.4 * em + Ascent(ts)}, sd1, ts,
                VESK_PLOT_ANCHOR_START, kSd1, Weight::Bold);
    canvas.Text({box.left + 0.5 * em, box.top + 1.6 * em + Ascent(ts)}, sd2, ts,
                VESK_PLOT_ANCHOR_START, kSd2, Weight::Bold);
  }
}

}  // namespace vesk::plot
