// The ECG row: the strips of an ECG input's channel side by side (the
// first seconds, and the stretch around the most flagged beats), on one
// amplitude scale whose labels and title stand left of the first; each
// strip with its name above it, its time axis in seconds from the
// recording's start below it, the channel drawn as a line (at most four
// points a pixel column, marks.h), and each beat as a small triangle at the
// top edge: black, or in the style of its mark (marks.h) where the interval
// it ends is flagged.

#ifndef VESK_PLOT_ECG_PANEL_H_
#define VESK_PLOT_ECG_PANEL_H_

#include <string>

#include "plot/axis_text.h"
#include "plot/canvas.h"
#include "plot/picture.h"

namespace vesk::plot {

class EcgPanel {
 public:
  // `ecg` with at least one strip, as PictureProblem accepts it.
  explicit EcgPanel(const PictureEcg& ecg);

  // The widest amplitude label.
  double LabelsWidth(const Canvas& canvas) const;

  // What the row needs above its strips (their names) and below them (the
  // time labels), in pixels.
  static double Above(const Canvas& canvas);
  static double Below(const Canvas& canvas);

  // Draws the strips in `box`, their names above it and their time labels
  // below it.
  void Draw(Canvas& canvas, const Box& box) const;

 private:
  const PictureEcg& ecg_;
  std::string title_;
  double lo_ = 0, hi_ = 1;  // the amplitude axis, with room for the beats' marks
  AxisTicks ticks_;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_ECG_PANEL_H_
