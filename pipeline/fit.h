// Stage 4 of an input (pipeline.h): the fit. The spline through the
// intervals resampled (engine/resample.h), and the messages of the
// refusals the engine's check decides: each names the value and its place
// in the input.

#ifndef VESK_PIPELINE_FIT_H_
#define VESK_PIPELINE_FIT_H_

#include <cstdint>
#include <span>

#include "engine/beat_correction.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/load.h"

namespace vesk {

inline constexpr std::int64_t kMaxSamples = 100'000'000;  // 24 hours at 1000 Hz fit

struct Fitted {
  // The intervals fitted, in the input's unit: those as read, or with
  // --correct the corrected ones. The one place the figures and the rows
  // take them from. They must outlive the fit.
  std::span<const double> intervals;
  // With --correct, the input interval each of `intervals` came from
  // (Correction::source); empty when they are the input's.
  std::span<const std::size_t> source;
  ResampledSeries series;  // fitted when check.verdict is Ok
  // What the check found; with a correction, the interval it names is the
  // input interval it came from, so that the refusal names a place of the
  // input.
  SeriesCheck check;
};

// Fits `intervals` (in units of `unitsPerSecond` a second) at `rate` hertz
// into `out`, which must not have been fitted before. `correction`, when
// given, is the correction `intervals` came from. Says nothing; the
// samples are computed later, as they are written.
void FitIntervals(std::span<const double> intervals, std::int32_t unitsPerSecond,
                  std::int32_t rate, const Correction* correction, Fitted& out);

// Whether `fitted` can be written: its check passed and every sample is
// finite and above 0 (ResampledSeries::FirstNotFinite, FirstNotPositive),
// as an interval is. Otherwise says why `input` cannot be resampled at
// `rate` hertz, naming the value and its place (for a sample of 0 or
// below, the intervals the spline swings through, with --correct auto as
// the way to correct them), and returns false.
bool FitIsWhole(Fitted& fitted, const LoadedInput& input, std::int32_t rate,
                Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_FIT_H_
