// The picture's layout: the title, and the panels placed. See layout.h.

#include "plot/layout.h"

#include <algorithm>
#include <optional>
#include <string>

#include "plot/canvas.h"
#include "plot/ecg_panel.h"
#include "plot/histogram_panel.h"
#include "plot/poincare_panel.h"
#include "plot/report_block.h"
#include "plot/spectrum_panel.h"
#include "plot/tachogram_panel.h"

namespace vesk::plot {
namespace {

// The title line: the input's name, shortened with "…" to fit the width,
// then the beats, their span, the rate and the marked count. Returns where
// it ends.
double DrawTitle(Canvas& canvas, const PictureData& d, const MarkCounts& counts) {
  const double em = canvas.em();
  const std::span<const double> times = d.beats.times;
  const double span = times.back();
  const TimeUnit tu = TimeUnitFor(span);
  std::string rest = "  —  " + IntegerText(times.size()) + " beats over " +
                     FixedText(span / tu.seconds, 1) + " " + tu.name + ", resampled at " +
                     RateText(d.rate) + " Hz";
  // As the command counts them: an interval with a rule's flag or a class.
  if (!d.marks.empty()) rest += ", " + IntegerText(counts.marked) + " flagged";
  const int size = canvas.Size(1.15);
  const double room = canvas.width() - 3.0 * em;
  std::string name = CleanText(d.title);
  if (TextWidth(name + rest, size, Weight::Bold) > room) {
    // The name shortened, a character at a time, until the line fits.
    while (!name.empty() && TextWidth(name + "…" + rest, size, Weight::Bold) > room) {
      std::size_t cut = name.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name.erase(cut);
    }
    name += "…";
  }
  const double x = 1.5 * em;
  return x + canvas.Text({x, 0.5 * em + Ascent(size)}, name + rest, size, VESK_PLOT_ANCHOR_START,
                         kInk, Weight::Bold);
}

}  // namespace

DisplayList LayOut(const PictureData& data, int width, int height) {
  Canvas canvas(width, height);
  const double em = canvas.em();
  const double top = 2.6 * em;
  const double right = width - 1.5 * em;
  const double gap = 4.2 * em;
  const double bottom = height - 3.2 * em;
  const std::string unit = CleanText(data.unit);
  // With an ECG, its row between the tachogram and the lower panels: the
  // tachogram's axis under it, the strips' names above them and their
  // times under them.
  std::optional<EcgPanel> ecg;
  if (!data.ecg.strips.empty()) ecg.emplace(data.ecg);
  const double ecgAbove = ecg ? EcgPanel::Above(canvas) : 0.0;
  const double ecgBelow = ecg ? EcgPanel::Below(canvas) + 1.6 * em : 0.0;
  const double rows = bottom - top - gap - (ecg ? ecgAbove + ecgBelow : 0.0);
  const double split = top + rows * (ecg ? 0.45 : 0.55);
  const double ecgTop = split + gap - 1.2 * em + ecgAbove;
  const double ecgBottom = ecgTop + rows * 0.2;
  const double lowTop = ecg ? ecgBottom + ecgBelow : split + gap;

  const TachogramPanel tachogram(data);
  // The block at the right, the whole height; the panels left of it.
  ReportBlock block(data, tachogram.counts());
  const Box blockBox{right - block.Plan(canvas, height - 1.0 * em - top), top, right,
                     height - 1.0 * em};
  const double panelsRight = blockBox.left - 1.5 * em;
  const SpectrumPanel spectrum(data.spectrum, unit, bottom - lowTop);
  std::optional<PoincarePanel> poincare;
  if (data.poincare.intervals.size() >= 2) poincare.emplace(data.poincare, unit);
  // One left edge for the panels on the left, wide enough for the longest
  // tick label and the axis title beside it.
  const double left =
      canvas.LeftMargin(std::max({tachogram.LabelsWidth(canvas), spectrum.LabelsWidth(canvas),
                                  ecg ? ecg->LabelsWidth(canvas) : 0.0}));

  const double titleRight = DrawTitle(canvas, data, tachogram.counts());
  // Above: the tachogram, and the histogram beside it on its scale.
  const bool histogram = data.histogramBin > 0.0 && !data.poincare.intervals.empty();
  const double histogramWidth = histogram ? std::max(4.5 * em, 0.05 * width) : 0.0;
  const Box tachogramBox{left, top, panelsRight - (histogram ? histogramWidth + 1.6 * em : 0.0),
                         split};
  const TachogramScale scale = tachogram.Draw(canvas, tachogramBox, titleRight, right);
  if (histogram) {
    HistogramPanel(data.poincare.intervals, data.histogramBin)
        .Draw(canvas, {panelsRight - histogramWidth, top, panelsRight, split}, scale.y,
              scale.ticks);
  }
  if (ecg) ecg->Draw(canvas, {left, ecgTop, panelsRight, ecgBottom});
  // Below: the spectrum, and the Poincaré plot square at its right.
  double spectrumRight = panelsRight;
  if (poincare) {
    const double side = std::min(bottom - lowTop, 0.4 * (panelsRight - left));
    const Box box{panelsRight - side, lowTop, panelsRight, lowTop + side};
    spectrumRight = box.left - (poincare->LeftMargin(canvas) + 1.0 * em);
    poincare->Draw(canvas, box);
  }
  spectrum.Draw(canvas, {left, lowTop, spectrumRight, bottom});
  block.Draw(canvas, blockBox);
  return std::move(canvas).Take();
}

}  // namespace vesk::plot
