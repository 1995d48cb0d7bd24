// Resampling of a series of any length into growable arrays.
//
// The checks here are the ones RunResampling makes after its two selection
// tests; RunResampling applies them with the capacity of AppState, the
// windowless command with whatever limit memory allows.

#ifndef VESK_ENGINE_RESAMPLE_H_
#define VESK_ENGINE_RESAMPLE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "engine/app_state.h"

namespace vesk {

// Decides whether `rr` can be resampled with u units per second at f hertz
// into at most `maxSamples` values. Returns, in this order of checks:
//   TooFewValues    rr.size() < 2
//   BadInterval     an interval after the first is <= 0 or not finite, or
//                   the span of the beats is not finite
//   NoSamples       the sample count is below 1
//   TooManySamples  the sample count is above maxSamples
//   Computed        otherwise; *sampleCount then holds m
// Nothing is computed beyond the span. Requires u >= 1 and f >= 1.
RunOutcome CheckSeries(std::span<const double> rr, std::int32_t u, std::int32_t f,
                       std::int64_t maxSamples, std::int64_t* sampleCount);

struct Resampling {
  std::vector<double> beatTimes;    // n entries
  std::vector<double> sampleTimes;  // m entries
  std::vector<double> slopes;       // n entries
  std::vector<double> resampled;    // m entries
};

// CheckSeries, then on Computed fills `out` (resized to n and m) with the
// same arithmetic as RunResampling. On a refusal `out` is left unchanged.
RunOutcome Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                    std::int64_t maxSamples, Resampling& out);

}  // namespace vesk

#endif  // VESK_ENGINE_RESAMPLE_H_
