// Level counts: a window of 91 values (|dRRs| or |mRRs| of the beat
// classes, beat_classes.h) counted among 127 evenly spaced levels, a byte a
// level, so that the window's quartiles and threshold are found, or
// bounded, in a few vector operations instead of a sorted window. The fast
// classes (fast_classes.cpp) slide these counts along the series. Where
// every value a quartile is interpolated from lies on a level (as whole
// milliseconds do at a spacing of 1 or less), the counts give the
// threshold exactly; elsewhere they bound it, and the exact threshold is
// found from the few values about the quartiles. Either way the threshold
// is the definition's double (SortedWindow::Quantile, ThresholdOf).
//
// The kernels run in one of several ways (LevelPath): plain C++, which
// every processor runs, and the x86 vector extensions where the processor
// has them; each gives the same bytes and doubles as the plain one, which
// the engine's tests check against each other. Internal to the beat
// classes; nothing here does I/O.

#ifndef VESK_ENGINE_LEVEL_COUNTS_H_
#define VESK_ENGINE_LEVEL_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vesk::classes {

// The window's length, and the ranks (from 0) of its quartiles' order
// statistics: with numpy's interpolation, Q1 lies halfway from the 22nd to
// the 23rd smallest of 91 values and Q3 from the 67th to the 68th.
constexpr std::size_t kWindow = 91;
constexpr unsigned kRank1 = 22;
constexpr unsigned kRank3 = 67;

// Levels 0 .. 126 (kLevels stands for "above them all"), counted in the
// first 127 of 128 byte lanes; the last lane counts the values that lie
// between two levels.
constexpr unsigned kLevels = 127;
constexpr unsigned kLanes = 128;
constexpr unsigned kBetweenLane = 127;

// The ways the kernels run. kPortable is plain C++; kSse2 is x86-64's
// baseline vector extension (every x86-64 processor has it), kAvx2 its
// registers of 32 bytes (most since 2013), kAvx512 those of 64 for the
// counts (AVX-512 BW; AVX2 for the rest).
enum class LevelPath : std::uint8_t { kPortable, kSse2, kAvx2, kAvx512 };

// The paths this processor runs, kPortable first; and the fastest of them,
// which every call takes unless told otherwise.
std::span<const LevelPath> LevelPaths();
LevelPath FastestLevelPath();

// Levels: the multiples l * w (l = 0 .. 126) of a power of two w. Every
// level is a double exactly, and so is x / w for the values x compared
// with them, so that whether x lies above a level, or on it, is exact.
class LevelScale {
 public:
  int exponent() const { return exponent_; }
  void Set(int exponent);
  bool CanGrow() const { return exponent_ < kGreatest; }
  bool CanShrink() const { return exponent_ > kLeast; }
  double Level(std::size_t l) const { return static_cast<double>(l) * w_; }
  double spacing() const { return w_; }
  double inverse() const { return inverse_; }

  // Where x (>= 0) lies, in a byte: the first level it does not lie above
  // (the least l with x <= l * w, ceil(x / w), or kLevels), plus 128 where
  // it is not l * w itself. The quotient is exact as long as it does not
  // fall below the normal doubles, which the fast classes' series ensure
  // (kDynamicRange, fast_classes.cpp).
  std::uint8_t Place(double x) const {
    const double q = x * inverse_;
    const double t = q < static_cast<double>(kLevels) ? q : static_cast<double>(kLevels);
    const auto below = static_cast<unsigned>(t);
    const unsigned between = static_cast<double>(below) < t ? 1u : 0u;
    return static_cast<std::uint8_t>((below + between) | between << 7);
  }

 private:
  static constexpr int kLeast = -1000;  // w and 127 w stay normal doubles
  static constexpr int kGreatest = 1000;
  int exponent_ = 0;
  double w_ = 1.0;
  double inverse_ = 1.0;
};

// Place of each of x[0 .. count-1], into place[0 .. count-1].
void PlaceAll(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place,
              LevelPath path = FastestLevelPath());

// |x[t + 1] - x[t]| into d[t], t = 0 .. count-1: the values the windows of
// |dRRs| count.
void AbsDifferences(const double* x, std::size_t count, double* d,
                    LevelPath path = FastestLevelPath());

// |mRRs| into m[t], t = 0 .. count-1, for the intervals x[t] and their
// medians med[t]: |d + min(d, 0)| for d = x[t] - med[t], which is |d|
// doubled where d is negative (d + d is 2 d exactly, and min(d, 0) is d
// itself where d is 0 or -0): the values the windows of |mRRs| count.
void AbsDeviations(const double* x, const double* med, std::size_t count, double* m,
                   LevelPath path = FastestLevelPath());

// The counts of a window's values at or below each level: lane[l] = the
// number of values x with x <= l * w (at most 91), and lane[127] how many
// of them lie between two levels (above level 126 counts as above them
// all). A value placed at level k counts in lanes k .. 126, so that
// entering and leaving are the addition and subtraction of a row of ones.
struct LevelCounts {
  alignas(16) std::array<std::uint8_t, kLanes> lane{};

  unsigned At(unsigned l) const { return lane[l]; }
  unsigned Between() const { return lane[kBetweenLane]; }
};

// The counts of the values at the places place[0 .. count-1].
LevelCounts CountPlaces(const std::uint8_t* place, std::size_t count,
                        LevelPath path = FastestLevelPath());

// Slides the window of `c` `steps` values on: at step t the value placed at
// leaving[t] leaves and the one placed at leaving[t + kWindow] enters.
// Returns the SpreadOf the counts it leaves in c.
std::uint16_t Slide(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                    LevelPath path = FastestLevelPath());

// What a window's counts say of its threshold: the spread of its
// quartiles in levels, G = (q + r) - (a + b) for a, b, q and r the levels of
// the values of ranks 22, 23, 67 and 68 (Locate), plus kExact where those
// values all lie on their levels (no value between levels, the value of
// rank 68 at or below level 126): the threshold is then exactly
// alpha * ((G * w) / 4), the definition's double, as the quartiles are
// (a + b) * w / 2 and (q + r) * w / 2 and every step of ThresholdOf is
// exact up to the last multiplication. Otherwise the threshold is at least
// alpha * (((G - 2) * w) / 4) (SpreadThresholds). G is at most 2 * 126.
//
// With a slack s > 0, the same of ranks 22 + s, 23 + s, 67 - s and 68 - s
// (never exact): a spread no greater than that of any window whose counts
// differ from c's by at most s in every lane, as those of the beats up to s
// beats away do (each step of a slide changes each lane by at most 1).
constexpr std::uint16_t kExact = 256;
std::uint16_t SpreadOf(const LevelCounts& c, unsigned slack = 0,
                       LevelPath path = FastestLevelPath());

// The thresholds a spread gives (SpreadOf): exactly, or the least.
class SpreadThresholds {
 public:
  SpreadThresholds(const LevelScale& scale, double alpha) : w_(scale.spacing()), alpha_(alpha) {}
  // The threshold, exact or least, as SpreadOf describes it.
  double operator()(std::uint16_t spread) const {
    const unsigned g = spread & 255;
    if (spread & kExact) return alpha_ * ((static_cast<double>(g) * w_) * 0.25);
    return g < 2 ? 0.0 : alpha_ * ((static_cast<double>(g - 2) * w_) * 0.25);
  }
  double spacing() const { return w_; }
  double alpha() const { return alpha_; }

 private:
  double w_, alpha_;
};

// Slide, keeping the counts after each step in each[t], and testing each
// step's window as it goes: d[t] is the value
// of the beat whose window step t makes, and t is noted in maybe[] (in
// order; returns how many) where d[t] exceeds the least threshold of the
// spread with a slack of kCoarseSlack of one step of its group of kCoarse
// (the second, or the only one): a step left out has d[t] below its
// window's threshold. maybe must have room for steps + 3 (the vector
// versions write a group's four at once).
constexpr std::size_t kCoarse = 4;
constexpr unsigned kCoarseSlack = 2;
std::size_t SlideTesting(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                         LevelCounts* each, const double* d, const SpreadThresholds& least,
                         std::uint32_t* maybe, LevelPath path = FastestLevelPath());

// The first level with more than k values at or below it; kLevels if none
// (the counts rise with the level).
unsigned FirstAbove(const LevelCounts& c, unsigned k, LevelPath path = FastestLevelPath());

// The levels the quartiles' values lie among: the first levels with more
// than 22, 23, 67 and 68 values at or below them. The value of rank 22
// lies above level a - 1 and at or below level a, and so on.
struct QuartileLevels {
  std::uint8_t a, b, q, r;  // a byte each: the four fit in one register
};
QuartileLevels Locate(const LevelCounts& c, LevelPath path = FastestLevelPath());

// Numpy's linear interpolation halfway between two neighbours (t = 0.5, as
// at 22.5 and 67.5), as SortedWindow::Quantile computes it.
inline double Halfway(double a, double b) { return b - (b - a) * (1.0 - 0.5); }

// The thresholds a window's counts allow: lo <= the threshold <= hi, and
// lo == hi where the counts give it exactly (SpreadOf). `largest` is a
// value no value of the window exceeds.
struct ThresholdRange {
  double lo;
  double hi;
};
ThresholdRange ThresholdBounds(const LevelCounts& c, const LevelScale& scale, double largest,
                               double alpha, LevelPath path = FastestLevelPath());

// The exact threshold of the 91 values x[0 .. 90], counted in c among the
// levels of `scale`: as the definition finds it, from the values that lie
// about each quartile's levels.
double ExactThreshold(const double* x, const LevelCounts& c, const LevelScale& scale, double alpha,
                      LevelPath path = FastestLevelPath());

// ExactThreshold, telling the values about the quartiles from their places
// place[0 .. 90] (Place, in the levels c was counted in) instead of their
// values.
double ExactThresholdFromPlaces(const std::uint8_t* place, const double* x, const LevelCounts& c,
                                double alpha, LevelPath path = FastestLevelPath());

// The windows counted in one spacing, tallied for the next, by the value
// of rank 68, the higher of Q3's two (which must lie on the levels for the
// threshold to be exact): where more than an eighth of them had it above
// the levels, the next levels are twice as far apart (+1); where every one
// had it at or below level 63, and not every one at level 0, and some value
// lay between levels, half as far (-1); so that it lies about level 64 to
// 126. (Where every value lies on a level, as whole milliseconds do at a
// spacing of 1, closer levels tell no more.) Neither change undoes the
// other: above level 126 is above level 63 at twice the spacing, and at or
// below level 63 at or below level 126 at half of it.
class ScaleTally {
 public:
  void Add(const LevelCounts& c) {
    ++windows_;
    // The value of rank 68 lies above level l where at most 68 values lie
    // at or below it.
    constexpr unsigned kRank = kRank3 + 1;
    aboveAll_ += c.At(kLevels - 1) <= kRank ? 1 : 0;
    allLow_ = allLow_ && c.At(kLevels / 2) > kRank;
    anyAboveZero_ = anyAboveZero_ || c.At(0) <= kRank;
    anyBetween_ = anyBetween_ || c.Between() > 0;
  }
  int Change(const LevelScale& scale) const {
    if (aboveAll_ * 8 > windows_ && scale.CanGrow()) return 1;
    if (allLow_ && anyAboveZero_ && anyBetween_ && scale.CanShrink()) return -1;
    return 0;
  }

 private:
  std::size_t windows_ = 0, aboveAll_ = 0;
  bool allLow_ = true, anyAboveZero_ = false, anyBetween_ = false;
};

// Levels that hold the 69th smallest of values[0 .. 90] (rank 68) at level
// 64 to 126 (or, where it is 0, the largest; where that is 0 too,
// `fallback`).
LevelScale ScaleFor(std::array<double, kWindow> values, double fallback);

// What a series is, read once: whether every value is finite, its least and
// greatest values, and its least magnitude but 0 (+inf if none).
struct SeriesSurvey {
  bool finite = true;
  double least = 0.0, greatest = 0.0, leastMagnitude = 0.0;
};
SeriesSurvey SurveySeries(std::span<const double> rr, LevelPath path = FastestLevelPath());

}  // namespace vesk::classes

#endif  // VESK_ENGINE_LEVEL_COUNTS_H_
