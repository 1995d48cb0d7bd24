// The layout of the picture, computed once for every renderer: from the
// PictureData and a size in pixels to the display list.
//
//   title      the input's name, the beats, their span and the rate, how
//              many are flagged; the legend beside it, or inside the
//              tachogram when the two would meet (legend.h)
//   tachogram  above (tachogram_panel.h), with the intervals' histogram
//              beside it on its scale (histogram_panel.h)
//   ECG        for an ECG input, its strips in a row under the tachogram
//              (ecg_panel.h)
//   spectrum   below at the left (spectrum_panel.h)
//   Poincaré   below, square, right of the spectrum (poincare_panel.h)
//   block      the recording and its HRV figures, at the right from the
//              top to the bottom (report_block.h)
//
// Each panel draws on a shared canvas (canvas.h): its text sizes follow the
// picture's size, and the panels on the left share one left edge, wide
// enough for the longest of their tick labels. Numbers are written as
// axis_text.h writes them, and marks and curves are thinned as marks.h
// describes, so that the cost is bounded by the pixels, not by the beats.
//
// Every number written on the picture and every position is computed with
// exactly rounded operations only (no library mathematics), so that the
// display list, and the SVG text made from it, are the same on every
// platform.

#ifndef VESK_PLOT_LAYOUT_H_
#define VESK_PLOT_LAYOUT_H_

#include "plot/display_list.h"
#include "plot/picture.h"

namespace vesk::plot {

// Lays out `data`, which must pass PictureProblem, at width x height
// pixels (at least 640 x 360).
DisplayList LayOut(const PictureData& data, int width, int height);

}  // namespace vesk::plot

#endif  // VESK_PLOT_LAYOUT_H_
