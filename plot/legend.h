// The tachogram's legend: what each dot, curve and mark is, with the
// counts of the marks, which add up to the beats marked (marks.h). It goes beside the title, or in rows inside the
// tachogram's top right corner when the two would meet (the tachogram then
// keeps room for it above the highest beat).

#ifndef VESK_PLOT_LEGEND_H_
#define VESK_PLOT_LEGEND_H_

#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/marks.h"
#include "plot/picture.h"

namespace vesk::plot {

inline constexpr Colour kCorrected = Rgb(235, 140, 20);
// The triangles at the tachogram's edge where the resampled curve leaves
// its scale, in ems.
inline constexpr double kBeyondSize = 0.32;

class Legend {
 public:
  // The entries for `data`, whose marks `counts` counts; `beyond`: the
  // resampled curve leaves the scale somewhere.
  Legend(const PictureData& data, const MarkCounts& counts, bool beyond);

  // Where it goes for a tachogram in `panel` under a title line from its
  // text's end at `titleRight` to `lineRight`.
  void Place(const Canvas& canvas, const Box& panel, double titleRight, double lineRight);

  // The height it takes inside the panel; 0 beside the title.
  double Height(const Canvas& canvas) const;

  void Draw(Canvas& canvas, const Box& panel) const;

 private:
  enum class Kind { Dot, Line, Ring };
  struct Entry {
    Kind kind;
    Colour colour;
    VeskPlotShape shape;
    std::string text;
  };

  double EntryWidth(const Canvas& canvas, const Entry& e) const;
  // Rows that end at `right`, the first row's centre at `y`.
  void DrawRows(Canvas& canvas, double right, double y) const;

  std::vector<Entry> entries_;
  std::vector<std::vector<Entry>> rows_;
  bool besideTitle_ = true;
  double lineRight_ = 0.0;
  double width_ = 0.0;  // of the widest row, inside the panel
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_LEGEND_H_
