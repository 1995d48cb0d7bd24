// The report block: the recording and its HRV figures as a table a reader
// can hand on, beside the panels.
//
//   Recording         start, duration, beats, flagged and corrected (the
//                     share of the intervals as read), the correction's method
//   Time domain       mean RR, mean HR, SDNN, RMSSD, pNN50, HTI, TINN
//   Frequency domain  LF and HF in ms² and normalised units, LF/HF, by the
//                     spectrum's method
//   Nonlinear         SD1, SD2, SampEn, DFA α1 and α2
//
// each with its unit, and the settings it was computed with where a reader
// needs them to compare it (HTI's bins, SampEn's m and r, DFA's scales). A
// figure that does not exist is written "—" and keeps its row, so that the
// block looks the same for every recording.

#ifndef VESK_PLOT_REPORT_BLOCK_H_
#define VESK_PLOT_REPORT_BLOCK_H_

#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/marks.h"
#include "plot/picture.h"

namespace vesk::plot {

class ReportBlock {
 public:
  // The rows of `data`, whose marks `counts` counts.
  ReportBlock(const PictureData& data, const MarkCounts& counts);

  // Chooses the text size that fits the rows into `height` pixels; returns
  // the block's width at it.
  double Plan(const Canvas& canvas, double height);

  // In `box`, at most the height planned; its ground as high as its rows.
  void Draw(Canvas& canvas, const Box& box) const;

 private:
  struct Row {
    bool header = false;
    std::string name;
    // Values, each followed by its unit: "829" "ms²", "61.8" "n.u.".
    std::vector<std::pair<std::string, std::string>> values;
    std::string settings;
  };
  double RowWidth(const Row& row) const;

  std::vector<Row> rows_;
  int size_ = 10;        // pixels
  double pitch_ = 12.0;  // from one baseline to the next
  double height_ = 0.0;  // of all the lines
  double nameWidth_ = 0.0, width_ = 0.0, em_ = 17.0;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_REPORT_BLOCK_H_
