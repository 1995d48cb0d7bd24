// Stage 5 of an input (pipeline.h): its figures. The HRV figures of the
// intervals resampled (engine/hrv_figures.h) and, with --spectrum or
// --plot, the spectrum by the method asked for and its band figures; and
// the two files drawn from them, the spectrum and its figures as JSON
// (--spectrum) and the picture of the series and its spectrum (--plot).
//
// Both files are optional parts of a build: without the spectrum
// (VESK_WITH_SPECTRUM off) or the drawing module (VESK_WITH_PLOT off) the
// options exist, and the command line refuses them as not available in
// this build. The picture is drawn by libvesk-plot, which is loaded only
// when --plot is given, so that the command's other runs never load Qt.

#ifndef VESK_PIPELINE_FIGURES_H_
#define VESK_PIPELINE_FIGURES_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "engine/hrv_figures.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/outputs.h"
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
  // The HRV figures of `ms`: all of them with --spectrum or a summary row
  // of the whole recording, the time domain and the Poincare figures
  // otherwise.
  HrvFigures hrv;
  // With --spectrum or --plot: the whole resampled series, its spectrum
  // and the spectrum's band figures (in the input's unit squared).
  std::vector<double> samples;
  Spectrum spectrum;
  BandFigures bands;
};

// The figures of `intervals` (the intervals resampled, in `unit`), fitted
// as `series`, as `request` asks for them (the spectrum only with
// --spectrum or --plot). Returns nothing, with a message, when the series
// is too short for a spectrum or the AR order is not below its samples;
// says when Welch's segment is the whole series. Throws std::bad_alloc.
std::optional<Figures> ComputeFigures(std::span<const double> intervals, const Unit& unit,
                                      const ResampledSeries& series, const Request& request,
                                      std::string_view where, Diagnostics& diagnostics);

// What the figures of one input are drawn from.
struct FigureInput {
  std::string where;  // the input as messages name it
  std::string title;  // the input's name for the picture
  const Unit* unit = nullptr;
  std::int32_t rate = 1;
  std::span<const double> intervals;  // as read, in the unit (the corrected ones with --correct)
  // One per interval as read, or none: the rules' flags and the beat
  // classes (BeatFlag::AnyRule, BeatFlag::AnyClass).
  std::span<const BeatFlag> flags;
  const ResampledSeries* series = nullptr;  // fitted to `intervals`

  // ---- For the picture, filled by the features that give them; empty or
  // absent, their part is left out of the picture (see plot/picture.h) ----
  // --correct (beat classes and correction): the intervals as read, when
  // `intervals` are the corrected ones (empty without --correct), and how
  // many intervals the correction changed.
  std::span<const double> readIntervals;
  std::size_t corrected = 0;

  // The HRV figures of `intervals`, in ms (engine/hrv_figures.h): all of
  // them with --spectrum (its "time" and "nonlinear"), at least the time
  // domain and the Poincare figures with --plot (the Poincare panel's
  // hrv->nonlinear.sd1 and .sd2 around hrv->time.meanRr; the plot's axes
  // are in the input's unit, a ms value times unitsPerSecond / 1000).
  const HrvFigures* hrv = nullptr;
};

// Writes the spectrum's JSON and the picture that `request` asks for from
// `figures` (ComputeFigures' of `input`), each file whole or not at all
// ("-": `standardOutput`; the files are checked against the inputs and the
// other outputs by CheckRequest). Returns false, with a message, when a
// file could not be written or the picture drawn.
bool WriteFigures(const FigureInput& input, const Figures& figures, const Request& request,
                  std::ostream& standardOutput, Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_FIGURES_H_
