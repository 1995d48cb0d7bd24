// The figures of one input. See figures.h.

#include "pipeline/figures.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/fit.h"
#include "pipeline/message_text.h"

namespace vesk {

const bool kBuiltWithSpectrum = VESK_HAVE_SPECTRUM != 0;
const bool kBuiltWithPlot = VESK_HAVE_SPECTRUM != 0 && VESK_HAVE_PLOT != 0;

std::optional<Figures> ComputeFigures(std::span<const double> intervals, const Unit& unit,
                                      const Request& request, std::string_view where,
                                      Diagnostics& diagnostics) {
  Figures f;
  // The check is the fit stage's, which passed: the ends change no knot.
  const SeriesCheck check = f.series.Fit(intervals, unit.unitsPerSecond, request.rate,
                                         kMaxSamples, SplineEnd::kNatural);
  if (check.verdict != SeriesVerdict::Ok || f.series.FirstNotFinite() < f.series.size()) {
    diagnostics.Say(where, "the spline with natural ends, which the figures are computed from, "
                           "is not finite: the values are too large or too small for it");
    return std::nullopt;
  }
  const ResampledSeries& series = f.series;
  // Entropy and DFA of the whole recording only where the JSON, the
  // picture or a summary row of it shows them.
  f.ms = IntervalsInMs(intervals, unit.unitsPerSecond);
  const bool wholeRow = request.SummaryWanted() && !(request.epochSeconds > 0.0);
  f.hrv = ComputeHrv(f.ms, wholeRow || request.FiguresWanted() ? HrvParts::All
                                                               : HrvParts::TimeAndPoincare);
  if (!request.FiguresWanted()) return f;
#if VESK_HAVE_SPECTRUM
  // The whole series, with natural ends, and the beats in seconds for
  // Lomb-Scargle.
  f.samples.resize(series.size());
  series.Evaluate(0, f.samples);
  std::vector<double> beatSeconds;
  if (request.spectrum.method == Method::Lomb) {
    const std::span<const double> beats = series.BeatTimes();
    beatSeconds.resize(beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i) beatSeconds[i] = beats[i] / unit.unitsPerSecond;
  }
  const double rate = request.rate;
  SpectrumInput in;
  in.samples = f.samples;
  in.rate = rate;
  in.beatTimes = beatSeconds;
  in.intervals = intervals;
  switch (EstimateSpectrum(in, request.spectrum, f.spectrum)) {
    case SpectrumOutcome::Computed: break;
    case SpectrumOutcome::TooShort:
      diagnostics.Say(where, "the resampled series lasts " +
                                 Shortest(static_cast<double>(f.samples.size()) / rate) +
                                 " s, too short for a spectrum (more than 25 s needed)");
      return std::nullopt;
    case SpectrumOutcome::OrderTooHigh:
      diagnostics.Say(where, "--order " + std::to_string(request.spectrum.order) +
                                 " is not below the " + std::to_string(f.samples.size()) +
                                 " samples of the resampled series");
      return std::nullopt;
  }
  if (f.spectrum.wholeSeries) {
    diagnostics.Note(
        where, "the series is shorter than one " +
                   std::to_string(static_cast<int>(std::lround(request.spectrum.segmentSeconds))) +
                   " s segment; the spectrum is of the whole series as one segment");
  }
  f.bands = ComputeBands(f.spectrum);
#else
  (void)where;
  (void)diagnostics;
#endif
  return f;
}

}  // namespace vesk
