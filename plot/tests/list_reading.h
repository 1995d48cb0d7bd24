// What the tests read from a display list: its texts with the boxes their
// glyphs may fill (from the layout's own measure), and its items by kind.

#ifndef VESK_PLOT_TESTS_LIST_READING_H_
#define VESK_PLOT_TESTS_LIST_READING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "plot/display_list.h"
#include "plot/text_metrics.h"

namespace vesk::plot::testing {

inline double Px(std::int32_t v) { return v / 100.0; }

struct TextBox {
  std::string text;
  double x0, y0, x1, y1;
  double baseline;  // y of its anchor
};

inline std::vector<TextBox> TextBoxes(const DisplayList& list) {
  std::vector<TextBox> boxes;
  for (const VeskPlotItem& item : list.items()) {
    if (item.kind != VESK_PLOT_TEXT) continue;
    const double size = Px(item.h), w = Px(item.w);
    const double start = -w * (item.style & VESK_PLOT_ANCHOR_MASK) / 2.0;
    const double x = Px(item.x), y = Px(item.y);
    if (item.style & VESK_PLOT_TEXT_UPWARDS) {
      boxes.push_back({std::string(list.TextOf(item)), x - Ascent(size), y - start - w,
                       x + Descent(size), y - start, y});
    } else {
      boxes.push_back({std::string(list.TextOf(item)), x + start, y - Ascent(size), x + start + w,
                       y + Descent(size), y});
    }
  }
  return boxes;
}

// Every text, one a line.
inline std::string AllText(const DisplayList& list) {
  std::string all;
  for (const TextBox& b : TextBoxes(list)) all += b.text + "\n";
  return all;
}

inline std::vector<const VeskPlotItem*> ItemsOf(const DisplayList& list, int kind) {
  std::vector<const VeskPlotItem*> out;
  for (const VeskPlotItem& item : list.items()) {
    if (item.kind == kind) out.push_back(&item);
  }
  return out;
}

}  // namespace vesk::plot::testing

#endif  // VESK_PLOT_TESTS_LIST_READING_H_
