// Stage 5 of an input (pipeline.h): its figures. The HRV figures of the
// intervals resampled (engine/hrv_figures.h) and, with --spectrum or
// --plot, the spectrum by the method asked for and its band figures, which
// the spectrum's JSON and the picture show (output_files.h).
//
// The spectrum and the picture are optional parts of a build: without the
// spectrum (VESK_WITH_SPECTRUM off) or the drawing module (VESK_WITH_PLOT
// off) the options exist, and CheckRequest refuses them as not available
// in this build. The picture's PNG is drawn by libvesk-plot, which is
// loaded only when one is asked for, so that the command's other runs
// never load Qt.

#ifndef VESK_PIPELINE_FIGURES_H_
#define VESK_PIPELINE_FIGURES_H_

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/hrv_figures.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/request.h"
#include "pipeline/units.h"
#include "spectrum/band_figures.h"
#include "spectrum/spectrum.h"

namespace vesk {

// Whether this build has the spectrum and the drawing module.
extern const bool kBuiltWithSpectrum;
extern const bool kBuiltWithPlot;

struct Figures {
  std::vector<double> ms;  // the intervals resampled, in ms (IntervalsInMs)
  // The same beats fitted with natural ends (SplineEnd::kNatural), which
  // every figure of the resampled series is computed from: the spectrum, the
  // summary's bands and the picture's curve. The written result keeps the
  // legacy end, whose slope of -1 at the last knot makes its last seconds
  // swing (a constant 800 ms series resampled to 767-933 ms there), which no
  // figure must take for variability. Its instants are the written
  // result's.
  ResampledSeries series;
  // The HRV figures of `ms`: all of them with --spectrum, --plot or a
  // summary row of the whole recording, the time domain and the Poincare
  // figures otherwise.
  HrvFigures hrv;
  // With --spectrum or --plot: the whole resampled series, its spectrum
  // and the spectrum's band figures (in the input's unit squared).
  std::vector<double> samples;
  Spectrum spectrum;
  BandFigures bands;
};

// The figures of `intervals` (the intervals resampled, in `unit`, which
// the fit stage passed at request.rate), as `request` asks for them (the
// spectrum only with --spectrum or --plot). Returns nothing, with a
// message, when the series is too short for a spectrum, the AR order is
// not below its samples, or the fit with natural ends is not finite; says
// when Welch's segment is the whole series. Throws std::bad_alloc.
std::optional<Figures> ComputeFigures(std::span<const double> intervals, const Unit& unit,
                                      const Request& request, std::string_view where,
                                      Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_FIGURES_H_
