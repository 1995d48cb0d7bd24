// The tachogram panel: the intervals as dots at their beats, the corrected
// curve (--correct), the resampled curve over them, a red ring for each
// flagged beat and a mark of its own for each beat class, on a time axis
// in seconds, minutes or hours; its legend (legend.h) beside the title or
// inside the panel.

#ifndef VESK_PLOT_TACHOGRAM_PANEL_H_
#define VESK_PLOT_TACHOGRAM_PANEL_H_

#include <string>

#include "plot/axis_text.h"
#include "plot/canvas.h"
#include "plot/marks.h"
#include "plot/picture.h"

namespace vesk::plot {

class TachogramPanel {
 public:
  // `data` as PictureProblem accepts it.
  explicit TachogramPanel(const PictureData& data);

  const MarkCounts& counts() const { return counts_; }

  // The widest label the interval axis may have, whatever room the legend
  // takes in the panel.
  double LabelsWidth(const Canvas& canvas) const;

  // Draws the panel in `box` and its legend, under a title that ends at
  // `titleRight`.
  void Draw(Canvas& canvas, const Box& box, double titleRight) const;

 private:
  const PictureData& d_;
  std::string unit_;
  MarkCounts counts_;
  double lo_ = 0, hi_ = 1;  // the interval axis without the legend's room
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_TACHOGRAM_PANEL_H_
