// Mark counts and thinning. See marks.h.

#include "plot/marks.h"

#include <algorithm>

namespace vesk::plot {

int DrawnAs(std::uint16_t marks) {
  if (marks == 0) return -1;
  for (int k = 0; k < kMarkKinds; ++k) {
    if ((marks & kMarkStyles[k].mark) != 0) return k;
  }
  return -1;
}

MarkCounts CountMarks(std::span<const std::uint16_t> marks) {
  MarkCounts c;
  for (const std::uint16_t m : marks) {
    const int k = DrawnAs(m);
    if (k < 0) continue;
    ++c.marked;
    ++c.drawnAs[k];
    c.flagged += k >= kClassStyles;
  }
  return c;
}

Thinner::Thinner(const Box& box, double cell)
    : box_(box),
      cell_(std::max(1.0, cell)),
      columns_(static_cast<std::size_t>(box.Width() / cell_) + 1),
      rows_(static_cast<std::size_t>(box.Height() / cell_) + 1),
      taken_(columns_ * rows_, false) {}

bool Thinner::Keep(Point p) {
  if (!(p.x >= box_.left - cell_ && p.x <= box_.right + cell_ && p.y >= box_.top - cell_ &&
        p.y <= box_.bottom + cell_)) {
    return false;
  }
  const auto c = static_cast<std::size_t>(
      std::clamp((p.x - box_.left) / cell_, 0.0, static_cast<double>(columns_ - 1)));
  const auto r = static_cast<std::size_t>(
      std::clamp((p.y - box_.top) / cell_, 0.0, static_cast<double>(rows_ - 1)));
  if (taken_[r * columns_ + c]) return false;
  taken_[r * columns_ + c] = true;
  return true;
}

}  // namespace vesk::plot
