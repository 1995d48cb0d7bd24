// The beat classes from level counts. See fast_classes.h.
//
// The exact figures (ComputeClassFigures) slide sorted windows along the
// series, which for a day's recording costs several times its resampling.
// Here each window of |dRRs| is counted among 127 levels instead as it
// slides (level_counts.h), and the threshold its counts allow (exactly, for
// whole milliseconds) settles the first test (|dRR| <= 1: normal) for all
// but a few beats in a hundred: the candidates. Only those are decided
// further, by the one decision procedure (Decide, beat_decision.h): on the
// exact figures where the candidate's threshold is exact, found as the
// decision reads them, and otherwise on the thresholds the counts allow,
// made exact one at a time where these leave the decision open. The
// medians of 11, |mRRs| and Th2 are found only for the windows of the
// beats that need them, Th2's window slid on from the one before.

#include "engine/fast_classes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/beat_decision.h"
#include "engine/order_window.h"

namespace vesk::classes {
namespace {

constexpr std::size_t kMinIntervals = 2 * kWindow;

// The widest ratio of the largest magnitude of a series to its least but
// 0 that the fast classes take. A difference of two of its values that is
// not 0 is then at least 2^-53 times the least, and the spacing of the
// levels at most 8 times the largest, so that their quotient
// (LevelScale::Place) stays far above the subnormal doubles.
constexpr double kDynamicRange = 0x1p900;

// The classes of beats [first, last) of a long series (n >= 2 * 91), in
// blocks of beats. For each block, one pass counts each beat's window of
// |dRRs| among levels and notes the beats whose |dRRs| exceeds the least
// threshold of a coarse spread (SlideTesting); of those, the beats beyond
// the least threshold their own counts allow are the candidates, each
// decided as above.
class FastClassifier {
 public:
  FastClassifier(std::span<const double> rr, double range, const ClassSettings& s,
                 std::size_t first, std::size_t last, LevelPath path)
      : rr_(rr), n_(rr.size()), range_(range), s_(s), first_(first), last_(last), path_(path) {}

  void Run(std::span<BeatFlag> flags) {
    // The decision of beat first - 1 may give beat `first` a class.
    const std::size_t decideFrom = first_ >= 1 ? first_ - 1 : 0;
    lo_ = decideFrom >= 1 ? decideFrom - 1 : 0;
    scale1_ = ScaleFor(Differences(WindowStart(lo_, n_, kWindow)), range_);
    Recount(lo_);
    for (std::size_t from = decideFrom; from < last_; from += kBlock) {
      const std::size_t to = std::min(from + kBlock, last_);
      ++block_;
      const int change = CountBlock(from, to);
      MoveDeviations();
      for (std::size_t k = 0; k < candidates_; ++k) {
        const std::size_t j = candidateFrom_ + candidate_[k];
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
  static constexpr std::size_t kSpan = 512;  // > the values of a block's windows, kBlock + 3 + 91
  static constexpr std::size_t kDeviations = 2048;
  static constexpr std::size_t kChunk = 128;  // medians found together
  static constexpr std::size_t kCache = 16;
  static constexpr std::size_t kSlide = 96;  // Th2's window slides this far, else is recounted
  static constexpr std::size_t kSample = 8;  // every 8th window tells the next block's scale

  double Difference(std::size_t t) const { return t == 0 ? 0.0 : rr_[t] - rr_[t - 1]; }
  double AbsDifference(std::size_t t) const { return std::fabs(Difference(t)); }

  // |dRRs| of the window that starts at s.
  std::array<double, kWindow> Differences(std::size_t s) const {
    std::array<double, kWindow> x;
    for (std::size_t t = 0; t < kWindow; ++t) x[t] = AbsDifference(s + t);
    return x;
  }

  // ---- Th1: the counts of the windows of |dRRs| ----

  // Counts beat i's window from scratch, in the levels of scale1_.
  void Recount(std::size_t i) {
    start_ = WindowStart(i, n_, kWindow);
    base1_ = start_;
    for (std::size_t t = 0; t < kWindow; ++t) d1_[t] = AbsDifference(start_ + t);
    PlaceAll(scale1_, d1_.data(), kWindow, place1_.data(), path_);
    filled1_ = start_ + kWindow;
    counts_ = CountPlaces(place1_.data(), kWindow, path_);
  }

  // Counts the windows of beats [lo_, hi_), from - 1 to to + 2 (those the
  // decisions of beats [from, to) read), and notes the candidates among
  // [from, to). The counts of beat to - 1 are kept for the next block.
  // Returns the change of scale for the next block (ScaleTally).
  int CountBlock(std::size_t from, std::size_t to) {
    lo_ = from >= 1 ? from - 1 : 0;
    hi_ = std::min(to + 3, n_);
    assert(start_ == WindowStart(lo_, n_, kWindow));
    const double* rr = rr_.data();

    // 1. The |dRRs| and their places from the window of beat lo_ on, the
    // new ones found before the counting, so that it does not wait on
    // their conversions.
    if (start_ > base1_) {
      const std::size_t shift = start_ - base1_, keep = filled1_ - start_;
      std::memmove(d1_.data(), d1_.data() + shift, keep * sizeof(double));
      std::memmove(place1_.data(), place1_.data() + shift, keep);
      base1_ = start_;
    }
    const std::size_t end = WindowStart(hi_ - 1, n_, kWindow) + kWindow;
    if (end > filled1_) {
      assert(end - base1_ <= kSpan);
      AbsDifferences(rr + filled1_ - 1, end - filled1_, &d1_[filled1_ - base1_], path_);
      PlaceAll(scale1_, &d1_[filled1_ - base1_], end - filled1_, &place1_[filled1_ - base1_],
               path_);
      filled1_ = end;
    }

    // 2. The counts of each window, and a first test of its |dRRs|: the
    // beats whose |dRRs| exceeds the least threshold of a coarse spread
    // (SlideTesting) may be candidates, the others are not. The window of
    // beat i starts one after that of beat i - 1 for beats 46 .. n - 46,
    // and is the one before against the ends (WindowStart).
    const SpreadThresholds least(scale1_, s_.alpha);
    const std::size_t slideFrom = std::clamp<std::size_t>(kWindow / 2 + 1, lo_ + 1, hi_);
    const std::size_t slideTo = std::clamp<std::size_t>(n_ - kWindow / 2, slideFrom, hi_);
    LevelCounts c = counts_;
    std::size_t maybe = 0;
    const auto keepUnslid = [&](std::size_t i0, std::size_t i1) {
      for (std::size_t i = i0; i < i1; ++i) {
        blockCounts_[i - lo_] = c;
        maybe_[maybe++] = static_cast<std::uint32_t>(i - lo_);
      }
    };
    keepUnslid(lo_, slideFrom);
    if (slideTo > slideFrom) {
      const std::size_t s = WindowStart(slideFrom - 1, n_, kWindow);
      const std::size_t found =
          SlideTesting(c, &place1_[s - base1_], slideTo - slideFrom, &blockCounts_[slideFrom - lo_],
                       &d1_[slideFrom - base1_], least, &maybe_[maybe], path_);
      for (std::size_t k = maybe; k < maybe + found; ++k) {
        maybe_[k] += static_cast<std::uint32_t>(slideFrom - lo_);
      }
      maybe += found;
    }
    keepUnslid(slideTo, hi_);
    counts_ = blockCounts_[to - 1 - lo_];
    start_ = WindowStart(to - 1, n_, kWindow);

    // 3. The windows sampled for the scale of the next block.
    ScaleTally tally;
    for (std::size_t i = (from + kSample - 1) / kSample * kSample; i < to; i += kSample) {
      if (i > 0) tally.Add(blockCounts_[i - lo_]);
    }

    // 4. The candidates: of the beats [from, to) the first test left, those
    // whose |dRRs| exceeds the least threshold their own window's counts
    // allow (found for the decisions, which read them again).
    const std::size_t i0 = std::max<std::size_t>(from, 1);
    candidates_ = 0;
    candidateFrom_ = i0;
    for (std::size_t m = 0; m < maybe; ++m) {
      const std::size_t i = lo_ + maybe_[m];
      if (i < i0 || i >= to) continue;
      candidate_[candidates_] = static_cast<std::uint32_t>(i - i0);
      candidates_ += d1_[i - base1_] > Th1Bounds(i).lo;
    }
    return tally.Change(scale1_);
  }

  // The thresholds beat i's window's counts allow (exactly, where its
  // spread says so), found once a block: the decisions of neighbouring
  // candidates read many of the same beats.
  const Range& Th1Bounds(std::size_t i) {
    const std::size_t k = i - lo_;
    if (boundsBlock_[k] != block_) {
      const std::uint16_t spread = SpreadOf(blockCounts_[k], 0, path_);
      if (spread & kExact) {
        th1Bounds_[k] = Exactly(SpreadThresholds(scale1_, s_.alpha)(spread));
      } else {
        const ThresholdRange b = ThresholdBounds(blockCounts_[k], scale1_, range_, s_.alpha, path_);
        th1Bounds_[k] = {b.lo, b.hi};
      }
      boundsBlock_[k] = block_;
    }
    return th1Bounds_[k];
  }

  double Th1Exact(std::size_t i) {
    Cached& c = th1Cache_[i % kCache];
    if (c.key == i + 1) return c.value;
    const std::size_t s = WindowStart(i, n_, kWindow) - base1_;
    c.value =
        ExactThresholdFromPlaces(&place1_[s], &d1_[s], blockCounts_[i - lo_], s_.alpha, path_);
    c.key = i + 1;
    return c.value;
  }

  // ---- The medians of 11, |mRRs| and Th2, where they are needed ----

  // The medians and |mRRs| of beats [base_, base_ + kDeviations), found a
  // chunk at a time; the stretch moves on with the blocks, keeping what it
  // has found, when a block's decisions could read past it. They read from
  // the window of beat lo_ on, and at most kBlock + 3 + 91 beats further
  // (and the window of Th2 before, which the next may slide on from).
  void MoveDeviations() {
    std::size_t from = WindowStart(lo_, n_, kWindow);
    if (held2_ && start2_ < from && from - start2_ <= kSlide) from = start2_;
    constexpr std::size_t kReach = kSlide + kBlock + 4 + kWindow + kChunk;
    if (from >= base_ && from + kReach <= base_ + kDeviations) return;
    const std::size_t base = from / kChunk * kChunk;
    const std::size_t shift = (base - base_) / kChunk;
    const std::size_t chunks = kDeviations / kChunk;
    if (shift >= chunks) {
      ready_ = 0;
    } else {
      const std::size_t keep = (chunks - shift) * kChunk, by = shift * kChunk;
      std::memmove(median_.data(), median_.data() + by, keep * sizeof(double));
      std::memmove(deviation_.data(), deviation_.data() + by, keep * sizeof(double));
      std::memmove(place2_.data(), place2_.data() + by, keep);
      ready_ >>= shift;
    }
    base_ = base;
    held2_ = held2_ && start2_ >= base_;
  }

  // The chunks c .. end - 1, as bits of ready_.
  static std::uint64_t Chunks(std::size_t c, std::size_t end) {
    const std::size_t count = end - c;
    return (count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1) << c;
  }

  // Finds the medians and |mRRs| of beats [from, to) not found yet.
  void EnsureDeviations(std::size_t from, std::size_t to) {
    assert(from >= base_ && to <= base_ + kDeviations);
    std::size_t c = (from - base_) / kChunk;
    const std::size_t end = (to - base_ + kChunk - 1) / kChunk;
    if ((ready_ & Chunks(c, end)) == Chunks(c, end)) return;  // mostly
    while (c < end) {
      if (ready_ >> c & 1) {
        ++c;
        continue;
      }
      std::size_t e = c + 1;
      while (e < end && !(ready_ >> e & 1)) ++e;
      FindDeviations(base_ + c * kChunk, std::min(base_ + e * kChunk, n_));
      ready_ |= Chunks(c, e);
      c = e;
    }
  }

  void FindDeviations(std::size_t from, std::size_t to) {
    double* med = median_.data();
    // The beats whose window of 11 is centred on them, several at a time;
    // the first and last 5 share the windows at the ends.
    const std::size_t inFrom = std::clamp<std::size_t>(from, 5, n_ - 5);
    const std::size_t inTo = std::clamp<std::size_t>(to, inFrom, n_ - 5);
    if (inTo > inFrom) MediansOf11(&rr_[inFrom - 5], inTo - inFrom, med + (inFrom - base_));
    for (std::size_t i = from; i < std::min(inFrom, to); ++i) {
      med[i - base_] = MedianOf11(&rr_[0]);
    }
    for (std::size_t i = std::max(inTo, from); i < to; ++i) {
      med[i - base_] = MedianOf11(&rr_[n_ - 11]);
    }
    AbsDeviations(&rr_[from], &med[from - base_], to - from, &deviation_[from - base_], path_);
    if (placed2_) {
      PlaceAll(scale2_, &deviation_[from - base_], to - from, &place2_[from - base_], path_);
    }
  }

  // Places the |mRRs| found from beat s on among Th2's levels (those found
  // later are placed as they are found; those before s are not read again).
  void PlaceDeviations(std::size_t s) {
    const std::size_t found = (64 - static_cast<std::size_t>(std::countl_zero(ready_))) * kChunk;
    if (base_ + found > s) {
      PlaceAll(scale2_, &deviation_[s - base_], base_ + found - s, &place2_[s - base_], path_);
    }
    placed2_ = true;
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
  // and with a spacing that follows the windows (ScaleTally).
  void Count2(std::size_t s) {
    EnsureDeviations(s, s + kWindow);
    if (!placed2_) {
      std::array<double, kWindow> values;
      std::copy_n(&deviation_[s - base_], kWindow, values.begin());
      scale2_ = ScaleFor(values, 2.0 * range_);
      PlaceDeviations(s);
    }
    if (held2_ && s >= start2_ && s - start2_ <= kSlide) {
      spread2_ = Slide(counts2_, &place2_[start2_ - base_], s - start2_, path_);
    } else {
      counts2_ = CountPlaces(&place2_[s - base_], kWindow, path_);
      spread2_ = SpreadOf(counts2_, 0, path_);
    }
    start2_ = s;
    held2_ = true;
    for (;;) {
      ScaleTally tally;
      tally.Add(counts2_);
      const int change = tally.Change(scale2_);
      if (change == 0) return;
      scale2_.Set(scale2_.exponent() + change);
      PlaceDeviations(s);
      counts2_ = CountPlaces(&place2_[s - base_], kWindow, path_);
      spread2_ = SpreadOf(counts2_, 0, path_);
    }
  }

  // Th2 of a beat: the thresholds its window's counts allow, and the exact
  // value once known (at once where the spread gives it; the counts are
  // kept for the values about the quartiles otherwise).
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
    Count2(WindowStart(k, n_, kWindow));
    if (spread2_ & kExact) {
      f.value = SpreadThresholds(scale2_, s_.alpha)(spread2_);
      f.bounds = Exactly(f.value);
      f.exact = true;
    } else {
      f.counts = counts2_;
      f.scale = scale2_;
      const ThresholdRange b = ThresholdBounds(f.counts, f.scale, 2.0 * range_, s_.alpha, path_);
      f.bounds = {b.lo, b.hi};
      f.exact = false;
    }
    f.key = k + 1;
    return f;
  }

  double Th2Exact(std::size_t k) {
    Th2Figure& f = Th2Of(k);
    if (!f.exact) {
      const std::size_t s = WindowStart(k, n_, kWindow);
      EnsureDeviations(s, s + kWindow);
      f.value = ExactThreshold(&deviation_[s - base_], f.counts, f.scale, s_.alpha, path_);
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

  // The exact figures, as the decision reads them: Th1 and Th2 from their
  // windows' spreads where those give them exactly, else from the values
  // about the quartiles; dRR found once a block.
  double ExactDRR(std::size_t i) {
    const std::size_t k = i - lo_;
    if (exactBlock_[k] != block_) {
      const Range& th1 = Th1Bounds(i);
      exactDRR_[k] = Normalised(Difference(i), th1.lo == th1.hi ? th1.lo : Th1Exact(i));
      exactBlock_[k] = block_;
    }
    return exactDRR_[k];
  }
  double ExactTh2(std::size_t k) {
    const Th2Figure& f = Th2Of(k);
    return f.bounds.lo == f.bounds.hi ? f.bounds.lo : Th2Exact(k);
  }

  class ExactFiguresView {
   public:
    explicit ExactFiguresView(FastClassifier& c) : c_(c) {}
    std::size_t size() const { return c_.n_; }
    double DRR(std::size_t i) const { return i == 0 ? 0.0 : c_.ExactDRR(i); }
    double MRR(std::size_t i) const { return Normalised(c_.DeviationAt(i), c_.ExactTh2(i)); }
    double Th2(std::size_t i) const { return c_.ExactTh2(i); }
    double Difference(std::size_t i) const { return c_.Difference(i); }
    double Median(std::size_t i) const { return c_.MedianAt(i); }
    double Interval(std::size_t i) const { return c_.rr_[i]; }

   private:
    FastClassifier& c_;
  };

  // Decides beat j from bounds, and where they leave it open, makes the
  // figures it read exact one at a time (Th1 of j first, then its
  // neighbours', then Th2) until they settle it: on exact figures every
  // decision is settled.
  Decision DecideCandidate(std::size_t j) {
    // Where the candidate's own threshold is exact, its neighbours' mostly
    // are too (whole milliseconds on the levels): the exact figures.
    if (Th1Bounds(j).lo == Th1Bounds(j).hi) return Decide(ExactFiguresView(*this), j, s_);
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
  LevelPath path_;

  // Th1's levels; the |dRRs| of beats [base1_, filled1_) and their places
  // among the levels (the windows of the block's beats); the counts of the
  // window [start_, start_ + 91) of beat lo_, and those of each beat of the
  // block [lo_, hi_).
  LevelScale scale1_;
  std::size_t base1_ = 0, filled1_ = 0;
  std::array<double, kSpan> d1_;
  std::array<std::uint8_t, kSpan> place1_;
  LevelCounts counts_;
  std::size_t start_ = 0;
  std::size_t lo_ = 0, hi_ = 0;
  alignas(64) std::array<LevelCounts, kBlock + 4> blockCounts_;
  std::array<std::uint32_t, kBlock + 4 + 3> maybe_;  // beats lo_ + maybe_[k] (CountBlock)
  // Th1Bounds of the block's beats, where boundsBlock_ is block_ (the
  // number of blocks begun).
  std::size_t block_ = 0;
  std::array<std::size_t, kBlock + 4> boundsBlock_{};
  std::array<Range, kBlock + 4> th1Bounds_;
  // The exact dRR of the block's beats, where exactBlock_ is block_.
  std::array<std::size_t, kBlock + 4> exactBlock_{};
  std::array<double, kBlock + 4> exactDRR_;
  std::array<std::uint32_t, kBlock> candidate_;  // beats candidateFrom_ + candidate_[k]
  std::size_t candidates_ = 0, candidateFrom_ = 0;
  std::array<Cached, kCache> th1Cache_{};

  // The medians, |mRRs| and places among Th2's levels of beats [base_,
  // base_ + kDeviations); bit c of ready_ is set where chunk c's medians
  // and |mRRs| have been found (the places are those of Th2's window).
  std::size_t base_ = 0;
  std::uint64_t ready_ = 0;
  std::array<double, kDeviations> median_;
  std::array<double, kDeviations> deviation_{};
  std::array<std::uint8_t, kDeviations> place2_;

  // Th2's levels (placed2_: chosen, and the |mRRs| held placed among them),
  // and the counts of the window of |mRRs| [start2_, start2_ + 91) counted
  // last (held2_: its places are still among place2_'s).
  LevelScale scale2_;
  bool placed2_ = false, held2_ = false;
  std::size_t start2_ = 0;
  LevelCounts counts2_;
  std::uint16_t spread2_ = 0;  // SpreadOf counts2_
  std::array<Th2Figure, kCache> th2Cache_{};
};

}  // namespace

bool FastClassesTake(std::size_t n, const SeriesSurvey& survey, const ClassSettings& settings,
                     double* range) {
  if (!survey.finite || n < kMinIntervals || settings.thresholdWindow != kWindow ||
      settings.medianWindow != 11 || !(settings.alpha > 0.0) || !std::isfinite(settings.alpha) ||
      !(settings.c1 >= 0.0)) {
    return false;
  }
  // Every |dRRs| is at most the series' range and every |mRRs| at most
  // twice that (an interval's distance from a median of intervals).
  *range = survey.greatest - survey.least;
  const double largest = std::max(std::fabs(survey.least), std::fabs(survey.greatest));
  return std::isfinite(2.0 * *range) &&
         (*range == 0.0 || largest <= kDynamicRange * survey.leastMagnitude);
}

void ClassifyFromLevels(std::span<const double> rr, double range, const ClassSettings& settings,
                        std::span<BeatFlag> flags, std::size_t first, std::size_t last,
                        LevelPath path) {
  const auto c = std::make_unique<FastClassifier>(rr, range, settings, first, last, path);
  c->Run(flags);
}

}  // namespace vesk::classes
