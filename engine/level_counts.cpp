// Level counts of the beat classes' windows. See level_counts.h.
//
// Each kernel is written plainly, lane by lane, here, and with x86 vector
// instructions in level_counts_x86.cpp (level_kernels.h); the plain version
// is the reference, the others give the same bytes and doubles. Below the
// plain kernels: the choice of path, and what the counts tell of the
// thresholds.

#include "engine/level_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/beat_decision.h"
#include "engine/level_kernels.h"

namespace vesk::classes {
namespace kernels {
namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ---- Plain C++ -----------------------------------------------------------

void PlaceAllPortable(const LevelScale& scale, const double* x, std::size_t count,
                      std::uint8_t* place) {
  for (std::size_t t = 0; t < count; ++t) place[t] = scale.Place(x[t]);
}

void AbsDifferencesPortable(const double* x, std::size_t count, double* d) {
  for (std::size_t t = 0; t < count; ++t) d[t] = std::fabs(x[t + 1] - x[t]);
}

void AbsDeviationsPortable(const double* x, const double* med, std::size_t count, double* m) {
  for (std::size_t t = 0; t < count; ++t) {
    const double d = x[t] - med[t];
    m[t] = std::fabs(d + std::min(d, 0.0));
  }
}

namespace {

void AddRow(LevelCounts& c, const std::uint8_t* row) {
  for (unsigned l = 0; l < kLanes; ++l) c.lane[l] = static_cast<std::uint8_t>(c.lane[l] + row[l]);
}

void SubtractRow(LevelCounts& c, const std::uint8_t* row) {
  for (unsigned l = 0; l < kLanes; ++l) c.lane[l] = static_cast<std::uint8_t>(c.lane[l] - row[l]);
}

}  // namespace

LevelCounts CountPlacesPortable(const std::uint8_t* place, std::size_t count) {
  LevelCounts c;
  for (std::size_t t = 0; t < count; ++t) AddRow(c, kLevelRows.row[place[t]]);
  return c;
}

std::uint16_t SpreadPortable(const LevelCounts& c, unsigned slack) {
  const unsigned k1 = kRank1 + slack, k3 = kRank3 - slack;
  unsigned g = 0;
  for (unsigned l = 0; l < kLevels; ++l) {
    const unsigned v = c.At(l);
    g += (v > k1 && v <= k3) + (v > k1 + 1 && v <= k3 + 1);
  }
  const bool exact = slack == 0 && c.Between() == 0 && c.At(kLevels - 1) > kRank3 + 1;
  return static_cast<std::uint16_t>(g | (exact ? kExact : 0));
}

std::uint16_t SlidePortable(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps) {
  for (std::size_t t = 0; t < steps; ++t) {
    AddRow(c, kLevelRows.row[leaving[t + kWindow]]);
    SubtractRow(c, kLevelRows.row[leaving[t]]);
  }
  return SpreadPortable(c, 0);
}

std::size_t SlideTestingPortable(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                                 LevelCounts* each, const double* d, const SpreadThresholds& least,
                                 std::uint32_t* maybe) {
  std::size_t found = 0;
  for (std::size_t g = 0; g < steps; g += kCoarse) {
    const std::size_t n = std::min(kCoarse, steps - g);
    for (std::size_t k = g; k < g + n; ++k) {
      AddRow(c, kLevelRows.row[leaving[k + kWindow]]);
      SubtractRow(c, kLevelRows.row[leaving[k]]);
      each[k] = c;
    }
    const double th = least(SpreadPortable(each[g + SampleOfGroup(n)], kCoarseSlack));
    for (std::size_t k = g; k < g + n; ++k) {
      maybe[found] = static_cast<std::uint32_t>(k);
      found += d[k] > th ? 1 : 0;
    }
  }
  return found;
}

AboveBits AbovePortable(const LevelCounts& c, unsigned k) {
  AboveBits bits{0, 0};
  for (unsigned l = 0; l < 64; ++l) bits.low |= std::uint64_t{c.At(l) > k} << l;
  for (unsigned l = 64; l < kLevels; ++l) bits.high |= std::uint64_t{c.At(l) > k} << (l - 64);
  return bits;
}

QuartileLevels LocatePortable(const LevelCounts& c) {
  return {FirstSet(AbovePortable(c, kRank1)), FirstSet(AbovePortable(c, kRank1 + 1)),
          FirstSet(AbovePortable(c, kRank3)), FirstSet(AbovePortable(c, kRank3 + 1))};
}

// Bit t of in1 (in3) set where place[t] is at level a .. b (q .. r).
void QuartileMembersPortable(const std::uint8_t* place, const QuartileLevels& l,
                             std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]) {
  for (std::size_t t = 0; t < kWindow; ++t) {
    const unsigned k = place[t] & 127;
    in1[t / 64] |= std::uint64_t{k >= l.a && k <= l.b} << (t % 64);
    in3[t / 64] |= std::uint64_t{k >= l.q && k <= l.r} << (t % 64);
  }
}

// The least, greatest and least magnitude but 0 of rr, into those of
// `out`; true where a value is a NaN (which the minima pass over).
bool SurveyInto(std::span<const double> rr, SeriesSurvey& out) {
  bool nan = false;
  for (const double v : rr) {
    nan = nan || std::isnan(v);
    out.least = std::min(out.least, v);
    out.greatest = std::max(out.greatest, v);
    if (v != 0.0) out.leastMagnitude = std::min(out.leastMagnitude, std::fabs(v));
  }
  return nan;
}

SeriesSurvey Surveyed(SeriesSurvey out, bool nan) {
  out.finite = !nan && std::isfinite(out.least) && std::isfinite(out.greatest);
  return out;
}

SeriesSurvey SurveyPortable(std::span<const double> rr) {
  SeriesSurvey out{true, kInf, -kInf, kInf};
  const bool nan = SurveyInto(rr, out);
  return Surveyed(out, nan);
}

}  // namespace kernels

using namespace kernels;

// ---- The paths -----------------------------------------------------------

std::span<const LevelPath> LevelPaths() {
#if defined(__x86_64__)
  static constexpr LevelPath kAll[] = {LevelPath::kPortable, LevelPath::kSse2, LevelPath::kAvx2,
                                       LevelPath::kAvx512};
  return std::span<const LevelPath>(kAll, HasAvx512() ? 4 : HasAvx2() ? 3 : 2);
#else
  static constexpr LevelPath kAll[] = {LevelPath::kPortable};
  return kAll;
#endif
}

LevelPath FastestLevelPath() {
#if defined(__x86_64__)
  return HasAvx512() ? LevelPath::kAvx512 : HasAvx2() ? LevelPath::kAvx2 : LevelPath::kSse2;
#else
  return LevelPath::kPortable;
#endif
}

// Each call below takes its path; a path this processor does not run is
// never asked for (LevelPaths).
#if defined(__x86_64__)
#define VESK_ON_PATH(path, portable, sse2, avx2, avx512) \
  ((path) == LevelPath::kAvx512 ? (avx512)               \
   : (path) == LevelPath::kAvx2 ? (avx2)                 \
   : (path) == LevelPath::kSse2 ? (sse2)                 \
                                : (portable))
#else
#define VESK_ON_PATH(path, portable, sse2, avx2, avx512) ((void)(path), (portable))
#endif

void LevelScale::Set(int exponent) {
  exponent_ = std::clamp(exponent, kLeast, kGreatest);
  w_ = std::ldexp(1.0, exponent_);
  inverse_ = std::ldexp(1.0, -exponent_);
}

void PlaceAll(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place,
              LevelPath path) {
  VESK_ON_PATH(path, PlaceAllPortable(scale, x, count, place), PlaceAllSse2(scale, x, count, place),
               PlaceAllAvx2(scale, x, count, place), PlaceAllAvx512(scale, x, count, place));
}

void AbsDifferences(const double* x, std::size_t count, double* d, LevelPath path) {
  VESK_ON_PATH(path, AbsDifferencesPortable(x, count, d), AbsDifferencesSse2(x, count, d),
               AbsDifferencesAvx2(x, count, d), AbsDifferencesAvx2(x, count, d));
}

void AbsDeviations(const double* x, const double* med, std::size_t count, double* m,
                   LevelPath path) {
  VESK_ON_PATH(path, AbsDeviationsPortable(x, med, count, m), AbsDeviationsSse2(x, med, count, m),
               AbsDeviationsAvx2(x, med, count, m), AbsDeviationsAvx2(x, med, count, m));
}

LevelCounts CountPlaces(const std::uint8_t* place, std::size_t count, LevelPath path) {
  return VESK_ON_PATH(path, CountPlacesPortable(place, count), CountPlacesSse2(place, count),
                      CountPlacesAvx2(place, count), CountPlacesAvx512(place, count));
}

std::uint16_t Slide(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                    LevelPath path) {
  return VESK_ON_PATH(path, SlidePortable(c, leaving, steps), SlideSse2(c, leaving, steps),
                      SlideAvx2(c, leaving, steps), SlideAvx512(c, leaving, steps));
}

std::size_t SlideTesting(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                         LevelCounts* each, const double* d, const SpreadThresholds& least,
                         std::uint32_t* maybe, LevelPath path) {
  return VESK_ON_PATH(path, SlideTestingPortable(c, leaving, steps, each, d, least, maybe),
                      SlideTestingSse2(c, leaving, steps, each, d, least, maybe),
                      SlideTestingAvx2(c, leaving, steps, each, d, least, maybe),
                      SlideTestingAvx512(c, leaving, steps, each, d, least, maybe));
}

std::uint16_t SpreadOf(const LevelCounts& c, unsigned slack, LevelPath path) {
  assert(slack <= 20);
  return VESK_ON_PATH(path, SpreadPortable(c, slack), SpreadSse2(c, slack), SpreadAvx2(c, slack),
                      SpreadAvx512(c, slack));
}

unsigned FirstAbove(const LevelCounts& c, unsigned k, LevelPath path) {
  return FirstSet(
      VESK_ON_PATH(path, AbovePortable(c, k), AboveSse2(c, k), AboveAvx2(c, k), AboveAvx512(c, k)));
}

QuartileLevels Locate(const LevelCounts& c, LevelPath path) {
  return VESK_ON_PATH(path, LocatePortable(c), LocateSse2(c), LocateAvx2(c), LocateAvx512(c));
}

// Where no value lies between levels and the value of rank 68 is at or
// below the last, the value of each rank up to 68 is the level the counts
// put it at, and the threshold is exact (SpreadOf). Otherwise the value of
// each rank lies above the level below the one the counts put it at (or is
// at least 0) and at or below that level (or `largest`, which every value
// is at most): each quartile lies between the Halfways of those bounds of
// its two ranks, as Halfway rises with each of its operands (the smaller
// first), and the threshold between ThresholdOf those.
ThresholdRange ThresholdBounds(const LevelCounts& c, const LevelScale& scale, double largest,
                               double alpha, LevelPath path) {
  const QuartileLevels l = Locate(c, path);
  if (c.Between() == 0 && l.r < kLevels) {
    const double t = ThresholdOf(Halfway(scale.Level(l.a), scale.Level(l.b)),
                                 Halfway(scale.Level(l.q), scale.Level(l.r)), alpha);
    return {t, t};
  }
  const auto low = [&](unsigned k) { return k > 0 ? scale.Level(k - 1) : 0.0; };
  const auto high = [&](unsigned k) {
    return k < kLevels ? std::min(scale.Level(k), largest) : largest;
  };
  const double q1Low = Halfway(low(l.a), low(l.b)), q1High = Halfway(high(l.a), high(l.b));
  const double q3Low = Halfway(low(l.q), low(l.r)), q3High = Halfway(high(l.q), high(l.r));
  return {std::max(0.0, ThresholdOf(q1High, q3Low, alpha)), ThresholdOf(q1Low, q3High, alpha)};
}

namespace {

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

// The threshold from the values about each quartile, around1[0 .. n1-1]
// (those above the level below a and at or below level b, below1 values
// lying lower) and around3 likewise: sorted, they give the two ranks of
// each quartile, and the quartiles as SortedWindow::Quantile computes them.
double ThresholdFromAround(double* around1, std::size_t n1, unsigned below1, double* around3,
                           std::size_t n3, unsigned below3, double alpha) {
  SortFew(around1, n1);
  SortFew(around3, n3);
  assert(kRank1 + 1 - below1 < n1 && kRank3 + 1 - below3 < n3);
  const double q1 = Halfway(around1[kRank1 - below1], around1[kRank1 + 1 - below1]);
  const double q3 = Halfway(around3[kRank3 - below3], around3[kRank3 + 1 - below3]);
  return ThresholdOf(q1, q3, alpha);
}

}  // namespace

double ExactThreshold(const double* x, const LevelCounts& c, const LevelScale& scale, double alpha,
                      LevelPath path) {
  const QuartileLevels l = Locate(c, path);
  const double above1 = l.a > 0 ? scale.Level(l.a - 1) : -kInf;
  const double upTo1 = l.b < kLevels ? scale.Level(l.b) : kInf;
  const double above3 = l.q > 0 ? scale.Level(l.q - 1) : -kInf;
  const double upTo3 = l.r < kLevels ? scale.Level(l.r) : kInf;
  std::array<double, kWindow> around1, around3;
  std::size_t n1 = 0, n3 = 0;
  for (std::size_t t = 0; t < kWindow; ++t) {
    const double v = x[t];
    around1[n1] = v;
    n1 += static_cast<std::size_t>((v > above1) & (v <= upTo1));
    around3[n3] = v;
    n3 += static_cast<std::size_t>((v > above3) & (v <= upTo3));
  }
  return ThresholdFromAround(around1.data(), n1, l.a > 0 ? c.At(l.a - 1) : 0, around3.data(), n3,
                             l.q > 0 ? c.At(l.q - 1) : 0, alpha);
}

double ExactThresholdFromPlaces(const std::uint8_t* place, const double* x, const LevelCounts& c,
                                double alpha, LevelPath path) {
  const QuartileLevels l = Locate(c, path);
  std::uint64_t in1[2] = {0, 0}, in3[2] = {0, 0};
  VESK_ON_PATH(path, QuartileMembersPortable(place, l, in1, in3),
               QuartileMembersSse2(place, l, in1, in3), QuartileMembersAvx2(place, l, in1, in3),
               QuartileMembersAvx2(place, l, in1, in3));
  const auto gather = [&](const std::uint64_t(&in)[2], double* out) {
    std::size_t n = 0;
    for (unsigned half = 0; half < 2; ++half) {
      for (std::uint64_t bits = in[half]; bits != 0; bits &= bits - 1) {
        out[n++] = x[64 * half + static_cast<std::size_t>(std::countr_zero(bits))];
      }
    }
    return n;
  };
  std::array<double, kWindow> around1, around3;
  const std::size_t n1 = gather(in1, around1.data());
  const std::size_t n3 = gather(in3, around3.data());
  return ThresholdFromAround(around1.data(), n1, l.a > 0 ? c.At(l.a - 1) : 0, around3.data(), n3,
                             l.q > 0 ? c.At(l.q - 1) : 0, alpha);
}

LevelScale ScaleFor(std::array<double, kWindow> values, double fallback) {
  std::nth_element(values.begin(), values.begin() + kRank3 + 1, values.end());
  double typical = values[kRank3 + 1];
  if (typical == 0.0) typical = *std::max_element(values.begin(), values.end());
  if (typical == 0.0) typical = fallback;
  // The least spacing w with typical <= 126 w (so that 63 w < typical).
  const double least = typical / (kLevels - 1);
  int exponent = std::ilogb(least);
  if (std::ldexp(1.0, exponent) < least) ++exponent;
  LevelScale scale;
  scale.Set(exponent);
  return scale;
}

SeriesSurvey SurveySeries(std::span<const double> rr, LevelPath path) {
  return VESK_ON_PATH(path, SurveyPortable(rr), SurveySse2(rr), SurveyAvx2(rr), SurveyAvx2(rr));
}

#undef VESK_ON_PATH

}  // namespace vesk::classes
