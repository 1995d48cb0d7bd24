// The tachogram panel: the intervals as dots at their beats, the resampled
// curve through them, the corrected curve over it (--correct), and one mark
// for each marked beat (a red ring for the rules' flags, a mark of its own
// for each beat class; marks.h), on a time axis in seconds, minutes or
// hours; its legend (legend.h) beside the title or inside the panel.
//
// The interval axis spans the intervals as read and the corrected ones, not
// the resampled curve: where the spline overshoots between artefacts it
// would flatten the series into a line. Where the curve leaves the scale a
// triangle at the panel's edge says so.

#ifndef VESK_PLOT_TACHOGRAM_PANEL_H_
#define VESK_PLOT_TACHOGRAM_PANEL_H_

#include <string>

#include "plot/axis_text.h"
#include "plot/canvas.h"
#include "plot/marks.h"
#include "plot/picture.h"

namespace vesk::plot {

// The interval axis as drawn, for what stands beside it on that scale.
struct TachogramScale {
  Scale y;
  AxisTicks ticks;
};

class TachogramPanel {
 public:
  // `data` as PictureProblem accepts it.
  explicit TachogramPanel(const PictureData& data);

  const MarkCounts& counts() const { return counts_; }

  // The widest label the interval axis may have, whatever room the legend
  // takes in the panel.
  double LabelsWidth(const Canvas& canvas) const;

  // Draws the panel in `box` and its legend, under a title line from its
  // text's end at `titleRight` to `lineRight`. Returns the interval axis.
  TachogramScale Draw(Canvas& canvas, const Box& box, double titleRight, double lineRight) const;

 private:
  const PictureData& d_;
  std::string unit_;
  MarkCounts counts_;
  double lo_ = 0, hi_ = 1;  // the interval axis without the legend's room
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_TACHOGRAM_PANEL_H_
