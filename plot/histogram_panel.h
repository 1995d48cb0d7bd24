// The histogram of the intervals the figures are computed from, as bars
// beside the tachogram on its interval axis: beats per bin, the bins those
// of HTI and TINN, [k bin, (k + 1) bin) of the unit (1000/128 ms), merged
// two, four, ... at a time where they would be thinner than a pixel.

#ifndef VESK_PLOT_HISTOGRAM_PANEL_H_
#define VESK_PLOT_HISTOGRAM_PANEL_H_

#include <cstddef>
#include <span>
#include <vector>

#include "plot/axis_text.h"
#include "plot/canvas.h"

namespace vesk::plot {

// Values per bin of `bin` over [lo, hi] (values outside it are left out),
// the bins merged two, four, ... at a time so that there are at most
// `most` of them: counts[j] holds the values in [(first + j) width, (first
// + j + 1) width). No counts where the bins' numbers reach 10^15.
struct Histogram {
  double width = 0.0;  // of a bar: bin times the bins merged
  long long first = 0;
  std::vector<std::size_t> counts;
};
Histogram HistogramOf(std::span<const double> values, double bin, double lo, double hi,
                      std::size_t most);

class HistogramPanel {
 public:
  // `intervals` in the unit, as PictureProblem accepts them; bin > 0.
  HistogramPanel(std::span<const double> intervals, double bin)
      : intervals_(intervals), bin_(bin) {}

  // In `box`, on the tachogram's interval axis `y` with its ticks `yt`.
  void Draw(Canvas& canvas, const Box& box, const Scale& y, const AxisTicks& yt) const;

 private:
  std::span<const double> intervals_;
  double bin_;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_HISTOGRAM_PANEL_H_
