// The run command. See app_state.h.

#include "model/app_state.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>

#include "engine/resample.h"

namespace vesk {
namespace {

RunOutcome OutcomeOf(SeriesVerdict verdict) {
  switch (verdict) {
    case SeriesVerdict::Ok: return RunOutcome::Computed;
    case SeriesVerdict::TooFewValues: return RunOutcome::TooFewValues;
    case SeriesVerdict::BadInterval:
    case SeriesVerdict::BeatsDoNotAdvance: return RunOutcome::BadInterval;
    case SeriesVerdict::SpanNotFinite: return RunOutcome::SpanTooLarge;
    case SeriesVerdict::NoSamples: return RunOutcome::NoSamples;
    case SeriesVerdict::TooManySamples: return RunOutcome::TooManySamples;
    case SeriesVerdict::NotFinite: return RunOutcome::ResultNotFinite;
    case SeriesVerdict::NotPositive: return RunOutcome::ResultNotPositive;
  }
  return RunOutcome::BadInterval;
}

}  // namespace

RunOutcome RunResampling(AppState& state) {
  assert(state.valueCount <= kSeriesCapacity);

  // Data is present when the first value is not 0.0 (negative zero is zero,
  // not-a-number is data); it is not a test of valueCount.
  if (state.rrValues[0] == 0.0) return RunOutcome::NoData;
  if (state.unitsPerSecond == 0 || state.sampleRateHz == 0) return RunOutcome::NeedUnitAndRate;

  const std::span<const double> rr(
      state.rrValues.data(), static_cast<std::size_t>(state.valueCount < 0 ? 0 : state.valueCount));
  // Every refusal, the samples that are not finite included, is decided
  // before anything is written, so that a refused run leaves the state as
  // it was.
  ResampledSeries series;
  const SeriesCheck check =
      series.Fit(rr, state.unitsPerSecond, state.sampleRateHz, kSeriesCapacity);
  if (check.verdict != SeriesVerdict::Ok) return OutcomeOf(check.verdict);
  if (series.FirstNotFinite() < series.size()) return RunOutcome::ResultNotFinite;
  if (series.FirstNotPositive() < series.size()) return RunOutcome::ResultNotPositive;

  const std::size_t m = series.size();
  std::ranges::copy(series.BeatTimes(), state.beatTimes.begin());
  std::ranges::copy(series.Slopes(), state.slopes.begin());
  series.Instants(0, std::span(state.sampleTimes).first(m));
  series.Evaluate(0, std::span(state.resampled).first(m));
  state.sampleCount = static_cast<std::int32_t>(check.sampleCount);
  return RunOutcome::Computed;
}

}  // namespace vesk
