// The layout of the picture, computed once for every renderer: from the
// PictureData and a size in pixels to the display list.
//
//   title      the input's name, the beats, their span and the rate, how
//              many are flagged; the legend beside it, or inside the
//              tachogram when the two would meet
//   tachogram  the intervals as dots at their beats, the corrected curve
//              (--correct), the resampled curve over them, a red ring for
//              each flagged beat and a mark of its own for each beat class
//   spectrum   the density of the method used with the VLF, LF and HF bands
//              shaded up to their exact edges, each band's power (and LF and
//              HF in normalised units) above it, LF/HF and the total; the
//              method and the detrend named under the frequency axis
//   Poincaré   each interval against the next, square and at equal scales,
//              with the SD1/SD2 ellipse and its axes when they are given
//
// Its cost is bounded by the pixels, not by the beats: of the marks of one
// kind (dots, rings of one class) that fall within a fraction of their size
// of one already drawn only the first is kept, and a curve keeps at most
// four points a pixel column (its first, lowest, highest and last).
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
