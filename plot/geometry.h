// The layout's rectangles and its maps from values onto pixels, in pixels
// with y growing downwards (display_list.h).

#ifndef VESK_PLOT_GEOMETRY_H_
#define VESK_PLOT_GEOMETRY_H_

namespace vesk::plot {

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
};

// A linear map from values onto pixels: lo to `from`, hi to `to` (hi >
// lo; `to` below `from` for a y axis, whose values grow upwards).
struct Scale {
  double lo = 0, hi = 1;    // values
  double from = 0, to = 1;  // pixels
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_GEOMETRY_H_
