// Beat time axis and sample grid. See sample_grid.h for the contract.

#include "engine/sample_grid.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vesk {

double SeriesSpan(std::span<const double> rr) {
  assert(!rr.empty());
  // The same running sum as the beat times below, so the result is
  // bit-identical to beatTimes[n-1] - beatTimes[0].
  double last = rr[0];
  for (std::size_t i = 1; i < rr.size(); ++i) last = last + rr[i];
  return last - rr[0];
}

std::int64_t SampleCountForSpan(double span, std::int32_t u, std::int32_t f) {
  assert(u >= 1 && f >= 1 && std::isfinite(span));
  // The span is truncated to whole input units before the multiplication:
  // with the unit "seconds" a span of 3.33 counts as 3. Past 2^53 no series
  // could hold the samples anyway, and the product could overflow.
  const double whole = std::trunc(span);
  constexpr double kSaturation = 9007199254740992.0;  // 2^53
  if (whole >= kSaturation) return std::numeric_limits<std::int64_t>::max();
  if (whole <= -kSaturation) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole) * f / u;
}

void BuildBeatTimes(std::span<const double> rr, std::span<double> beatTimes) {
  const std::size_t n = rr.size();
  assert(n >= 1 && beatTimes.size() >= n);
  beatTimes[0] = rr[0];
  for (std::size_t i = 1; i < n; ++i) beatTimes[i] = beatTimes[i - 1] + rr[i];
}

std::int64_t BuildSampleGrid(std::span<const double> rr, std::int32_t u, std::int32_t f,
                             std::span<double> beatTimes, std::span<double> sampleTimes) {
  const std::size_t n = rr.size();
  assert(n >= 2 && beatTimes.size() >= n);

  // Phase 1: beat times, a running sum in file order.
  BuildBeatTimes(rr, beatTimes);

  // Phase 2: span and sample count.
  const double span = beatTimes[n - 1] - beatTimes[0];
  const std::int64_t m = SampleCountForSpan(span, u, f);
  assert(m <= static_cast<std::int64_t>(sampleTimes.size()));

  // Phase 3: instants j * step + T[0], not accumulated. For m == 1 the step
  // is span / 0 and the single instant is not a number; the resampler then
  // evaluates nothing and its last-sample rule gives the last input value.
  if (m >= 1) {
    const double step = SampleStep(span, m);
    for (std::int64_t j = 0; j < m; ++j) {
      sampleTimes[static_cast<std::size_t>(j)] = SampleInstant(j, step, beatTimes[0]);
    }
  }
  return m;
}

}  // namespace vesk
