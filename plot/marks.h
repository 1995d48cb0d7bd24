// The beats' marks, how they are counted and drawn, and what keeps the
// picture's cost bounded by its pixels rather than by the beats: marks
// that the eye could not tell apart are drawn once, and a curve keeps at
// most four points a pixel column.

#ifndef VESK_PLOT_MARKS_H_
#define VESK_PLOT_MARKS_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "plot/display_list.h"
#include "plot/geometry.h"
#include "plot/picture.h"

namespace vesk::plot {

// The rules' flags, alike: a red ring.
inline constexpr Colour kFlag = Rgb(210, 40, 40);

// What a marked beat is drawn and counted as. A beat may carry several
// marks; it is drawn once, with the first of them in this order, and
// counted there, so that the counts add up to the beats marked. The beat
// classes come first, as they say what kind of artefact a beat is (the most
// particular first), then the rules' flags, drawn alike as a red ring.
// Each class has a shape and a colour of its own, so that they differ in
// print and to eyes that tell few colours apart.
struct MarkStyle {
  std::uint16_t mark;
  const char* name;
  VeskPlotShape shape;
  Colour colour;
};
inline constexpr MarkStyle kMarkStyles[] = {
    {kMarkEctopic, "ectopic", VESK_PLOT_DIAMOND, Rgb(190, 0, 150)},
    {kMarkMissed, "missed", VESK_PLOT_SQUARE, Rgb(120, 70, 20)},
    {kMarkExtra, "extra", VESK_PLOT_CROSS, Rgb(100, 60, 200)},
    {kMarkLong, "long", VESK_PLOT_TRIANGLE_UP, Rgb(225, 120, 0)},
    {kMarkShort, "short", VESK_PLOT_TRIANGLE_DOWN, Rgb(0, 140, 160)},
    {kMarkRange, "range", VESK_PLOT_CIRCLE, kFlag},
    {kMarkChange, "change", VESK_PLOT_CIRCLE, kFlag},
    {kMarkAnnotated, "annotation", VESK_PLOT_CIRCLE, kFlag},
};
inline constexpr int kClassStyles = 5;  // the first ones; the rest are the rules'
static_assert(std::size(kMarkStyles) == kMarkKinds);

// The entry of kMarkStyles that a beat with `marks` is drawn as; -1 for
// none.
int DrawnAs(std::uint16_t marks);

// How many beats are drawn as each entry of kMarkStyles.
struct MarkCounts {
  std::size_t marked = 0;   // with a flag or a class, as the command counts them
  std::size_t flagged = 0;  // drawn as a red ring: the rules' entries together
  std::size_t drawnAs[kMarkKinds] = {};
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
