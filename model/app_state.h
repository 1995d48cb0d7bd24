// The dialog's program-wide state and its run command.
//
// This is the legacy program's model: fixed series of kSeriesCapacity
// values, filled by the load command and the run command. It uses the
// engine (engine/) for the checks and the arithmetic; the windowless command
// works on growable series of its own and never touches an AppState.
//
// One AppState lives for the whole process: zero-filled before the main
// dialog opens, written by the load command (input series), the run handler
// (the two selections) and RunResampling (everything computed). Every series
// holds kSeriesCapacity doubles; entries beyond the current counts keep
// whatever an earlier load or run left there and are never read.
//
// All times and intervals stay in the input's own unit (seconds, 1/100
// seconds or milliseconds); the unit selection enters only the sample count.

#ifndef VESK_MODEL_APP_STATE_H_
#define VESK_MODEL_APP_STATE_H_

#include <array>
#include <cstdint>

namespace vesk {

inline constexpr std::int32_t kSeriesCapacity = 25000;

struct AppState {
  std::array<double, kSeriesCapacity> rrValues{};     // input R-R intervals
  std::int32_t valueCount = 0;                        // n of the last load
  std::int32_t unitsPerSecond = 0;                    // 0 (none yet), 1, 100, 1000
  std::int32_t sampleRateHz = 0;                      // 0 (none yet), 1, 2, 4
  std::array<double, kSeriesCapacity> beatTimes{};    // T[i], time of beat i
  std::int32_t sampleCount = 0;                       // m of the last run
  std::array<double, kSeriesCapacity> sampleTimes{};  // S[j], instant of sample j
  std::array<double, kSeriesCapacity> slopes{};       // spline slope at each knot
  std::array<double, kSeriesCapacity> resampled{};    // Y[j], value at S[j]
};

enum class RunOutcome {
  Computed,         // every computed series is filled
  NeedUnitAndRate,  // data present, but the unit or the rate is not chosen
  NoData,           // rrValues[0] == 0.0: nothing loaded, or a failed load
  TooFewValues,     // fewer than 2 values: a spline needs two knots
  NoSamples,        // the span is too short for the unit and rate: m < 1
  TooManySamples,   // m would exceed the capacity of the series
  BadInterval,      // the first value is negative or not finite, an interval
                    // after it is <= 0 or not finite, or one is too small to
                    // move the beat time on
  SpanTooLarge,     // the sum of the intervals overflows a double
  ResultNotFinite,  // a resampled value would be infinite or not a number
  ResultNotPositive,  // a resampled value would be 0 or below, which no
                      // interval is (the dialog says what it says for
                      // ResultNotFinite)
};

// Decides whether a resampling can run on `state` and, if so, runs it.
//
// The decision is made in this order:
//   1. rrValues[0] == 0.0 (negative zero included)        -> NoData
//   2. unitsPerSecond == 0 or sampleRateHz == 0             -> NeedUnitAndRate
//   3. valueCount < 2                                       -> TooFewValues
//   4. a first value < 0 or not finite, an interval after
//      it <= 0 or not finite, or beat times that do not
//      strictly increase                                    -> BadInterval
//   5. a sum of the intervals that overflows                -> SpanTooLarge
//   6. sample count m < 1                                   -> NoSamples
//   7. m > kSeriesCapacity                                  -> TooManySamples
//   8. a resampled value that is not finite                 -> ResultNotFinite
//   9. a resampled value of 0 or below                      -> ResultNotPositive
//  10. otherwise beatTimes, sampleCount, sampleTimes, slopes
//      and resampled hold the arrays T, m, S, d and Y of
//      ResampledSeries (engine/resample.h)                  -> Computed
// (ResampledSeries' Fit decides 3 to 7, its FirstNotFinite 8 and its
// FirstNotPositive 9. The legacy program wrote such a result, a plainly
// wrong one, as a success.)
// A refused run writes nothing: every computed series stays as it was.
//
// Preconditions: 0 <= valueCount <= kSeriesCapacity; unitsPerSecond is 0, 1,
// 100 or 1000 and sampleRateHz is 0 or positive (the dialog sets 1, 2 or 4).
RunOutcome RunResampling(AppState& state);

}  // namespace vesk

#endif  // VESK_MODEL_APP_STATE_H_
