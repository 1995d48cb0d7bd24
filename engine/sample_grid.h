// The beat time axis and the even sample grid laid over it.
//
// Beat i sits at the running sum of the intervals 0..i, so the first beat is
// at the first interval, not at 0. The sample count is
//     m = trunc(D) * f / u        (integer arithmetic, truncating)
// with D the span from the first to the last beat, u the units per second and
// f the rate in hertz; the m instants are spread evenly from the first beat
// to the last, both ends included, at a spacing of D / (m - 1).
//
// These functions work on caller-owned arrays of any length, so that series
// longer than AppState's capacity can be resampled too.

#ifndef VESK_ENGINE_SAMPLE_GRID_H_
#define VESK_ENGINE_SAMPLE_GRID_H_

#include <cstdint>
#include <span>

namespace vesk {

// The span D = T[n-1] - T[0] of the beat times of `rr`, computed with the
// same running sum as BuildSampleGrid, so it is bit-identical to the span
// that BuildSampleGrid sees. Requires rr.size() >= 1.
double SeriesSpan(std::span<const double> rr);

// The sample count m = trunc(span) * f / u, evaluated exactly without
// overflow. Where the 32-bit evaluation would not overflow, the result is
// the same; a span too large for any series saturates at INT64_MAX and a
// negative span gives m <= 0. Requires u >= 1, f >= 1, span finite.
std::int64_t SampleCountForSpan(double span, std::int32_t u, std::int32_t f);

// Fills beatTimes[0 .. n-1] with the running sum of `rr`, the beat times
// BuildSampleGrid writes. Requires n = rr.size() >= 1, beatTimes.size() >= n.
void BuildBeatTimes(std::span<const double> rr, std::span<double> beatTimes);

// The spacing of m >= 1 instants over `span`, and instant j of them from
// the first beat t0, as BuildSampleGrid computes them (not accumulated).
inline double SampleStep(double span, std::int64_t m) { return span / static_cast<double>(m - 1); }
inline double SampleInstant(std::int64_t j, double step, double t0) {
  return static_cast<double>(j) * step + t0;
}

// Fills beatTimes[0 .. n-1] with the running sum of `rr` and
// sampleTimes[0 .. m-1] with the evenly spaced instants; returns m.
//
// Preconditions: n = rr.size() >= 2; beatTimes.size() >= n; u >= 1, f >= 1;
// the span is finite and SampleCountForSpan(SeriesSpan(rr), u, f) is at
// most sampleTimes.size(). m may be 0 or negative, in which case no instant
// is written; with m == 1 the single instant is 0 * inf + T[0], not a number.
std::int64_t BuildSampleGrid(std::span<const double> rr, std::int32_t u, std::int32_t f,
                             std::span<double> beatTimes, std::span<double> sampleTimes);

}  // namespace vesk

#endif  // VESK_ENGINE_SAMPLE_GRID_H_
