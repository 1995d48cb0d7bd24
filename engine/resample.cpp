// Checks and resampling of a series of any length. See resample.h.

#include "engine/resample.h"

#include <cassert>
#include <cmath>

#include "engine/sample_grid.h"
#include "engine/spline.h"

namespace vesk {

SeriesCheck CheckSeries(std::span<const double> rr, std::int32_t u, std::int32_t f,
                        std::int64_t maxSamples) {
  assert(u >= 1 && f >= 1);
  SeriesCheck check;
  if (rr.size() < 2) {
    check.verdict = SeriesVerdict::TooFewValues;
    return check;
  }

  // The spline needs strictly increasing beat times: the running sum that
  // BuildSampleGrid forms, checked step by step.
  if (!(rr[0] >= 0.0) || !std::isfinite(rr[0])) {
    check.verdict = SeriesVerdict::BadInterval;
    return check;
  }
  double beat = rr[0];
  for (std::size_t i = 1; i < rr.size(); ++i) {
    check.index = i;
    if (!(rr[i] > 0.0) || !std::isfinite(rr[i])) {
      check.verdict = SeriesVerdict::BadInterval;
      return check;
    }
    const double next = beat + rr[i];
    if (!std::isfinite(next)) {
      check.verdict = SeriesVerdict::SpanNotFinite;
      return check;
    }
    if (!(next > beat)) {
      check.verdict = SeriesVerdict::BeatsDoNotAdvance;
      return check;
    }
    beat = next;
  }
  check.index = 0;
  const double span = beat - rr[0];

  check.span = span;
  check.sampleCount = SampleCountForSpan(span, u, f);
  if (check.sampleCount < 1) {
    check.verdict = SeriesVerdict::NoSamples;
  } else if (check.sampleCount > maxSamples) {
    check.verdict = SeriesVerdict::TooManySamples;
  }
  return check;
}

SeriesCheck Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                     std::int64_t maxSamples, Resampling& out) {
  const SeriesCheck check = CheckSeries(rr, u, f, maxSamples);
  if (check.verdict != SeriesVerdict::Ok) return check;

  const auto samples = static_cast<std::size_t>(check.sampleCount);
  out.beatTimes.resize(rr.size());
  out.slopes.resize(rr.size());
  out.sampleTimes.resize(samples);
  out.resampled.resize(samples);
  BuildSampleGrid(rr, u, f, out.beatTimes, out.sampleTimes);
  SplineResample(out.beatTimes, rr, out.sampleTimes, out.resampled, out.slopes);
  // Finite knots can still carry the arithmetic past the range of a double
  // (values near 1e300, intervals near 1e-300).
  for (std::size_t j = 0; j < samples; ++j) {
    if (!std::isfinite(out.resampled[j])) {
      SeriesCheck refused = check;
      refused.verdict = SeriesVerdict::NotFinite;
      refused.index = j;
      return refused;
    }
  }
  return check;
}

}  // namespace vesk
