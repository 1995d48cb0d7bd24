// Level counts: a window of 91 values (|dRRs| or |mRRs| of the beat
// classes, beat_classes.h) counted among 63 evenly spaced levels, a byte a
// level, so that the window's quartiles and threshold are bounded in a few
// vector operations instead of being found in a sorted window. The fast
// classes (fast_classes.cpp) slide these counts along the series; the
// bounds they give, and the exact thresholds found from them where the
// bounds are not enough, are the same doubles as the definition's
// (SortedWindow::Quantile, ThresholdOf).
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

// Levels 0 .. 62 (kLevels stands for "above them all"), counted in the 63
// first of 64 byte lanes; the last lane counts the values that lie between
// two levels.
constexpr unsigned kLevels = 63;
constexpr unsigned kLanes = 64;
constexpr unsigned kBetweenLane = 63;

// The ways the kernels run. kPortable is plain C++; kSse2 is x86-64's
// baseline vector extension (every x86-64 processor has it).
enum class LevelPath : std::uint8_t { kPortable, kSse2 };

// The paths this processor runs, kPortable first; and the fastest of them,
// which every call takes unless told otherwise.
std::span<const LevelPath> LevelPaths();
LevelPath FastestLevelPath();

// Levels: the multiples l * w (l = 0 .. 62) of a power of two w. Every
// level is a double exactly, and so is x / w for the values x compared
// with them, so that whether x lies above a level, or on it, is exact.
class LevelScale {
 public:
  int exponent() const { return exponent_; }
  void Set(int exponent);
  bool CanGrow() const { return exponent_ < kGreatest; }
  bool CanShrink() const { return exponent_ > kLeast; }
  double Level(std::size_t l) const { return static_cast<double>(l) * w_; }
  double inverse() const { return inverse_; }

  // Where x (>= 0) lies, in a byte: the first level it does not lie above
  // (the least l with x <= l * w, ceil(x / w), or kLevels), plus 64 where it
  // is not l * w itself. The quotient is exact as long as it does not fall
  // below the normal doubles, which the fast classes' series ensure
  // (kDynamicRange, fast_classes.h).
  std::uint8_t Place(double x) const {
    const double q = x * inverse_;
    const double t = q < static_cast<double>(kLevels) ? q : static_cast<double>(kLevels);
    const auto below = static_cast<unsigned>(t);
    const unsigned between = static_cast<double>(below) < t ? 1u : 0u;
    return static_cast<std::uint8_t>((below + between) | between << 6);
  }

 private:
  static constexpr int kLeast = -1000;  // w and 63 w stay normal doubles
  static constexpr int kGreatest = 1000;
  int exponent_ = 0;
  double w_ = 1.0;
  double inverse_ = 1.0;
};

// Place of each of x[0 .. count-1], into place[0 .. count-1].
void PlaceAll(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place,
              LevelPath path = FastestLevelPath());

// The counts of a window's values at or below each level: lane[l] = the
// number of values x with x <= l * w (at most 91), and lane[63] how many of
// them lie between two levels (above level 62 counts as above them all). A
// value placed at level k counts in lanes k .. 62, so that entering and
// leaving are the addition and subtraction of a row of ones.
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
void Slide(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
           LevelPath path = FastestLevelPath());

// Slide, keeping the counts after each step in each[t] and their
// LevelsBetweenQuartiles in gap[t].
void SlideKeeping(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps, LevelCounts* each,
                  std::uint8_t* gap, LevelPath path = FastestLevelPath());

// The number of levels with more than 23 values, and at most 67, at or
// below them: q - b, for b and q the first levels with more than 23 and
// more than 67 (the counts rise with the level).
unsigned LevelsBetweenQuartiles(const LevelCounts& c, LevelPath path = FastestLevelPath());

// Bit l set where lane[l] > k, for the levels l = 0 .. 62.
std::uint64_t Above(const LevelCounts& c, unsigned k, LevelPath path = FastestLevelPath());

// The first level with more than k values at or below it; kLevels if none.
unsigned FirstAbove(const LevelCounts& c, unsigned k, LevelPath path = FastestLevelPath());

// The levels the quartiles' values lie among: the first levels with more
// than 22, 23, 67 and 68 values at or below them. The value of rank 22
// lies above level a - 1 and at or below level a, and so on.
struct QuartileLevels {
  unsigned a, b, q, r;
};
QuartileLevels Locate(const LevelCounts& c, LevelPath path = FastestLevelPath());

// Numpy's linear interpolation halfway between two neighbours (t = 0.5, as
// at 22.5 and 67.5), as SortedWindow::Quantile computes it.
inline double Halfway(double a, double b) { return b - (b - a) * (1.0 - 0.5); }

// The least thresholds that levels b and q allow, by g = q - b
// (LevelsBetweenQuartiles): Q1 is at most level b (the value of rank 23
// is), and Q3 above level q - 1 (the value of rank 67 is). Each is
// ThresholdOf those levels, which is exact in this order of operations
// (their difference, g - 1 levels, is a whole multiple of w), and bounds the
// threshold from below, as rounding keeps the order of its operands.
class LeastThresholds {
 public:
  LeastThresholds(const LevelScale& scale, double alpha);
  double operator()(unsigned g) const { return least_[g]; }

 private:
  std::array<double, kLevels + 1> least_;
};

// The thresholds a window's counts allow: lo <= the threshold <= hi, and
// lo == hi where the counts give it exactly. `largest` is a value no value
// of the window exceeds.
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

// The change of spacing after windows counted in `scale`: where more than
// an eighth of `windows` windows had Q3 above the levels (aboveAll of
// them), or every one at or below level 30 (`highest` the highest level of
// any Q3), the next levels are twice (+1) or half (-1) as far apart, so
// that Q3 lies about level 31 to 62; else 0.
int ScaleChange(std::size_t aboveAll, unsigned highest, std::size_t windows,
                const LevelScale& scale);

// Levels that hold the 68th smallest of values[0 .. 90] at about level 31
// to 62 (or, where it is 0, the largest; where that is 0 too, `fallback`).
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
