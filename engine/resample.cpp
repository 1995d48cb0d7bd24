// Checks and resampling of a series of any length. See resample.h.

#include "engine/resample.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "engine/sample_grid.h"
#include "engine/spline.h"

namespace vesk {

RunOutcome CheckSeries(std::span<const double> rr, std::int32_t u, std::int32_t f,
                       std::int64_t maxSamples, std::int64_t* sampleCount) {
  assert(u >= 1 && f >= 1 && sampleCount != nullptr);
  if (rr.size() < 2) return RunOutcome::TooFewValues;

  // The spline needs strictly increasing beat times. The first value only
  // places the first beat, so it is not an interval between two knots.
  for (std::size_t i = 1; i < rr.size(); ++i) {
    if (!(rr[i] > 0.0) || !std::isfinite(rr[i])) return RunOutcome::BadInterval;
  }
  const double span = SeriesSpan(rr);
  if (!std::isfinite(span)) return RunOutcome::BadInterval;

  const std::int64_t m = SampleCountForSpan(span, u, f);
  if (m < 1) return RunOutcome::NoSamples;
  if (m > maxSamples) return RunOutcome::TooManySamples;
  *sampleCount = m;
  return RunOutcome::Computed;
}

RunOutcome Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                    std::int64_t maxSamples, Resampling& out) {
  std::int64_t m = 0;
  const RunOutcome outcome = CheckSeries(rr, u, f, maxSamples, &m);
  if (outcome != RunOutcome::Computed) return outcome;

  const auto samples = static_cast<std::size_t>(m);
  out.beatTimes.resize(rr.size());
  out.slopes.resize(rr.size());
  out.sampleTimes.resize(samples);
  out.resampled.resize(samples);
  BuildSampleGrid(rr, u, f, out.beatTimes, out.sampleTimes);
  SplineResample(out.beatTimes, rr, out.sampleTimes, out.resampled, out.slopes);
  return RunOutcome::Computed;
}

}  // namespace vesk
