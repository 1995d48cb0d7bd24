// The decision of one beat's classes (beat_classes.h), made on ranges of
// figures: an exact figure is a range of one, and a decision on ranges is
// the one every figure in them would give, or "unsure". The exact classes
// (beat_classes.cpp) run it on exact figures, where it is always sure; the
// fast classes (fast_classes.cpp) on the bounds their level counts allow,
// making figures exact only where it is unsure, or on exact figures (plain
// doubles, which the same operations take: a double is a range of one that
// the compiler knows to be one, and never unsure). One procedure for all,
// so that they can only differ in the figures they read.
//
// Internal to the beat classes.

#ifndef VESK_ENGINE_BEAT_DECISION_H_
#define VESK_ENGINE_BEAT_DECISION_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

#include "engine/beat_classes.h"
#include "engine/beat_flags.h"

namespace vesk::classes {

// x / threshold, with a threshold of 0 taken as infinitely strict: 0 stays
// 0, anything else becomes an infinity of its sign. A threshold that is not
// a number (quartiles of differences that overflowed) gives none.
inline double Normalised(double x, double threshold) {
  if (std::isnan(threshold)) return threshold;
  if (threshold > 0.0) return x / threshold;
  if (x == 0.0) return 0.0;
  return std::copysign(std::numeric_limits<double>::infinity(), x);
}

// alpha times the quartile deviation, (q3 - q1) / 2: Th1 and Th2.
inline double ThresholdOf(double q1, double q3, double alpha) { return alpha * ((q3 - q1) / 2.0); }

// The values a figure may have: lo <= value <= hi. Exact: lo == hi.
struct Range {
  double lo;
  double hi;
};

inline Range Exactly(double v) { return {v, v}; }

// A constant as a figure of type F: a Range of one, or the double.
template <class F>
F ExactlyAs(double v) {
  if constexpr (std::is_same_v<F, double>) {
    return v;
  } else {
    return Exactly(v);
  }
}

enum class Tri : std::uint8_t { No, Yes, Unsure };

// a < b for every value of the ranges, for none, or for some. On ranges of
// one this is a < b (a NaN compares as false, as in the exact figures).
inline Tri Less(Range a, Range b) {
  if (a.hi < b.lo) return Tri::Yes;
  if (!(a.lo < b.hi)) return Tri::No;
  return Tri::Unsure;
}
inline Tri Greater(Range a, Range b) { return Less(b, a); }
inline Tri Less(double a, double b) { return a < b ? Tri::Yes : Tri::No; }
inline Tri Greater(double a, double b) { return Less(b, a); }

inline Tri And(Tri a, Tri b) {
  if (a == Tri::No || b == Tri::No) return Tri::No;
  return a == Tri::Yes && b == Tri::Yes ? Tri::Yes : Tri::Unsure;
}
inline Tri Or(Tri a, Tri b) {
  if (a == Tri::Yes || b == Tri::Yes) return Tri::Yes;
  return a == Tri::No && b == Tri::No ? Tri::No : Tri::Unsure;
}

inline Range Abs(Range a) {
  if (a.lo >= 0.0) return a;
  if (a.hi <= 0.0) return {-a.hi, -a.lo};
  return {0.0, std::max(-a.lo, a.hi)};
}
inline Range Max(Range a, Range b) { return {std::max(a.lo, b.lo), std::max(a.hi, b.hi)}; }
inline Range Min(Range a, Range b) { return {std::min(a.lo, b.lo), std::min(a.hi, b.hi)}; }
// The same of exact figures (which are never NaN in the fast classes: a
// range of one NaN would have an Abs of [0, NaN]).
inline double Abs(double a) { return std::fabs(a); }
inline double Max(double a, double b) { return std::max(a, b); }
inline double Min(double a, double b) { return std::min(a, b); }

// x / threshold for a threshold in [th.lo, th.hi] (th.lo >= 0): the
// quotient falls with the threshold for x > 0 and rises for x < 0, and each
// rounded division keeps that order.
inline Range NormalisedRange(double x, Range th) {
  if (th.lo == th.hi) return Exactly(Normalised(x, th.lo));
  if (x >= 0.0) return {Normalised(x, th.hi), Normalised(x, th.lo)};
  return {Normalised(x, th.lo), Normalised(x, th.hi)};
}

// The ectopic boundaries -c1 * s - c2 and -c1 * s + c2, which fall as s
// rises.
inline Range Boundary(Range s, double c1, double c2) { return {-c1 * s.hi + c2, -c1 * s.lo + c2}; }
inline double Boundary(double s, double c1, double c2) { return -c1 * s + c2; }

// The classes of one decision.
enum ClassBit : std::uint8_t {
  kEctopic = 1,
  kLong = 2,
  kShort = 4,
  kMissed = 8,
  kExtra = 16,
};

struct Decision {
  bool sure = true;       // false: the ranges were too wide to decide
  std::uint8_t own = 0;   // the classes of beat j
  std::uint8_t next = 0;  // those it gives beat j + 1
};

// The decision of beat j (beat_classes.h), reading the figures from `view`:
//   F DRR(i), MRR(i), Th2(i), for F Range or double; double Difference(i)
//   (dRRs, whose sign is the sign of dRR), Median(i), Interval(i);
//   std::size_t size().
// The view is asked only for the figures the decision reads, in the order
// of the steps below.
template <class View>
Decision Decide(const View& v, std::size_t j, const ClassSettings& s) {
  using F = decltype(v.DRR(j));
  Decision out;
  const std::size_t n = v.size();
  const auto unsure = [&out] {
    out.sure = false;
    return out;
  };
  const F one = ExactlyAs<F>(1.0);
  const F minusOne = ExactlyAs<F>(-1.0);

  // 1. Within the threshold: normal.
  const F d = v.DRR(j);
  const Tri beyond = Greater(Abs(d), one);
  if (beyond == Tri::No) return out;
  if (beyond == Tri::Unsure) return unsure();

  // The neighbours' values the series has, by max or min; 0 when none.
  const auto pick = [&](std::size_t a, bool hasA, std::size_t b, bool hasB, bool takeMax) {
    if (hasA && hasB) return takeMax ? Max(v.DRR(a), v.DRR(b)) : Min(v.DRR(a), v.DRR(b));
    if (hasA) return v.DRR(a);
    if (hasB) return v.DRR(b);
    return ExactlyAs<F>(0.0);
  };

  // 2. The first subspace: ectopic.
  const F s12 = pick(j - 1, j >= 1, j + 1, j + 1 < n, v.Difference(j) > 0.0);
  const Tri ectopic = Or(And(Greater(d, one), Less(s12, Boundary(d, s.c1, -s.c2))),
                         And(Less(d, minusOne), Greater(s12, Boundary(d, s.c1, s.c2))));
  if (ectopic == Tri::Unsure) return unsure();
  if (ectopic == Tri::Yes) {
    out.own = kEctopic;
    return out;
  }

  // 3. The second subspace and the median rule.
  const auto longOrShort = [&](std::size_t k, std::uint8_t& classes) {
    const F dk = v.DRR(k);
    const F s22 = pick(k + 1, k + 1 < n, k + 2, k + 2 < n, !(v.Difference(k) >= 0.0));
    const Tri longBySubspace = And(Greater(dk, one), Less(s22, minusOne));
    const Tri shortBySubspace = And(Less(dk, minusOne), Greater(s22, one));
    const Tri byMedian = Greater(Abs(v.MRR(k)), ExactlyAs<F>(s.medianLimit));
    if (longBySubspace == Tri::Unsure || shortBySubspace == Tri::Unsure ||
        byMedian == Tri::Unsure) {
      return false;
    }
    if (longBySubspace == Tri::No && shortBySubspace == Tri::No && byMedian == Tri::No) {
      return true;
    }
    const double med = v.Median(k);
    const F th2 = v.Th2(k);
    if (shortBySubspace == Tri::Yes && k + 1 < n) {
      const Tri extra = Less(ExactlyAs<F>(std::fabs(v.Interval(k) + v.Interval(k + 1) - med)), th2);
      if (extra == Tri::Unsure) return false;
      if (extra == Tri::Yes) {
        classes = kExtra;
        return true;
      }
    }
    if (longBySubspace == Tri::Yes) {
      const Tri missed = Less(ExactlyAs<F>(std::fabs(v.Interval(k) / 2.0 - med)), th2);
      if (missed == Tri::Unsure) return false;
      if (missed == Tri::Yes) {
        classes = kMissed;
        return true;
      }
    }
    const bool isLong =
        longBySubspace == Tri::Yes || (shortBySubspace == Tri::No && v.Interval(k) > med);
    classes = isLong ? kLong : kShort;
    return true;
  };
  if (!longOrShort(j, out.own)) return unsure();
  if (j + 2 < n) {
    const Tri nextToo = Less(Abs(v.DRR(j + 1)), Abs(v.DRR(j + 2)));
    if (nextToo == Tri::Unsure) return unsure();
    if (nextToo == Tri::Yes && !longOrShort(j + 1, out.next)) return unsure();
  }
  return out;
}

// Sets the classes of decision j on the beats of [first, last) it names.
inline void Apply(const Decision& d, std::span<BeatFlag> flags, std::size_t j, std::size_t first,
                  std::size_t last) {
  const auto set = [](BeatFlag& f, std::uint8_t c) {
    f.ectopic = f.ectopic || (c & kEctopic);
    f.longInterval = f.longInterval || (c & kLong);
    f.shortInterval = f.shortInterval || (c & kShort);
    f.missed = f.missed || (c & kMissed);
    f.extra = f.extra || (c & kExtra);
  };
  if (j >= first && j < last) set(flags[j], d.own);
  if (d.next != 0 && j + 1 >= first && j + 1 < last) set(flags[j + 1], d.next);
}

}  // namespace vesk::classes

#endif  // VESK_ENGINE_BEAT_DECISION_H_
