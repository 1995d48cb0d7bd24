// Correction of the intervals the beat classes find, only when asked for.
//
// auto, as Lipponen and Tarvainen correct (beat_classes.h), in three steps,
// each on the series the step before left, the classes' indices carried
// along so that each still names its interval:
//   1. extra: the extra detection is removed, its interval merged with the
//      next into one (RR[k] + RR[k+1]); a merged interval is not merged
//      again (of two extra in a row, the second is taken up by the first);
//   2. missed: the interval is split into two equal ones (RR[k] / 2 each:
//      the test found it twice its median, so one beat is missing);
//   3. ectopic, long and short: the interval is replaced by cubic-spline
//      interpolation over its neighbours: the natural cubic spline through
//      the 5 kept intervals before and the 5 after each run of replaced
//      ones, each at its beat time (the running sum of the intervals after
//      steps 1 and 2, as the resampler places beats), evaluated at the
//      replaced one's beat time (spline.h's CubicSpline with natural
//      ends). (The paper says cubic spline, not over how many neighbours;
//      five a side span a few breaths, so the respiratory rhythm the HF
//      band measures carries on through the gap.) Before the first kept beat or after the last, where a spline
//      would only extrapolate, the nearest kept interval is taken.
// An interval given several classes is corrected by the first step that
// takes one of them.
//
// threshold:LEVEL, the threshold method of Kubios HRV: an interval that
// differs from the median of its window of 11 intervals (the window of the
// classes' medians, centred, lying against the ends: order_window.h) by
// more than the threshold is replaced by the same spline through the
// others (the same 5 a side). The levels very-low, low, medium, strong and very-strong are
// 450, 350, 250, 150 and 50 ms at 60 beats a minute and shrink with a
// faster heart: level * (mean interval in seconds), the mean over the
// whole series as read. A threshold given as a number of milliseconds is
// taken as it is.
//
// A correction that would leave fewer than two intervals, or change more
// than maxChangedShare of the input's intervals (20 % by default: beyond
// that, a series is more invented than measured), is refused. Nothing here
// does I/O.

#ifndef VESK_ENGINE_BEAT_CORRECTION_H_
#define VESK_ENGINE_BEAT_CORRECTION_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/beat_flags.h"

namespace vesk {

enum class CorrectionMethod { None, Auto, Threshold };

// The largest threshold given as a number: ten seconds, more than any
// interval differs from the median of its neighbours.
inline constexpr double kMaxThresholdMs = 10'000.0;

struct CorrectionSettings {
  CorrectionMethod method = CorrectionMethod::None;
  double thresholdMs = 250.0;  // Threshold: the level or the number
  bool scaledWithRate = true;  // Threshold: a level (scaled), not a number
  double maxChangedShare = 0.2;
};

// What happened to one input interval.
enum class CorrectionAction : std::uint8_t {
  Kept,
  Interpolated,  // replaced by the spline's value
  Merged,        // one of the two intervals of a removed extra detection
  Split,         // halved at a missed beat
};

enum class CorrectionVerdict {
  Ok,
  TooFewIntervals,  // fewer than two would be left
  TooManyChanged,   // more than maxChangedShare of the intervals
  NotPositive,      // an interpolated interval came out 0 or less, or not finite
};

struct Correction {
  CorrectionVerdict verdict = CorrectionVerdict::Ok;
  std::vector<double> intervals;  // the series after correction
  // One entry per input interval: what happened to it, and its value
  // after correction (a split interval's halves are each this value; a
  // merged one has none: the merged interval is at output[first]).
  std::vector<CorrectionAction> actions;
  std::vector<double> values;
  // For each input interval, the first output interval it went into; for
  // each output interval, the input interval it came from (the first of a
  // merged pair).
  std::vector<std::size_t> firstOutput;
  std::vector<std::size_t> source;
  std::size_t changed = 0;  // input intervals not Kept
  std::size_t merged = 0, split = 0, interpolated = 0;
  std::size_t index = 0;  // NotPositive: the input interval
};

// The correction of `rr` (positive finite intervals in `unitsPerSecond`
// units a second) by settings.method, from the classes in `flags` (auto;
// one per interval) or from the intervals themselves (threshold). With
// method None, every interval is kept. On a refusal the verdict says why
// and the fields after it are as far as they were computed.
Correction CorrectIntervals(std::span<const double> rr, std::span<const BeatFlag> flags,
                            std::int32_t unitsPerSecond, const CorrectionSettings& settings);

// The threshold of threshold:LEVEL for `rr`, in the series' unit.
double CorrectionThreshold(std::span<const double> rr, std::int32_t unitsPerSecond,
                           const CorrectionSettings& settings);

}  // namespace vesk

#endif  // VESK_ENGINE_BEAT_CORRECTION_H_
