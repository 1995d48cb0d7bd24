// The spectrum panel: the density of the method used up to 0.5 Hz, its
// VLF, LF and HF bands shaded up to their exact edges, each band's power
// (and LF and HF in normalised units) above it, LF/HF and the total, all
// as the spectrum's figures give them; the method and the detrend named
// under the frequency axis.

#ifndef VESK_PLOT_SPECTRUM_PANEL_H_
#define VESK_PLOT_SPECTRUM_PANEL_H_

#include <string>

#include "plot/axis_text.h"
#include "plot/canvas.h"
#include "plot/picture.h"

namespace vesk::plot {

class SpectrumPanel {
 public:
  // `spectrum` as PictureProblem accepts it, in `unit` (clean text), for a
  // panel `height` pixels high.
  SpectrumPanel(const PictureSpectrum& spectrum, std::string unit, double height);

  // The widest label the density axis may have, whichever room the labels
  // above the bands take.
  double LabelsWidth(const Canvas& canvas) const;

  void Draw(Canvas& canvas, const Box& box) const;

 private:
  // The density axis' top: room above the highest peak for the lines of
  // labels (more when LF/HF goes under the band labels).
  double Top(double em, bool ratioLow) const;
  AxisTicks Ticks(double em, bool ratioLow) const { return TicksFor(0.0, Top(em, ratioLow), 5); }

  const PictureSpectrum& s_;
  std::string unit_;
  double height_;
  // Every method's axis ends here, whatever its highest frequency.
  static constexpr double fMax_ = 0.5;
  double pMax_ = 1.0;
};

}  // namespace vesk::plot

#endif  // VESK_PLOT_SPECTRUM_PANEL_H_
