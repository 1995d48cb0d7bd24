// The run command. See app_state.h.

#include "model/app_state.h"

#include <cassert>
#include <cstddef>
#include <span>

#include "engine/resample.h"
#include "engine/sample_grid.h"
#include "engine/spline.h"

namespace vesk {
namespace {

RunOutcome OutcomeOf(SeriesVerdict verdict) {
  switch (verdict) {
    case SeriesVerdict::Ok: return RunOutcome::Computed;
    case SeriesVerdict::TooFewValues: return RunOutcome::TooFewValues;
    case SeriesVerdict::BadInterval:
    case SeriesVerdict::SpanNotFinite: return RunOutcome::BadInterval;
    case SeriesVerdict::NoSamples: return RunOutcome::NoSamples;
    case SeriesVerdict::TooManySamples: return RunOutcome::TooManySamples;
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

  const std::span<const double> rr(state.rrValues.data(),
                                   static_cast<std::size_t>(state.valueCount < 0 ? 0 : state.valueCount));
  const SeriesCheck check = CheckSeries(rr, state.unitsPerSecond, state.sampleRateHz, kSeriesCapacity);
  if (check.verdict != SeriesVerdict::Ok) return OutcomeOf(check.verdict);

  const auto samples = static_cast<std::size_t>(check.sampleCount);
  state.sampleCount = static_cast<std::int32_t>(
      BuildSampleGrid(rr, state.unitsPerSecond, state.sampleRateHz, state.beatTimes,
                      std::span<double>(state.sampleTimes).first(samples)));
  SplineResample(std::span<const double>(state.beatTimes).first(rr.size()), rr,
                 std::span<const double>(state.sampleTimes).first(samples),
                 state.resampled, state.slopes);
  return RunOutcome::Computed;
}

}  // namespace vesk
