// The Poincaré panel: each interval against the next, square and at equal
// scales, with the line of identity, and the ellipse of SD1 (across that
// line) and SD2 (along it) about the mean, with its axes and their values,
// when they are given.

#ifndef VESK_PLOT_POINCARE_PANEL_H_
#define VESK_PLOT_POINCARE_PANEL_H_

#include <string>

#include "plot/axis_text.h"
#include "plot/canvas.h"
#include "plot/picture.h"

namespace vesk::plot {

class PoincarePanel {
 public:
  // At least two intervals, in `unit` (clean text).
  PoincarePanel(const PicturePoincare& poincare, std::string unit);

  // What the panel needs left of its box: its labels and its axis title.
  double LeftMargin(const Canvas& canvas) const {
    return canvas.LeftMargin(canvas.LabelsWidth(ticks_));
  }

  // `box` square.
  void Draw(Canvas& canvas, const Box& box) const;

 private:
  const PicturePoincare& p_;
  std::string unit_;
  double lo_ = 0, hi_ = 1;  // both axes
  AxisTicks ticks_;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_POINCARE_PANEL_H_
