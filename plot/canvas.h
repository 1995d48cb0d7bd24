// What every panel of the picture draws on: the display list, the text
// size that scales with the picture (the em), the colours they share, and
// a panel's frame with its grid, ticks, labels and axis titles.

#ifndef VESK_PLOT_CANVAS_H_
#define VESK_PLOT_CANVAS_H_

#include <string>
#include <string_view>
#include <utility>

#include "plot/axis_text.h"
#include "plot/display_list.h"
#include "plot/geometry.h"
#include "plot/text_metrics.h"

namespace vesk::plot {

inline constexpr Colour kWhite = Rgb(255, 255, 255);
inline constexpr Colour kInk = Rgb(40, 40, 45);
inline constexpr Colour kGrid = Rgb(225, 225, 230);
inline constexpr Colour kCurve = Rgb(30, 90, 170);
inline constexpr Colour kBeat = Rgb(20, 20, 20);

constexpr Colour WithAlpha(Colour c, unsigned alpha) {
  return (c & 0xFFFFFFu) | (Colour{alpha} << 24);
}

class Canvas {
 public:
  // A white picture of width x height pixels (at least 640 x 360).
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The picture's unit of length: 17 pixels at 1600 x 900, never below 11.
  double em() const { return em_; }
  DisplayList& list() { return list_; }
  DisplayList Take() && { return std::move(list_); }

  // Text sizes in whole pixels: `scale` ems, at least 6.
  int Size(double scale) const;
  int TickSize() const { return Size(0.85); }
  int AxisSize() const { return Size(1.0); }

  // Clean text at its anchor on the baseline; returns its width.
  double Text(Point at, std::string_view text, int size, int anchor, Colour colour = kInk,
              Weight weight = Weight::Regular);

  // The widest of an axis' tick labels.
  double LabelsWidth(const AxisTicks& ticks) const;
  // The ticks of a horizontal axis over [lo, hi], `pixels` long: about
  // `count` of them, fewer where their labels would meet.
  AxisTicks XTicks(double lo, double hi, int count, double pixels) const;
  // From a panel's left edge to what is left of it: tick labels `labels`
  // wide, and the axis title turned upwards beside them.
  double LeftMargin(double labels) const;

  // Frame, grid, ticks, labels and titles of a panel: the x title centred
  // under it, the y title turned upwards, centred on it, left of its labels.
  void DrawAxes(const Box& box, const Scale& x, const Scale& y, const AxisTicks& xt,
                const AxisTicks& yt, const std::string& xTitle, const std::string& yTitle);

 private:
  DisplayList list_;
  int width_, height_;
  double em_;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_CANVAS_H_
