// Correction of the intervals the rules and the beat classes mark, only
// when asked for. It invents nothing: a value it puts in comes from the
// measured intervals on either side of it and lies between them, and an
// interval it cannot vouch for is never a support of another.
//
// The support of a correction: the intervals as read that no rule (range,
// change, annotation: beat_flags.h) flags and no class marks. Every
// correction interpolates through these alone.
//
// The interpolation is linear: an interval replaced takes the value of the
// straight line between the nearest support interval before it and the
// nearest one after, at the beat times (the running sum of the intervals,
// as the resampler places beats), numpy.interp's arithmetic:
//     v = (y1 - y0) / (t1 - t0) * (t - t0) + y0.
// Before the first support interval and after the last, the nearest one
// stands in (no extrapolation). A line cannot overshoot its ends, and a
// value between two measured intervals is the most a gap of a beat or two
// says: a cubic through more neighbours (the spline this replaced swung a
// 945 ms interval to 4634.66 ms between neighbours of 391 to 404 ms, where
// its neighbours were themselves artefacts) or a monotone cubic (F. N.
// Fritsch and R. E. Carlson, "Monotone piecewise cubic interpolation",
// SIAM Journal on Numerical Analysis 17 (1980) 238-246) stays within its
// ends too, but takes its slopes from intervals farther away, which in the
// dense artefacts this is for are the first to be wrong, and has an end
// rule of its own; the line needs neither.
//
// auto corrects as Lipponen and Tarvainen do (beat_classes.h), in passes,
// each on the series the pass before left, with what became of every input
// interval carried along. A pass, on flags of its series (the first: the
// rules' flags and the classes of the intervals as read; a later one: the
// classes of the corrected series and the range rule, as no interval of it
// is as read any more where the change rule would compare):
//   1. merges: an interval classed extra is merged with the next into one
//      (RR[k] + RR[k+1]: the paper's step; a merged interval is not merged
//      again). Then every run of consecutive flagged intervals left is cut
//      into groups of consecutive intervals, each one interval alone or two
//      or more merged into one, such that a merged group's sum S lies
//      within kMergeShare of the median M of the 11 intervals around its
//      first (|S - M| <= 0.2 M, the share the change rule allows a beat),
//      and that the sum over the groups of |S - M| / M (a single interval
//      taking its own value as S) is the smallest (of equal sums, the one
//      whose last group is the longer, and so on backwards). Extra
//      detections that add up to one interval are so merged, a burst of
//      1 ms detections into the interval it splits.
//   2. splits: an interval classed missed is split into two equal ones
//      (RR[k] / 2 each: the test found it twice its median).
//   3. replaces: an interval classed ectopic, long or short, or out of
//      --range, by the interpolation above, at the beat times of the series
//      after steps 1 and 2.
// After a pass that changed something, its series is classified again. A
// place classed again, an interval as read beside a corrected one that is
// now classed (or out of range), is corrected by the next pass, as what an
// artefact left beside its correction (the second of two long intervals in
// a row, a run of repeated values, taken a beat a pass); its interpolated
// intervals are drawn again through the supports left. The corrected
// intervals themselves are not decided again (the halves of a split classed
// extra would be merged back, and split again), and intervals classed only
// once the artefacts around them are gone, which were not classed as read,
// are kept (taking them too would correct the rhythm itself as its
// thresholds shrink). After settings.maxPasses passes (kCorrectionPasses)
// with a place still classed again, the input is refused (NotSettled). The
// steps of a pass see its flags as they were found at its start: an
// interval given several classes is corrected by the first step that takes
// one of them.
//
// threshold:LEVEL, the threshold method of Kubios HRV: an interval that
// differs from the median of its window of 11 intervals (the window of the
// classes' medians, centred, lying against the ends: order_window.h) by
// more than the threshold, or lies out of --range, is replaced by the
// interpolation above; one pass, no classes. The levels very-low, low,
// medium, strong and very-strong are 450, 350, 250, 150 and 50 ms at 60
// beats a minute and shrink with a faster heart: level * (mean interval in
// seconds), the mean over the whole series as read. A threshold given as a
// number of milliseconds is taken as it is.
//
// A correction that would leave fewer than two intervals, have nothing to
// interpolate from, or change more than maxChangedShare of the input's
// intervals (20 % by default: beyond that, a series is more invented than
// measured), is refused. Nothing here does I/O.

#ifndef VESK_ENGINE_BEAT_CORRECTION_H_
#define VESK_ENGINE_BEAT_CORRECTION_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/beat_flags.h"

namespace vesk {

enum class CorrectionMethod { None, Auto, Threshold };

// The share of its median a merged group's sum may lie from it (step 1).
inline constexpr double kMergeShare = 0.2;
// The passes of auto at most (each but the first after a classification
// of the corrected series). The public recordings settle in one to four.
inline constexpr int kCorrectionPasses = 10;
// The largest threshold given as a number: ten seconds, more than any
// interval differs from the median of its neighbours.
inline constexpr double kMaxThresholdMs = 10'000.0;

struct CorrectionSettings {
  CorrectionMethod method = CorrectionMethod::None;
  double thresholdMs = 250.0;  // Threshold: the level or the number
  bool scaledWithRate = true;  // Threshold: a level (scaled), not a number
  double maxChangedShare = 0.2;
  int maxPasses = kCorrectionPasses;  // auto, >= 1
};

// What happened to one input interval.
enum class CorrectionAction : std::uint8_t {
  Kept,
  Interpolated,  // replaced by the interpolation's value
  Merged,        // one of the intervals of a merged group
  Split,         // halved at a missed beat
};

enum class CorrectionVerdict {
  Ok,
  TooFewIntervals,  // fewer than two would be left, or no support to interpolate from
  TooManyChanged,   // more than maxChangedShare of the intervals
  NotPositive,      // an interpolated interval came out 0 or less, or not finite
  NotSettled,       // auto: input interval `index` is still classed again
                    // after the last pass
};

struct Correction {
  CorrectionVerdict verdict = CorrectionVerdict::Ok;
  std::vector<double> intervals;  // the series after correction
  // One entry per input interval: what happened to it, and its value
  // after correction (a split interval's value is its first half's; a
  // merged one has none: the merged interval is at intervals[firstOutput]).
  // An interval corrected in several passes shows the first thing done to
  // it that changed its beats (merged, then split), else interpolated.
  std::vector<CorrectionAction> actions;
  std::vector<double> values;
  // For each input interval, the first output interval it went into; for
  // each output interval, the input interval it came from (the first of a
  // merged group).
  std::vector<std::size_t> firstOutput;
  std::vector<std::size_t> source;
  std::size_t changed = 0;  // input intervals not Kept
  std::size_t merged = 0, split = 0, interpolated = 0;
  int passes = 0;         // auto: the passes that changed something
  std::size_t index = 0;  // NotPositive, NotSettled: the input interval
};

// The correction of `rr` (positive finite intervals in `unitsPerSecond`
// units a second) by settings.method, from `flags`, one per interval: the
// rules' flags and the classes as FlagBeats gives them with `rules` (auto:
// the classes decide, the rules and the classes keep an interval from
// being a support; threshold: only the latter), or none at all (threshold
// only: every interval is a support). `rules` also gives the range of the
// later passes. With method None, every interval is kept. On a refusal the
// verdict says why and the fields after it are as far as they were
// computed.
Correction CorrectIntervals(std::span<const double> rr, std::span<const BeatFlag> flags,
                            std::int32_t unitsPerSecond, const CorrectionSettings& settings,
                            const FlagRules& rules = {});

// The threshold of threshold:LEVEL for `rr`, in the series' unit.
double CorrectionThreshold(std::span<const double> rr, std::int32_t unitsPerSecond,
                           const CorrectionSettings& settings);

}  // namespace vesk

#endif  // VESK_ENGINE_BEAT_CORRECTION_H_
