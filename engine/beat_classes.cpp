// The beat classes of Lipponen and Tarvainen. See beat_classes.h.
//
// Two ways to the same classes. ComputeClassFigures computes every figure
// exactly, sliding sorted windows along the series (order_window.h); it is
// the definition, and it classifies the short series. For a long series
// that costs a day's recording several times its resampling, so
// ClassifyBeats decides most beats from one cheap bound instead: each
// window of |dRRs| is counted among 63 evenly spaced levels as it slides
// (a byte a level, in vector registers), and the least threshold the
// counts allow settles the first test (|dRR| <= 1: normal) for all but a
// few beats in a hundred. Only those are decided further, from the
// thresholds their neighbours' counts allow, and where these leave the
// decision open, from exact figures; the medians of 11, |mRRs| and Th2 are
// found only for them. Both ways run the one decision procedure (Decide),
// on ranges of values: an exact value is a range of one.

#include "engine/beat_classes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/order_window.h"

namespace vesk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// x / threshold, with a threshold of 0 taken as infinitely strict: 0 stays
// 0, anything else becomes an infinity of its sign. A threshold that is not
// a number (quartiles of differences that overflowed) gives none.
double Normalised(double x, double threshold) {
  if (std::isnan(threshold)) return threshold;
  if (threshold > 0.0) return x / threshold;
  if (x == 0.0) return 0.0;
  return std::copysign(kInf, x);
}

// alpha times the quartile deviation.
double ThresholdOf(double q1, double q3, double alpha) { return alpha * ((q3 - q1) / 2.0); }

// ---- The exact figures -------------------------------------------------

// ThresholdOf the quartiles of values[j]'s window, for every j.
std::vector<double> Thresholds(std::span<const double> values, std::size_t w, double alpha) {
  std::vector<double> th(values.size());
  ForEachWindow(values, w, [&](std::size_t j, const SortedWindow& window) {
    th[j] = ThresholdOf(window.Quantile(0.25), window.Quantile(0.75), alpha);
  });
  return th;
}

// The medians of the definition, from sorted windows of every length (not
// the network of MediansOf11, which the fast path uses and is checked
// against these).
std::vector<double> Medians(std::span<const double> values, std::size_t w) {
  std::vector<double> med(values.size());
  ForEachWindow(values, w,
                [&](std::size_t j, const SortedWindow& window) { med[j] = window.Median(); });
  return med;
}

// ---- The decisions -------------------------------------------------------

// The values a figure may have: lo <= value <= hi. Exact: lo == hi.
struct Range {
  double lo;
  double hi;
};

Range Exactly(double v) { return {v, v}; }

enum class Tri : std::uint8_t { No, Yes, Unsure };

// a < b for every value of the ranges, for none, or for some. On ranges of
// one this is a < b (a NaN compares as false, as in the exact figures).
Tri Less(Range a, Range b) {
  if (a.hi < b.lo) return Tri::Yes;
  if (!(a.lo < b.hi)) return Tri::No;
  return Tri::Unsure;
}
Tri Greater(Range a, Range b) { return Less(b, a); }

Tri And(Tri a, Tri b) {
  if (a == Tri::No || b == Tri::No) return Tri::No;
  return a == Tri::Yes && b == Tri::Yes ? Tri::Yes : Tri::Unsure;
}
Tri Or(Tri a, Tri b) {
  if (a == Tri::Yes || b == Tri::Yes) return Tri::Yes;
  return a == Tri::No && b == Tri::No ? Tri::No : Tri::Unsure;
}

Range Abs(Range a) {
  if (a.lo >= 0.0) return a;
  if (a.hi <= 0.0) return {-a.hi, -a.lo};
  return {0.0, std::max(-a.lo, a.hi)};
}
Range Max(Range a, Range b) { return {std::max(a.lo, b.lo), std::max(a.hi, b.hi)}; }
Range Min(Range a, Range b) { return {std::min(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// x / threshold for a threshold in [th.lo, th.hi] (th.lo >= 0): the
// quotient falls with the threshold for x > 0 and rises for x < 0, and each
// rounded division keeps that order.
Range NormalisedRange(double x, Range th) {
  if (th.lo == th.hi) return Exactly(Normalised(x, th.lo));
  if (x >= 0.0) return {Normalised(x, th.hi), Normalised(x, th.lo)};
  return {Normalised(x, th.lo), Normalised(x, th.hi)};
}

// The ectopic boundaries -c1 * s - c2 and -c1 * s + c2, which fall as s
// rises.
Range Boundary(Range s, double c1, double c2) { return {-c1 * s.hi + c2, -c1 * s.lo + c2}; }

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
//   Range DRR(i), MRR(i), Th2(i); double Difference(i) (dRRs, whose sign
//   is the sign of dRR), Median(i), Interval(i); std::size_t size().
template <class View>
Decision Decide(const View& v, std::size_t j, const ClassSettings& s) {
  Decision out;
  const std::size_t n = v.size();
  const auto unsure = [&out] {
    out.sure = false;
    return out;
  };
  const Range one = Exactly(1.0);
  const Range minusOne = Exactly(-1.0);

  // 1. Within the threshold: normal.
  const Range d = v.DRR(j);
  const Tri beyond = Greater(Abs(d), one);
  if (beyond == Tri::No) return out;
  if (beyond == Tri::Unsure) return unsure();

  // The neighbours' values the series has, by max or min; 0 when none.
  const auto pick = [&](std::size_t a, bool hasA, std::size_t b, bool hasB, bool takeMax) {
    if (hasA && hasB) return takeMax ? Max(v.DRR(a), v.DRR(b)) : Min(v.DRR(a), v.DRR(b));
    if (hasA) return v.DRR(a);
    if (hasB) return v.DRR(b);
    return Exactly(0.0);
  };

  // 2. The first subspace: ectopic.
  const Range s12 = pick(j - 1, j >= 1, j + 1, j + 1 < n, v.Difference(j) > 0.0);
  const Tri ectopic = Or(And(Greater(d, one), Less(s12, Boundary(d, s.c1, -s.c2))),
                         And(Less(d, minusOne), Greater(s12, Boundary(d, s.c1, s.c2))));
  if (ectopic == Tri::Unsure) return unsure();
  if (ectopic == Tri::Yes) {
    out.own = kEctopic;
    return out;
  }

  // 3. The second subspace and the median rule.
  const auto longOrShort = [&](std::size_t k, std::uint8_t& classes) {
    const Range dk = v.DRR(k);
    const Range s22 = pick(k + 1, k + 1 < n, k + 2, k + 2 < n, !(v.Difference(k) >= 0.0));
    const Tri longBySubspace = And(Greater(dk, one), Less(s22, minusOne));
    const Tri shortBySubspace = And(Less(dk, minusOne), Greater(s22, one));
    const Tri byMedian = Greater(Abs(v.MRR(k)), Exactly(s.medianLimit));
    if (longBySubspace == Tri::Unsure || shortBySubspace == Tri::Unsure ||
        byMedian == Tri::Unsure) {
      return false;
    }
    if (longBySubspace == Tri::No && shortBySubspace == Tri::No && byMedian == Tri::No) {
      return true;
    }
    const double med = v.Median(k);
    const Range th2 = v.Th2(k);
    if (shortBySubspace == Tri::Yes && k + 1 < n) {
      const Tri extra = Less(Exactly(std::fabs(v.Interval(k) + v.Interval(k + 1) - med)), th2);
      if (extra == Tri::Unsure) return false;
      if (extra == Tri::Yes) {
        classes = kExtra;
        return true;
      }
    }
    if (longBySubspace == Tri::Yes) {
      const Tri missed = Less(Exactly(std::fabs(v.Interval(k) / 2.0 - med)), th2);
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
void Apply(const Decision& d, std::span<BeatFlag> flags, std::size_t j, std::size_t first,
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

// The exact figures as a view.
class ExactView {
 public:
  ExactView(std::span<const double> rr, const ClassFigures& f) : rr_(rr), f_(f) {}
  std::size_t size() const { return rr_.size(); }
  Range DRR(std::size_t i) const { return Exactly(f_.dRR[i]); }
  Range MRR(std::size_t i) const { return Exactly(f_.mRR[i]); }
  Range Th2(std::size_t i) const { return Exactly(f_.th2[i]); }
  double Difference(std::size_t i) const { return f_.dRR[i]; }
  double Median(std::size_t i) const { return f_.median[i]; }
  double Interval(std::size_t i) const { return rr_[i]; }

 private:
  std::span<const double> rr_;
  const ClassFigures& f_;
};

// ---- Bounds from levels --------------------------------------------------

constexpr std::size_t kFastWindow = 91;

// The quartiles of 91 values: Q1 lies halfway from the 22nd to the 23rd
// smallest (ranks from 0) and Q3 from the 67th to the 68th.
constexpr unsigned kRank1 = 22;
constexpr unsigned kRank3 = 67;

// Levels 0 .. 62 (kLevels: above them all), counted in the 63 first of 64
// byte lanes; the last lane counts the values that lie between levels.
constexpr unsigned kLevels = 63;
constexpr unsigned kRegisters = 4;  // of 16 lanes
constexpr unsigned kBetweenLane = 63;

// Levels: the multiples l * w (l = 0 .. 62) of a power of two w. Every
// level is a double exactly, and so is x / w for the values x compared
// with them, so that whether x lies above a level, or on it, is exact.
class LevelScale {
 public:
  int exponent() const { return exponent_; }
  void Set(int exponent) {
    exponent_ = std::clamp(exponent, kLeast, kGreatest);
    w_ = std::ldexp(1.0, exponent_);
    inverse_ = std::ldexp(1.0, -exponent_);
  }
  bool CanGrow() const { return exponent_ < kGreatest; }
  bool CanShrink() const { return exponent_ > kLeast; }
  double Level(std::size_t l) const { return static_cast<double>(l) * w_; }

  // Where x (>= 0) lies, in a byte: the first level it does not lie above
  // (the least l with x <= l * w, ceil(x / w), or kLevels), plus 64 where it
  // is not l * w itself. The quotient is exact as long as it does not fall
  // below the normal doubles, which the fast path's series ensure
  // (kDynamicRange).
  std::uint8_t Place(double x) const {
#if defined(__x86_64__)
    const double t = _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(x * inverse_), _mm_set_sd(kLevels)));
#else
    const double t = std::min(x * inverse_, static_cast<double>(kLevels));
#endif
    const auto below = static_cast<unsigned>(t);
    const unsigned between = static_cast<double>(below) < t ? 1u : 0u;
    return static_cast<std::uint8_t>((below + between) | between << 6);
  }

  // Place of each of x[0 .. count-1], into place[0 .. count-1]: the same
  // operations four values at a time (the quotients are at most 63, so that
  // their truncation to 32 bits is the scalar one; each comparison's mask,
  // 0 or -1, adds the 1 and, masked, the 64 of `between`).
  void PlaceAll(const double* x, std::size_t count, std::uint8_t* place) const {
    std::size_t t = 0;
#if defined(__x86_64__)
    const __m128d inverse = _mm_set1_pd(inverse_), top = _mm_set1_pd(kLevels);
    const __m128i sixtyFour = _mm_set1_epi32(64);
    for (; t + 4 <= count; t += 4) {
      const __m128d t0 = _mm_min_pd(_mm_mul_pd(_mm_loadu_pd(x + t), inverse), top);
      const __m128d t1 = _mm_min_pd(_mm_mul_pd(_mm_loadu_pd(x + t + 2), inverse), top);
      const __m128i b0 = _mm_cvttpd_epi32(t0), b1 = _mm_cvttpd_epi32(t1);
      const __m128d m0 = _mm_cmplt_pd(_mm_cvtepi32_pd(b0), t0);
      const __m128d m1 = _mm_cmplt_pd(_mm_cvtepi32_pd(b1), t1);
      const __m128i below = _mm_unpacklo_epi64(b0, b1);
      const __m128i between = _mm_castps_si128(
          _mm_shuffle_ps(_mm_castpd_ps(m0), _mm_castpd_ps(m1), _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128i p =
          _mm_or_si128(_mm_sub_epi32(below, between), _mm_and_si128(between, sixtyFour));
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p, p), _mm_setzero_si128());
      const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
      std::memcpy(place + t, &four, sizeof four);
    }
#endif
    for (; t < count; ++t) place[t] = Place(x[t]);
  }

 private:
  static constexpr int kLeast = -1000;  // w and 63 w stay normal doubles
  static constexpr int kGreatest = 1000;
  int exponent_ = 0;
  double w_ = 1.0;
  double inverse_ = 1.0;
};

// The counts of a window's values at or below each level: c[l] = the
// number of values x with x <= l * w, a byte each (at most 91), in four
// vector registers, and in c[63] how many of them lie between two levels
// (above level 62 counts as above them all). A value placed at level k
// counts in c[k .. 62], so that entering and leaving are the addition and
// subtraction of a row of ones (LevelRows, by the value's byte).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

struct LevelCounts {
  Bytes16 r[kRegisters]{};  // c[16 * i .. 16 * i + 15] in r[i]
};

struct LevelRows {
  alignas(16) std::uint8_t row[128][kRegisters * 16];
};

constexpr LevelRows MakeLevelRows() {
  LevelRows rows{};
  for (std::size_t place = 0; place < 128; ++place) {
    const std::size_t k = place & 63;
    for (std::size_t l = 0; l < kLevels; ++l) rows.row[place][l] = l >= k ? 1 : 0;
    rows.row[place][kBetweenLane] = place >= 64 && k < kLevels ? 1 : 0;
  }
  return rows;
}
constexpr LevelRows kLevelRows = MakeLevelRows();

inline Bytes16 Load16(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline unsigned CountAt(const LevelCounts& c, unsigned l) { return c.r[l / 16][l % 16]; }
inline unsigned Between(const LevelCounts& c) { return CountAt(c, kBetweenLane); }

// The counts of values at the places place[0 .. count-1].
LevelCounts CountPlaces(const std::uint8_t* place, std::size_t count) {
  Bytes16 c0{}, c1{}, c2{}, c3{};
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint8_t* row = kLevelRows.row[place[t]];
    c0 += Load16(row), c1 += Load16(row + 16), c2 += Load16(row + 32), c3 += Load16(row + 48);
  }
  LevelCounts c;
  c.r[0] = c0, c.r[1] = c1, c.r[2] = c2, c.r[3] = c3;
  return c;
}

// Bit l set where c[l] > k, for the levels l = 0 .. 62.
inline std::uint64_t Above(const LevelCounts& c, unsigned k) {
#if defined(__x86_64__)
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  const auto part = [&](unsigned p) {
    return std::uint64_t{static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_cmpgt_epi8(reinterpret_cast<__m128i>(c.r[p]), kk)))};
  };
  const std::uint64_t bits = part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
  std::uint64_t bits = 0;
  for (unsigned l = 0; l < kLevels; ++l) bits |= std::uint64_t{CountAt(c, l) > k} << l;
#endif
  return bits & ~(std::uint64_t{1} << kBetweenLane);
}

// The first level with more than k values at or below it; kLevels if none
// (the counts rise with the level).
inline unsigned FirstAbove(const LevelCounts& c, unsigned k) {
  return static_cast<unsigned>(std::countr_zero(Above(c, k) | std::uint64_t{1} << kLevels));
}

// The number of levels with more than 23 values, and at most 67, at or
// below them: q - b, for b and q the first levels with more than 23 and
// more than 67 (the counts rise with the level).
inline unsigned LevelsBetweenQuartiles(Bytes16 c0, Bytes16 c1, Bytes16 c2, Bytes16 c3) {
#if defined(__x86_64__)
  const __m128i k1 = _mm_set1_epi8(static_cast<char>(kRank1 + 1));
  const __m128i k3 = _mm_set1_epi8(static_cast<char>(kRank3));
  // 1 in the lanes where c > 23 and not c > 67.
  const auto in = [&](Bytes16 c) {
    const auto v = reinterpret_cast<__m128i>(c);
    return _mm_sub_epi8(_mm_cmpgt_epi8(v, k3), _mm_cmpgt_epi8(v, k1));
  };
  const __m128i levels =
      _mm_set_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i sum = _mm_add_epi8(_mm_add_epi8(in(c0), in(c1)),
                                   _mm_add_epi8(in(c2), _mm_and_si128(in(c3), levels)));
  const __m128i sums = _mm_sad_epu8(sum, _mm_setzero_si128());
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                               _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
#else
  LevelCounts c;
  c.r[0] = c0, c.r[1] = c1, c.r[2] = c2, c.r[3] = c3;
  unsigned between = 0;
  for (unsigned l = 0; l < kLevels; ++l) {
    const unsigned v = CountAt(c, l);
    between += v > kRank1 + 1 && v <= kRank3 ? 1 : 0;
  }
  return between;
#endif
}

// Numpy's linear interpolation halfway between two neighbours (t = 0.5, as
// at 22.5 and 67.5), as SortedWindow::Quantile computes it.
double Halfway(double a, double b) { return b - (b - a) * (1.0 - 0.5); }

// The levels the quartiles' values lie among: the first levels with more
// than 22, 23, 67 and 68 values at or below them. The value of rank 22
// lies above level a - 1 and at or below level a, and so on.
struct QuartileLevels {
  unsigned a, b, q, r;
};

QuartileLevels Locate(const LevelCounts& c) {
  return {FirstAbove(c, kRank1), FirstAbove(c, kRank1 + 1), FirstAbove(c, kRank3),
          FirstAbove(c, kRank3 + 1)};
}

// The least thresholds that levels b and q allow, by g = q - b
// (LevelsBetweenQuartiles): Q1 is at most level b (the value of rank 23
// is), and Q3 above level q - 1 (the value of rank 67 is). Each is
// ThresholdOf those levels, which is exact in this order of operations
// (their difference, g - 1 levels, is a whole multiple of w), and bounds the
// threshold from below, as rounding keeps the order of its operands.
class LeastThresholds {
 public:
  LeastThresholds(const LevelScale& scale, double alpha) {
    const double halfW = scale.Level(1) / 2.0;
    for (std::size_t g = 0; g <= kLevels; ++g) {
      least_[g] = std::max(0.0, alpha * ((static_cast<double>(g) - 1.0) * halfW));
    }
  }
  double operator()(unsigned g) const { return least_[g]; }

 private:
  std::array<double, kLevels + 1> least_;
};

// The thresholds a window's counts allow. Where no value lies between
// levels and the value of rank 68 is at or below the last, the value of
// each rank up to 68 is the level the counts put it at, and the threshold
// is exact (as whole milliseconds are, at a spacing of 1 or less).
// Otherwise the value of each rank lies above the level below the one the
// counts put it at (or is at least 0) and at or below that level (or
// `largest`, which every value is at most): each quartile lies between
// the Halfways of those bounds of its two ranks, as Halfway rises with
// each of its operands (the smaller first), and the threshold between
// ThresholdOf those.
Range ThresholdBounds(const LevelCounts& c, const LevelScale& scale, double largest, double alpha) {
  const QuartileLevels l = Locate(c);
  if (Between(c) == 0 && l.r < kLevels) {
    return Exactly(ThresholdOf(Halfway(scale.Level(l.a), scale.Level(l.b)),
                               Halfway(scale.Level(l.q), scale.Level(l.r)), alpha));
  }
  const auto low = [&](unsigned k) { return k > 0 ? scale.Level(k - 1) : 0.0; };
  const auto high = [&](unsigned k) {
    return k < kLevels ? std::min(scale.Level(k), largest) : largest;
  };
  const double q1Low = Halfway(low(l.a), low(l.b)), q1High = Halfway(high(l.a), high(l.b));
  const double q3Low = Halfway(low(l.q), low(l.r)), q3High = Halfway(high(l.q), high(l.r));
  return {std::max(0.0, ThresholdOf(q1High, q3Low, alpha)), ThresholdOf(q1Low, q3High, alpha)};
}

// Sorts a few values (insertion, for the handful a level or two hold).
void SortFew(double* v, std::size_t count) {
  if (count > 16) {
    std::sort(v, v + count);
    return;
  }
  for (std::size_t i = 1; i < count; ++i) {
    const double x = v[i];
    std::size_t k = i;
    for (; k > 0 && x < v[k - 1]; --k) v[k] = v[k - 1];
    v[k] = x;
  }
}

// The exact threshold of the 91 values x[0 .. 90], counted in c among the
// levels of `scale`: the values between the levels around each quartile's
// two ranks, sorted, give those ranks (the values below them are
// counted), and the quartiles as SortedWindow::Quantile computes them.
double ExactThreshold(const double* x, const LevelCounts& c, const LevelScale& scale,
                      double alpha) {
  const QuartileLevels l = Locate(c);
  const double above1 = l.a > 0 ? scale.Level(l.a - 1) : -kInf;
  const double upTo1 = l.b < kLevels ? scale.Level(l.b) : kInf;
  const double above3 = l.q > 0 ? scale.Level(l.q - 1) : -kInf;
  const double upTo3 = l.r < kLevels ? scale.Level(l.r) : kInf;
  const unsigned below1 = l.a > 0 ? CountAt(c, l.a - 1) : 0;
  const unsigned below3 = l.q > 0 ? CountAt(c, l.q - 1) : 0;
  std::array<double, kFastWindow> around1, around3;
  std::size_t n1 = 0, n3 = 0;
  for (std::size_t t = 0; t < kFastWindow; ++t) {
    const double v = x[t];
    around1[n1] = v;
    n1 += static_cast<std::size_t>((v > above1) & (v <= upTo1));
    around3[n3] = v;
    n3 += static_cast<std::size_t>((v > above3) & (v <= upTo3));
  }
  SortFew(around1.data(), n1);
  SortFew(around3.data(), n3);
  assert(kRank1 + 1 - below1 < n1 && kRank3 + 1 - below3 < n3);
  const double q1 = Halfway(around1[kRank1 - below1], around1[kRank1 + 1 - below1]);
  const double q3 = Halfway(around3[kRank3 - below3], around3[kRank3 + 1 - below3]);
  return ThresholdOf(q1, q3, alpha);
}

// The exact threshold of a window of 91 values, as ExactThreshold, finding
// the values between the levels around the quartiles from their places
// place[0 .. 90] (LevelScale::Place), and only those from value(t).
template <class Value>
double ExactThresholdFromPlaces(const std::uint8_t* place, Value value, const LevelCounts& c,
                                double alpha) {
  const QuartileLevels l = Locate(c);
  const unsigned below1 = l.a > 0 ? CountAt(c, l.a - 1) : 0;
  const unsigned below3 = l.q > 0 ? CountAt(c, l.q - 1) : 0;
  // Bit t of in1 (in3) set where value t lies at level a .. b (q .. r).
  std::uint64_t in1[2] = {0, 0}, in3[2] = {0, 0};
#if defined(__x86_64__)
  alignas(16) std::uint8_t bytes[96] = {};
  std::memcpy(bytes, place, kFastWindow);
  const __m128i levels = _mm_set1_epi8(63);
  const __m128i a = _mm_set1_epi8(static_cast<char>(l.a));
  const __m128i spread1 = _mm_set1_epi8(static_cast<char>(l.b - l.a));
  const __m128i q = _mm_set1_epi8(static_cast<char>(l.q));
  const __m128i spread3 = _mm_set1_epi8(static_cast<char>(l.r - l.q));
  const __m128i zero = _mm_setzero_si128();
  for (unsigned chunk = 0; chunk < 6; ++chunk) {
    const __m128i k =
        _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * chunk)), levels);
    // k - from <= spread, unsigned: (k - from) minus spread saturates at 0.
    const auto within = [&](__m128i from, __m128i spread) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(k, from), spread), zero))));
    };
    in1[chunk / 4] |= within(a, spread1) << (16 * (chunk % 4));
    in3[chunk / 4] |= within(q, spread3) << (16 * (chunk % 4));
  }
  const std::uint64_t valid = (std::uint64_t{1} << (kFastWindow - 64)) - 1;
  in1[1] &= valid;
  in3[1] &= valid;
#else
  for (std::size_t t = 0; t < kFastWindow; ++t) {
    const unsigned k = place[t] & 63;
    in1[t / 64] |= std::uint64_t{k >= l.a && k <= l.b} << (t % 64);
    in3[t / 64] |= std::uint64_t{k >= l.q && k <= l.r} << (t % 64);
  }
#endif
  const auto gather = [&](const std::uint64_t(&in)[2], double* out) {
    std::size_t n = 0;
    for (unsigned half = 0; half < 2; ++half) {
      for (std::uint64_t bits = in[half]; bits != 0; bits &= bits - 1) {
        out[n++] = value(64 * half + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
    return n;
  };
  std::array<double, kFastWindow> around1, around3;
  const std::size_t n1 = gather(in1, around1.data());
  const std::size_t n3 = gather(in3, around3.data());
  SortFew(around1.data(), n1);
  SortFew(around3.data(), n3);
  assert(kRank1 + 1 - below1 < n1 && kRank3 + 1 - below3 < n3);
  const double q1 = Halfway(around1[kRank1 - below1], around1[kRank1 + 1 - below1]);
  const double q3 = Halfway(around3[kRank3 - below3], around3[kRank3 + 1 - below3]);
  return ThresholdOf(q1, q3, alpha);
}

// Where many windows' Q3 lay above the levels (above level 62), or every
// one at or below level 30, the next levels are twice or half as far
// apart: Q3 then lies about level 31 to 62, and neither change undoes the
// other (Q3 above level 62 is above level 31 at twice the spacing, and Q3
// at or below level 30 at or below level 60 at half of it).
int ScaleChange(std::size_t aboveAll, unsigned highest, std::size_t windows,
                const LevelScale& scale) {
  if (aboveAll * 8 > windows && scale.CanGrow()) return 1;
  if (highest > 0 && highest < kLevels / 2 && scale.CanShrink()) return -1;
  return 0;
}

// Levels that hold the 68th smallest of values[0 .. 90] at about level 31
// to 62 (or, where it is 0, the largest).
LevelScale ScaleFor(std::array<double, kFastWindow> values, double fallback) {
  std::nth_element(values.begin(), values.begin() + kRank3, values.end());
  double typical = values[kRank3];
  if (typical == 0.0) typical = *std::max_element(values.begin(), values.end());
  if (typical == 0.0) typical = fallback;
  LevelScale scale;
  scale.Set(std::ilogb(typical / (kLevels / 2)));
  return scale;
}

// The classes of beats [first, last) of a long series (n >= 2 * 91), in
// blocks of beats. For each block, one pass counts each beat's window of
// |dRRs| among levels and takes the beats whose |dRRs| exceeds the least
// threshold its counts allow (LeastThresholds): a few in a hundred. Each
// of those is decided from the thresholds its and its neighbours' counts
// allow, and where they leave the decision open, from exact figures, one at
// a time, as many as it takes. The medians of 11 and |mRRs| are found only
// for the windows of the beats that need Th2, and Th2 only for those.
class FastClassifier {
 public:
  FastClassifier(std::span<const double> rr, double range, const ClassSettings& s,
                 std::size_t first, std::size_t last)
      : rr_(rr), n_(rr.size()), range_(range), s_(s), first_(first), last_(last) {}

  void Run(std::span<BeatFlag> flags) {
    // The decision of beat first - 1 may give beat `first` a class.
    const std::size_t decideFrom = first_ >= 1 ? first_ - 1 : 0;
    lo_ = decideFrom >= 1 ? decideFrom - 1 : 0;
    scale1_ = ScaleFor(Differences(WindowStart(lo_, n_, kFastWindow)), range_);
    Recount(lo_);
    for (std::size_t from = decideFrom; from < last_; from += kBlock) {
      const std::size_t to = std::min(from + kBlock, last_);
      const int change = CountBlock(from, to);
      ++block_;
      MoveDeviations();
      for (std::size_t k = 0; k < candidates_; ++k) {
        const std::size_t j = candidate_[k];
        Apply(DecideCandidate(j), flags, j, first_, last_);
      }
      if (change != 0 && to < last_) {
        // The next block's windows in the new levels (this block's
        // decisions, made, read the old ones).
        scale1_.Set(scale1_.exponent() + change);
        Recount(to - 1);
      }
    }
  }

 private:
  static constexpr std::size_t kBlock = 256;
  static constexpr std::size_t kRing = 512;  // > a block's windows: kBlock + 4 + 91
  static constexpr std::size_t kDeviations = 512;
  static constexpr std::size_t kChunk = 8;  // medians found together
  static constexpr std::size_t kCache = 16;
  static constexpr std::size_t kSlide = 64;  // Th2's window slides this far, else is recounted
  static constexpr std::size_t kSample = 8;  // every 8th window tells the next block's scale

  double Difference(std::size_t t) const { return t == 0 ? 0.0 : rr_[t] - rr_[t - 1]; }
  double AbsDifference(std::size_t t) const { return std::fabs(Difference(t)); }

  // |dRRs| of the window that starts at s.
  std::array<double, kFastWindow> Differences(std::size_t s) const {
    std::array<double, kFastWindow> x;
    x[0] = AbsDifference(s);
    for (std::size_t t = 1; t < kFastWindow; ++t) x[t] = std::fabs(rr_[s + t] - rr_[s + t - 1]);
    return x;
  }

  // The places of values[0 .. to - from - 1], those of beats [from, to), at
  // ring[from % kRing ..], in two runs where they wrap around.
  static void PlaceInRing(const LevelScale& scale, const double* values, std::size_t from,
                          std::size_t to, std::uint8_t* ring) {
    if (to <= from) return;
    const std::size_t count = to - from;
    const std::size_t head = std::min(count, kRing - from % kRing);
    scale.PlaceAll(values, head, ring + from % kRing);
    scale.PlaceAll(values + head, count - head, ring);
  }

  // The places of the window of 91 that starts at s, from a ring.
  static std::array<std::uint8_t, kFastWindow> WindowPlaces(const std::uint8_t* ring,
                                                            std::size_t s) {
    std::array<std::uint8_t, kFastWindow> place;
    const std::size_t head = std::min(kFastWindow, kRing - s % kRing);
    std::memcpy(place.data(), ring + s % kRing, head);
    std::memcpy(place.data() + head, ring, kFastWindow - head);
    return place;
  }

  // ---- Th1: the counts of the windows of |dRRs| ----

  // Counts beat i's window from scratch, in the levels of scale1_.
  void Recount(std::size_t i) {
    start_ = WindowStart(i, n_, kFastWindow);
    std::array<std::uint8_t, kFastWindow> place;
    for (std::size_t t = 0; t < kFastWindow; ++t) {
      place[t] = scale1_.Place(AbsDifference(start_ + t));
      level1_[(start_ + t) % kRing] = place[t];
    }
    counts_ = CountPlaces(place.data(), kFastWindow);
  }

  // Counts the windows of beats [lo_, hi_), from - 1 to to + 2 (those the
  // decisions of beats [from, to) read), and notes the candidates among
  // [from, to). The counts of beat to - 1 are kept for the next block.
  // Returns the change of scale for the next block (ScaleChange).
  int CountBlock(std::size_t from, std::size_t to) {
    lo_ = from >= 1 ? from - 1 : 0;
    hi_ = std::min(to + 3, n_);
    assert(start_ == WindowStart(lo_, n_, kFastWindow));
    const double* rr = rr_.data();
    std::uint8_t* ring = level1_.data();
    const LevelScale scale = scale1_;
    const std::size_t lastStart = n_ - kFastWindow;
    const std::size_t lo = lo_;

    // 1. The places of the |dRRs| that enter the block's windows, found
    // before the counting, so that it does not wait on their conversions:
    // at most one enters a window a beat, and the ring holds them beside
    // the window of beat lo_ (kRing exceeds a window and a block's entries).
    const std::size_t enterFrom = start_ + kFastWindow;
    const std::size_t enterTo = std::min(enterFrom + (hi_ - lo_), n_);
    std::array<double, kBlock + 4> entering;
    for (std::size_t t = enterFrom; t < enterTo; ++t) {
      entering[t - enterFrom] = std::fabs(rr[t] - rr[t - 1]);
    }
    PlaceInRing(scale, entering.data(), enterFrom, enterTo, ring);

    // 2. The counts of each window, slid on from those of the window
    // before, and the levels between its quartiles (LevelsBetweenQuartiles).
    Bytes16 c0 = counts_.r[0], c1 = counts_.r[1], c2 = counts_.r[2], c3 = counts_.r[3];
    std::size_t start = start_;
    std::size_t aboveAll = 0, sampled = 0;  // of the windows sampled for the scale
    unsigned highest = 0;
    for (std::size_t i = lo_; i < hi_; ++i) {
      // The window of beat i starts one after that of beat i - 1, except
      // against the ends (WindowStart).
      if (start + kFastWindow / 2 < i && start < lastStart) {
        const std::uint8_t* up = kLevelRows.row[ring[(start + kFastWindow) % kRing]];
        const std::uint8_t* down = kLevelRows.row[ring[start % kRing]];
        c0 += Load16(up) - Load16(down);
        c1 += Load16(up + 16) - Load16(down + 16);
        c2 += Load16(up + 32) - Load16(down + 32);
        c3 += Load16(up + 48) - Load16(down + 48);
        ++start;
      }
      LevelCounts& counted = blockCounts_[i - lo];
      counted.r[0] = c0, counted.r[1] = c1, counted.r[2] = c2, counted.r[3] = c3;
      if (i + 1 == to) counts_ = counted, start_ = start;
      gap_[i - lo] = static_cast<std::uint8_t>(LevelsBetweenQuartiles(c0, c1, c2, c3));
      if (i % kSample == 0 && i >= from && i < to && i > 0) {
        const unsigned q = FirstAbove(counted, kRank3);
        aboveAll += q == kLevels ? 1 : 0;
        highest = std::max(highest, q);
        ++sampled;
      }
    }

    // 3. The candidates: the beats whose |dRRs| exceeds the least threshold
    // of their window's levels.
    const LeastThresholds least(scale, s_.alpha);
    std::size_t found = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
      candidate_[found] = i;
      found += std::fabs(rr[i] - rr[i - 1]) > least(gap_[i - lo]);
    }
    candidates_ = found;
    return ScaleChange(aboveAll, highest, sampled, scale1_);
  }

  // The thresholds beat i's window's counts allow, found once a block: the
  // decisions of neighbouring candidates read many of the same beats.
  Range Th1Bounds(std::size_t i) {
    const std::size_t k = i - lo_;
    if (boundsBlock_[k] != block_) {
      th1Bounds_[k] = ThresholdBounds(blockCounts_[k], scale1_, range_, s_.alpha);
      boundsBlock_[k] = block_;
    }
    return th1Bounds_[k];
  }

  double Th1Exact(std::size_t i) {
    Cached& c = th1Cache_[i % kCache];
    if (c.key == i + 1) return c.value;
    const std::size_t s = WindowStart(i, n_, kFastWindow);
    const std::array<std::uint8_t, kFastWindow> place = WindowPlaces(level1_.data(), s);
    c.value = ExactThresholdFromPlaces(
        place.data(), [&](std::size_t t) { return AbsDifference(s + t); }, blockCounts_[i - lo_],
        s_.alpha);
    c.key = i + 1;
    return c.value;
  }

  // ---- The medians of 11, |mRRs| and Th2, where they are needed ----

  // The medians and |mRRs| of beats [base_, base_ + kDeviations), found a
  // chunk at a time; at each block the stretch moves on with the block,
  // keeping what it has found. It starts with the window of beat lo_, the
  // first any decision of the block reads.
  void MoveDeviations() {
    const std::size_t base = WindowStart(lo_, n_, kFastWindow) / kChunk * kChunk;
    if (base == base_) return;
    const std::size_t shift = (base - base_) / kChunk;
    const std::size_t chunks = kDeviations / kChunk;
    if (shift >= chunks) {
      ready_ = 0;
    } else {
      const std::size_t keep = (chunks - shift) * kChunk;
      std::memmove(median_.data(), median_.data() + shift * kChunk, keep * sizeof(double));
      std::memmove(deviation_.data(), deviation_.data() + shift * kChunk, keep * sizeof(double));
      ready_ >>= shift;
    }
    base_ = base;
  }

  // Finds the medians and |mRRs| of beats [from, to) not found yet.
  void EnsureDeviations(std::size_t from, std::size_t to) {
    assert(from >= base_ && to <= base_ + kDeviations);
    std::size_t c = (from - base_) / kChunk;
    const std::size_t end = (to - base_ + kChunk - 1) / kChunk;
    while (c < end) {
      if (ready_ >> c & 1) {
        ++c;
        continue;
      }
      std::size_t e = c + 1;
      while (e < end && !(ready_ >> e & 1)) ++e;
      FindDeviations(base_ + c * kChunk, std::min(base_ + e * kChunk, n_));
      ready_ |= (e - c == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (e - c)) - 1)) << c;
      c = e;
    }
  }

  void FindDeviations(std::size_t from, std::size_t to) {
    double* med = median_.data() - base_;
    // The beats whose window of 11 is centred on them, several at a time;
    // the first and last 5 share the windows at the ends.
    const std::size_t inFrom = std::clamp<std::size_t>(from, 5, n_ - 5);
    const std::size_t inTo = std::clamp<std::size_t>(to, inFrom, n_ - 5);
    if (inTo > inFrom) MediansOf11(&rr_[inFrom - 5], inTo - inFrom, med + inFrom);
    for (std::size_t i = from; i < std::min(inFrom, to); ++i) med[i] = MedianOf11(&rr_[0]);
    for (std::size_t i = std::max(inTo, from); i < to; ++i) med[i] = MedianOf11(&rr_[n_ - 11]);
    const double* rr = rr_.data();
    double* dev = deviation_.data() - base_;
    for (std::size_t i = from; i < to; ++i) {
      // |mRRs|, as fabs(Deviation(i, med[i])) but without a branch: d + d
      // is 2 d exactly, and min(d, 0) is d itself where d is 0 or -0.
      const double d = rr[i] - med[i];
      dev[i] = std::fabs(d + std::min(d, 0.0));
    }
  }

  // mRRs: the difference from the median, doubled where it is negative.
  double Deviation(std::size_t i, double median) const {
    const double d = rr_[i] - median;
    return d < 0.0 ? 2.0 * d : d;
  }

  double MedianAt(std::size_t i) {
    EnsureDeviations(i, i + 1);
    return median_[i - base_];
  }
  double DeviationAt(std::size_t i) { return Deviation(i, MedianAt(i)); }

  // The counts of the window of |mRRs| that starts at s, in levels of
  // their own, slid on from the window counted before where that is near,
  // and with a spacing that follows the windows (ScaleChange).
  void Count2(std::size_t s) {
    EnsureDeviations(s, s + kFastWindow);
    const double* x = deviation_.data() - base_;
    if (!counted2_) {
      std::array<double, kFastWindow> values;
      std::copy(x + s, x + s + kFastWindow, values.begin());
      scale2_ = ScaleFor(values, 2.0 * range_);
    } else if (s >= start2_ && s - start2_ <= kSlide) {
      // The places of the values that enter, found before the slide
      // (as in CountBlock); the ring keeps the window's beside them.
      PlaceInRing(scale2_, x + start2_ + kFastWindow, start2_ + kFastWindow, s + kFastWindow,
                  level2_.data());
      Bytes16 c0 = counts2_.r[0], c1 = counts2_.r[1], c2 = counts2_.r[2], c3 = counts2_.r[3];
      for (; start2_ < s; ++start2_) {
        const std::uint8_t in = level2_[(start2_ + kFastWindow) % kRing];
        const std::uint8_t out = level2_[start2_ % kRing];
        const std::uint8_t* up = kLevelRows.row[in];
        const std::uint8_t* down = kLevelRows.row[out];
        c0 += Load16(up) - Load16(down);
        c1 += Load16(up + 16) - Load16(down + 16);
        c2 += Load16(up + 32) - Load16(down + 32);
        c3 += Load16(up + 48) - Load16(down + 48);
      }
      counts2_.r[0] = c0, counts2_.r[1] = c1, counts2_.r[2] = c2, counts2_.r[3] = c3;
      const unsigned q = FirstAbove(counts2_, kRank3);
      if (ScaleChange(q == kLevels ? 1 : 0, q, 1, scale2_) == 0) return;
    }
    counted2_ = true;
    start2_ = s;
    for (;;) {
      PlaceInRing(scale2_, x + s, s, s + kFastWindow, level2_.data());
      counts2_ = CountPlaces(WindowPlaces(level2_.data(), s).data(), kFastWindow);
      const unsigned q = FirstAbove(counts2_, kRank3);
      const int change = ScaleChange(q == kLevels ? 1 : 0, q, 1, scale2_);
      if (change == 0) return;
      scale2_.Set(scale2_.exponent() + change);
    }
  }

  // Th2 of a beat: its window's counts, the thresholds they allow, and the
  // exact value once asked for.
  struct Th2Figure {
    std::size_t key = 0;  // beat + 1; 0: none
    LevelCounts counts;
    LevelScale scale;
    Range bounds{0.0, 0.0};
    bool exact = false;
    double value = 0.0;
  };

  Th2Figure& Th2Of(std::size_t k) {
    Th2Figure& f = th2Cache_[k % kCache];
    if (f.key == k + 1) return f;
    Count2(WindowStart(k, n_, kFastWindow));
    f.counts = counts2_;
    f.scale = scale2_;
    f.bounds = ThresholdBounds(f.counts, f.scale, 2.0 * range_, s_.alpha);
    f.exact = false;
    f.key = k + 1;
    return f;
  }

  double Th2Exact(std::size_t k) {
    Th2Figure& f = Th2Of(k);
    if (!f.exact) {
      const std::size_t s = WindowStart(k, n_, kFastWindow);
      EnsureDeviations(s, s + kFastWindow);
      f.value = ExactThreshold(&deviation_[s - base_], f.counts, f.scale, s_.alpha);
      f.exact = true;
    }
    return f.value;
  }

  // ---- The decisions ----

  // The figures one decision reads: Th1 and dRR of beats j - 1 .. j + 3,
  // Th2 and mRR of j and j + 1, each from the bounds their counts allow
  // until made exact, and kept for the rounds of the decision. open: the
  // figures read whose bounds are not exact.
  struct Figures {
    std::size_t j = 0;
    std::uint8_t open1 = 0, exact1 = 0, known1 = 0;  // bit k: beat j - 1 + k
    std::uint8_t open2 = 0, exact2 = 0, known2 = 0;  // bit k: beat j + k
    std::array<Range, 5> th1, dRR;
    std::array<Range, 2> th2, mRR;
  };

  Range DRR(Figures& f, std::size_t i) {
    const std::size_t k = i + 1 - f.j;
    const auto bit = static_cast<std::uint8_t>(1u << k);
    if (!(f.known1 & bit)) {
      f.th1[k] = f.exact1 & bit ? Exactly(Th1Exact(i)) : Th1Bounds(i);
      f.dRR[k] = NormalisedRange(Difference(i), f.th1[k]);
      f.known1 |= bit;
    }
    if (f.th1[k].lo != f.th1[k].hi) f.open1 |= bit;
    return f.dRR[k];
  }
  // Th2 (mRR: false) or mRR (true) of beat k.
  Range Th2OrMRR(Figures& f, std::size_t k, bool normalised) {
    const std::size_t m = k - f.j;
    const auto bit = static_cast<std::uint8_t>(1u << m);
    if (!(f.known2 & bit)) {
      f.th2[m] = f.exact2 & bit ? Exactly(Th2Exact(k)) : Th2Of(k).bounds;
      f.mRR[m] = NormalisedRange(DeviationAt(k), f.th2[m]);
      f.known2 |= bit;
    }
    if (f.th2[m].lo != f.th2[m].hi) f.open2 |= bit;
    return normalised ? f.mRR[m] : f.th2[m];
  }

  class View {
   public:
    View(FastClassifier& c, Figures& f) : c_(c), f_(f) {}
    std::size_t size() const { return c_.n_; }
    Range DRR(std::size_t i) const { return i == 0 ? Exactly(0.0) : c_.DRR(f_, i); }
    Range MRR(std::size_t i) const { return c_.Th2OrMRR(f_, i, true); }
    Range Th2(std::size_t i) const { return c_.Th2OrMRR(f_, i, false); }
    double Difference(std::size_t i) const { return c_.Difference(i); }
    double Median(std::size_t i) const { return c_.MedianAt(i); }
    double Interval(std::size_t i) const { return c_.rr_[i]; }

   private:
    FastClassifier& c_;
    Figures& f_;
  };

  // Decides beat j from bounds, and where they leave it open, makes the
  // figures it read exact one at a time (Th1 of j first, then its
  // neighbours', then Th2) until they settle it: on exact figures every
  // decision is settled.
  Decision DecideCandidate(std::size_t j) {
    Figures f;
    f.j = j;
    static constexpr unsigned kOrder1[] = {1, 2, 0, 3, 4};  // beats j, j + 1, j - 1, ...
    for (;;) {
      f.open1 = f.open2 = 0;
      const Decision d = Decide(View(*this, f), j, s_);
      if (d.sure || (f.open1 == 0 && f.open2 == 0)) {
        assert(d.sure);
        return d;
      }
      if (f.open1 != 0) {
        for (const unsigned k : kOrder1) {
          if (f.open1 >> k & 1) {
            f.exact1 |= static_cast<std::uint8_t>(1u << k);
            f.known1 &= static_cast<std::uint8_t>(~(1u << k));
            break;
          }
        }
      } else {
        const auto lowest = static_cast<std::uint8_t>(f.open2 & (0u - f.open2));
        f.exact2 |= lowest;
        f.known2 &= static_cast<std::uint8_t>(~lowest);
      }
    }
  }

  struct Cached {
    std::size_t key = 0;  // beat + 1; 0: none
    double value = 0.0;
  };

  std::span<const double> rr_;
  std::size_t n_;
  double range_;
  const ClassSettings& s_;
  std::size_t first_, last_;

  // Th1's levels, the counts of the window [start_, start_ + 91) of beat
  // lo_, the place of each |dRRs| among the levels in the block's windows,
  // and the counts of each beat of the block [lo_, hi_).
  LevelScale scale1_;
  LevelCounts counts_;
  std::size_t start_ = 0;
  std::array<std::uint8_t, kRing> level1_;
  std::size_t lo_ = 0, hi_ = 0;
  std::array<LevelCounts, kBlock + 4> blockCounts_;
  std::array<std::uint8_t, kBlock + 4> gap_;  // LevelsBetweenQuartiles of each
  // Th1Bounds of the block's beats, where boundsBlock_ is block_ (the
  // number of blocks begun).
  std::size_t block_ = 0;
  std::array<std::size_t, kBlock + 4> boundsBlock_{};
  std::array<Range, kBlock + 4> th1Bounds_;
  std::array<std::size_t, kBlock> candidate_;
  std::size_t candidates_ = 0;
  std::array<Cached, kCache> th1Cache_{};

  // The medians and |mRRs| of beats [base_, base_ + kDeviations); bit c of
  // ready_ is set where chunk c has been found.
  std::size_t base_ = 0;
  std::uint64_t ready_ = 0;
  std::array<double, kDeviations> median_;
  std::array<double, kDeviations> deviation_;

  // Th2's levels, the counts of the window of |mRRs| [start2_, start2_ +
  // 91) counted last, and the place of each of its values.
  LevelScale scale2_;
  bool counted2_ = false;
  std::size_t start2_ = 0;
  LevelCounts counts2_;
  std::array<std::uint8_t, kRing> level2_;
  std::array<Th2Figure, kCache> th2Cache_{};
};

constexpr std::size_t kMinFastIntervals = 2 * kFastWindow;

// The widest ratio of the largest magnitude of a series to its least but
// 0 that the fast path takes. A difference of two of its values that is
// not 0 is then at least 2^-53 times the least, and the spacing of the
// levels at most 8 times the largest, so that their quotient
// (LevelScale::Place) stays far above the subnormal doubles.
constexpr double kDynamicRange = 0x1p900;

// What a series is, read once: whether every value is finite, its least and
// greatest values, and its least magnitude but 0 (+inf if none).
struct Survey {
  bool finite = true;
  double least = kInf, greatest = -kInf, leastMagnitude = kInf;
};

Survey SurveySeries(std::span<const double> rr) {
  Survey out;
  std::size_t i = 0;
  bool nan = false;
#if defined(__x86_64__)
  // Two values at a time; a NaN is noted on its own (the minima and maxima
  // pass over it).
  const __m128d sign = _mm_set1_pd(-0.0), inf = _mm_set1_pd(kInf), zero = _mm_setzero_pd();
  __m128d least = inf, greatest = _mm_set1_pd(-kInf), magnitude = inf, unordered = zero;
  for (; i + 2 <= rr.size(); i += 2) {
    const __m128d v = _mm_loadu_pd(&rr[i]);
    least = _mm_min_pd(v, least);
    greatest = _mm_max_pd(v, greatest);
    const __m128d a = _mm_andnot_pd(sign, v);
    const __m128d nonzero = _mm_cmpgt_pd(a, zero);
    magnitude =
        _mm_min_pd(_mm_or_pd(_mm_and_pd(nonzero, a), _mm_andnot_pd(nonzero, inf)), magnitude);
    unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(v, v));
  }
  double lanes[2];
  _mm_storeu_pd(lanes, least);
  out.least = std::min(lanes[0], lanes[1]);
  _mm_storeu_pd(lanes, greatest);
  out.greatest = std::max(lanes[0], lanes[1]);
  _mm_storeu_pd(lanes, magnitude);
  out.leastMagnitude = std::min(lanes[0], lanes[1]);
  nan = _mm_movemask_pd(unordered) != 0;
#endif
  for (; i < rr.size(); ++i) {
    const double v = rr[i];
    nan = nan || std::isnan(v);
    out.least = std::min(out.least, v);
    out.greatest = std::max(out.greatest, v);
    if (v != 0.0) out.leastMagnitude = std::min(out.leastMagnitude, std::fabs(v));
  }
  out.finite = !nan && std::isfinite(out.least) && std::isfinite(out.greatest);
  return out;
}

}  // namespace

ClassFigures ComputeClassFigures(std::span<const double> rr, const ClassSettings& s) {
  const std::size_t n = rr.size();
  ClassFigures f;
  // |dRRs| first; dRR is normalised once its thresholds are known.
  std::vector<double> work(n);
  for (std::size_t j = 1; j < n; ++j) work[j] = std::fabs(rr[j] - rr[j - 1]);
  f.th1 = Thresholds(work, s.thresholdWindow, s.alpha);
  f.dRR.resize(n);
  for (std::size_t j = 1; j < n; ++j) f.dRR[j] = Normalised(rr[j] - rr[j - 1], f.th1[j]);

  f.median = Medians(rr, s.medianWindow);
  f.mRR.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double m = rr[j] - f.median[j];
    f.mRR[j] = m < 0.0 ? 2.0 * m : m;
    work[j] = std::fabs(f.mRR[j]);
  }
  f.th2 = Thresholds(work, s.thresholdWindow, s.alpha);
  for (std::size_t j = 0; j < n; ++j) f.mRR[j] = Normalised(f.mRR[j], f.th2[j]);
  return f;
}

BeatClassifier::BeatClassifier(std::span<const double> rr, const ClassSettings& settings)
    : rr_(rr), settings_(settings) {
  const Survey survey = SurveySeries(rr);
  finite_ = survey.finite;
  if (!finite_) return;
  if (rr.size() >= kMinFastIntervals && settings.thresholdWindow == kFastWindow &&
      settings.medianWindow == 11 && settings.alpha > 0.0 && std::isfinite(settings.alpha) &&
      settings.c1 >= 0.0) {
    // Every |dRRs| is at most the series' range and every |mRRs| at most
    // twice that (an interval's distance from a median of intervals).
    range_ = survey.greatest - survey.least;
    const double largest = std::max(std::fabs(survey.least), std::fabs(survey.greatest));
    fast_ = std::isfinite(2.0 * range_) &&
            (range_ == 0.0 || largest <= kDynamicRange * survey.leastMagnitude);
  }
  if (!fast_) figures_ = ComputeClassFigures(rr, settings);
}

void BeatClassifier::Classify(std::span<BeatFlag> flags, std::size_t first,
                              std::size_t count) const {
  assert(flags.size() == rr_.size() && first + count <= rr_.size());
  const std::size_t last = first + count;
  for (std::size_t j = first; j < last; ++j) {
    BeatFlag& f = flags[j];
    f.ectopic = f.longInterval = f.shortInterval = f.missed = f.extra = false;
  }
  if (count == 0 || !finite_) return;
  if (fast_) {
    if (range_ == 0.0) return;  // steady: every dRR is 0, every beat normal
    const auto c = std::make_unique<FastClassifier>(rr_, range_, settings_, first, last);
    c->Run(flags);
    return;
  }
  const ExactView view(rr_, figures_);
  for (std::size_t j = first >= 1 ? first - 1 : 0; j < last; ++j) {
    Apply(Decide(view, j, settings_), flags, j, first, last);
  }
}

void ClassifyBeatRange(std::span<const double> rr, std::span<BeatFlag> flags, std::size_t first,
                       std::size_t count, const ClassSettings& settings) {
  BeatClassifier(rr, settings).Classify(flags, first, count);
}

void ClassifyBeats(std::span<const double> rr, std::span<BeatFlag> flags,
                   const ClassSettings& settings) {
  ClassifyBeatRange(rr, flags, 0, rr.size(), settings);
}

void ClassifyBeatsExactly(std::span<const double> rr, std::span<BeatFlag> flags,
                          const ClassSettings& settings) {
  assert(flags.size() == rr.size());
  for (BeatFlag& flag : flags) {
    flag.ectopic = flag.longInterval = flag.shortInterval = flag.missed = flag.extra = false;
  }
  if (!std::all_of(rr.begin(), rr.end(), [](double v) { return std::isfinite(v); })) return;
  const ClassFigures figures = ComputeClassFigures(rr, settings);
  const ExactView view(rr, figures);
  for (std::size_t j = 0; j < rr.size(); ++j) {
    Apply(Decide(view, j, settings), flags, j, 0, rr.size());
  }
}

}  // namespace vesk
