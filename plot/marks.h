// The beats' marks, how they are counted and drawn, and what keeps the
// picture's cost bounded by its pixels rather than by the beats: marks
// that the eye could not tell apart are drawn once, and a curve keeps at
// most four points a pixel column.

#ifndef VESK_PLOT_MARKS_H_
#define VESK_PLOT_MARKS_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plot/display_list.h"
#include "plot/geometry.h"
#include "plot/picture.h"

namespace vesk::plot {

// The rules' flags, alike: a red ring.
inline constexpr Colour kFlag = Rgb(210, 40, 40);

// The beat classes' marks: a shape and a colour each, so that they differ
// in print and to eyes that tell few colours apart.
struct ClassStyle {
  std::uint16_t mark;
  const char* name;
  VeskPlotShape shape;
  Colour colour;
};
inline constexpr ClassStyle kClasses[] = {
    {kMarkEctopic, "ectopic", VESK_PLOT_DIAMOND, Rgb(190, 0, 150)},
    {kMarkLong, "long", VESK_PLOT_TRIANGLE_UP, Rgb(225, 120, 0)},
    {kMarkShort, "short", VESK_PLOT_TRIANGLE_DOWN, Rgb(0, 140, 160)},
    {kMarkMissed, "missed", VESK_PLOT_SQUARE, Rgb(120, 70, 20)},
    {kMarkExtra, "extra", VESK_PLOT_CROSS, Rgb(100, 60, 200)},
};

// How many beats carry each mark.
struct MarkCounts {
  std::size_t flagged = 0;  // with a rule's flag
  std::size_t marked = 0;   // with a flag or a class, as the command counts them
  std::size_t byKind[kMarkKinds] = {};

  // The beats with the one Mark bit `mark`.
  std::size_t Of(std::uint16_t mark) const;
};
MarkCounts CountMarks(std::span<const std::uint16_t> marks);

// Keeps one mark per cell of a grid over a box: a mark whose centre falls
// in a cell already taken would be drawn within `cell` pixels of one
// there, which the picture cannot tell apart. Marks more than a cell
// outside the box are not kept (the panel's clip would hide them).
class Thinner {
 public:
  Thinner(const Box& box, double cell);

  // Whether a mark at `p` is to be drawn (and its cell taken).
  bool Keep(Point p);

 private:
  Box box_;
  double cell_;
  std::size_t columns_, rows_;
  std::vector<bool> taken_;
};

// The points at(0) .. at(n - 1) of a curve whose x never decreases, at most
// four a pixel column: each column's first, lowest, highest and last point
// in the order they come along the curve, which draw the same line.
template <typename PointAt>
std::vector<Point> ColumnCurve(std::size_t n, const PointAt& at) {
  std::vector<Point> out;
  for (std::size_t j = 0; j < n;) {
    const Point first = at(j);
    const double column = std::floor(first.x);
    Point lo = first, hi = first, last = first;
    std::size_t loAt = j, hiAt = j, end = j + 1;
    for (; end < n; ++end) {
      const Point p = at(end);
      if (std::floor(p.x) != column) break;
      if (p.y < lo.y) lo = p, loAt = end;
      if (p.y > hi.y) hi = p, hiAt = end;
      last = p;
    }
    out.push_back(first);
    if (end - j > 1) {
      if (loAt < hiAt) {
        if (loAt != j) out.push_back(lo);
        if (hiAt != end - 1) out.push_back(hi);
      } else {
        if (hiAt != j) out.push_back(hi);
        if (loAt != end - 1) out.push_back(lo);
      }
      out.push_back(last);
    }
    j = end;
  }
  return out;
}

}  // namespace vesk::plot

#endif  // VESK_PLOT_MARKS_H_
