// Suspicious beats: rules that mark intervals of a series, never change them.
//
// Three rules, each applied to every interval on its own:
//
//   range       the interval, converted to milliseconds, lies outside
//               [minMs, maxMs] (default 250 to 2500 ms: 24 to 240 beats a
//               minute, the span of R-R intervals a human heart produces).
//   change      the 20 % rule of Malik et al.: interval i (i >= 1) differs
//               from the interval before it, as read, by more than 20 % of
//               that earlier interval, |RR[i] - RR[i-1]| > 0.2 * RR[i-1].
//               Source: M. Malik, T. Farrell, T. Cripps, A. J. Camm,
//               "Heart rate variability in relation to prognosis after
//               myocardial infarction: selection of optimal processing
//               techniques", European Heart Journal 10 (1989) 1060-1074.
//               A premature beat marks both the short interval that ends at
//               it and the long compensatory pause after it (and the first
//               interval back to the normal rhythm, which is 20 % or more
//               shorter than the pause); a missed detection marks the
//               doubled interval and the one after it; a rhythm that drifts
//               by less than 20 % a beat marks nothing.
//   annotated   the beat that ends the interval carries an annotation other
//               than normal (a database's beat label, given by the caller).
//
// and the beat classes of Lipponen and Tarvainen (engine/beat_classes.h):
// ectopic, long, short, missed and extra, which say what kind of artefact
// an interval is likely to be.
//
// The flags are a plain per-interval structure so that other views (the
// report, a plot) can show them; nothing here does I/O.

#ifndef VESK_ENGINE_BEAT_FLAGS_H_
#define VESK_ENGINE_BEAT_FLAGS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace vesk {

struct FlagRules {
  double minMs = 250.0;
  double maxMs = 2500.0;
  double maxRelativeChange = 0.2;  // the 20 % of the change rule
  bool classes = true;             // the beat classes
};

struct BeatFlag {
  bool outOfRange = false;    // the range rule
  bool suddenChange = false;  // the change rule
  bool annotated = false;     // the beat is labelled other than normal
  // The beat classes; an interval may have several (its own decision, and
  // the one of the beat before it, which may examine it too).
  bool ectopic = false;
  bool longInterval = false;
  bool shortInterval = false;
  bool missed = false;
  bool extra = false;

  bool AnyRule() const { return outOfRange || suddenChange || annotated; }
  bool AnyClass() const { return ectopic || longInterval || shortInterval || missed || extra; }
  // AnyRule() || AnyClass(): every member is a bool, so the flag is set
  // where any of its bytes is not 0, found in one comparison (a day's
  // flags are counted and scanned several times).
  bool Any() const {
    std::uint64_t bytes;
    std::memcpy(&bytes, this, sizeof bytes);
    return bytes != 0;
  }
};
static_assert(sizeof(BeatFlag) == sizeof(std::uint64_t) &&
                  std::is_trivially_copyable_v<BeatFlag>,
              "BeatFlag::Any reads the eight bools as one word");

// One BeatFlag per entry of `rr`, in order.
//
// `rr` holds intervals in a unit of `unitsPerSecond` units a second (1, 100,
// 1000); the range is compared in milliseconds, rr[i] * 1000 / u. A value
// that is not a number counts as out of range. `notNormal` is empty, or holds
// one entry per interval, nonzero where the beat ending that interval is
// labelled other than normal. The change rule compares each interval with
// the one before it as read, flagged or not; interval 0 has no predecessor.
// The classes are found when rules.classes is set (ClassifyBeats).
//
// Preconditions: unitsPerSecond >= 1; notNormal.empty() or
// notNormal.size() == rr.size(); rules.minMs <= rules.maxMs.
std::vector<BeatFlag> FlagBeats(std::span<const double> rr, std::int32_t unitsPerSecond,
                                std::span<const std::uint8_t> notNormal,
                                const FlagRules& rules = {});

// The number of entries of `flags` with any rule set.
std::size_t CountFlagged(std::span<const BeatFlag> flags);

}  // namespace vesk

#endif  // VESK_ENGINE_BEAT_FLAGS_H_
