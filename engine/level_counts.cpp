// Level counts of the beat classes' windows. See level_counts.h.
//
// Each kernel is written twice: plainly, lane by lane, and where the
// processor has them with x86 vector instructions. The plain version is
// the reference; the others must give the same bytes and doubles.

#include "engine/level_counts.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/beat_decision.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vesk::classes {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The row of ones a value at each place adds to the counts: lanes k .. 62
// for a value at level k (k = place & 63), and the between lane where the
// value lies between levels (place >= 64, below the top).
struct LevelRows {
  alignas(64) std::uint8_t row[128][kLanes];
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

// ---- Plain C++ -----------------------------------------------------------

void PlaceAllPortable(const LevelScale& scale, const double* x, std::size_t count,
                      std::uint8_t* place) {
  for (std::size_t t = 0; t < count; ++t) place[t] = scale.Place(x[t]);
}

void AddRow(LevelCounts& c, const std::uint8_t* row) {
  for (unsigned l = 0; l < kLanes; ++l) c.lane[l] = static_cast<std::uint8_t>(c.lane[l] + row[l]);
}

void SubtractRow(LevelCounts& c, const std::uint8_t* row) {
  for (unsigned l = 0; l < kLanes; ++l) c.lane[l] = static_cast<std::uint8_t>(c.lane[l] - row[l]);
}

LevelCounts CountPlacesPortable(const std::uint8_t* place, std::size_t count) {
  LevelCounts c;
  for (std::size_t t = 0; t < count; ++t) AddRow(c, kLevelRows.row[place[t]]);
  return c;
}

void SlidePortable(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps,
                   LevelCounts* each, std::uint8_t* gap) {
  for (std::size_t t = 0; t < steps; ++t) {
    AddRow(c, kLevelRows.row[leaving[t + kWindow]]);
    SubtractRow(c, kLevelRows.row[leaving[t]]);
    if (each != nullptr) {
      each[t] = c;
      gap[t] = static_cast<std::uint8_t>(LevelsBetweenQuartiles(c, LevelPath::kPortable));
    }
  }
}

unsigned LevelsBetweenQuartilesPortable(const LevelCounts& c) {
  unsigned between = 0;
  for (unsigned l = 0; l < kLevels; ++l) {
    const unsigned v = c.At(l);
    between += v > kRank1 + 1 && v <= kRank3 ? 1 : 0;
  }
  return between;
}

std::uint64_t AbovePortable(const LevelCounts& c, unsigned k) {
  std::uint64_t bits = 0;
  for (unsigned l = 0; l < kLevels; ++l) bits |= std::uint64_t{c.At(l) > k} << l;
  return bits;
}

// Bit t of in1 (in3) set where place[t] is at level a .. b (q .. r).
void QuartileMembersPortable(const std::uint8_t* place, const QuartileLevels& l,
                             std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]) {
  for (std::size_t t = 0; t < kWindow; ++t) {
    const unsigned k = place[t] & 63;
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

// ---- SSE2 ----------------------------------------------------------------

#if defined(__x86_64__)

// The same operations four values at a time (the quotients are at most 63,
// so that their truncation to 32 bits is the scalar one; each comparison's
// mask, 0 or -1, adds the 1 and, masked, the 64 of `between`).
void PlaceAllSse2(const LevelScale& scale, const double* x, std::size_t count,
                  std::uint8_t* place) {
  std::size_t t = 0;
  const __m128d inverse = _mm_set1_pd(scale.inverse()), top = _mm_set1_pd(kLevels);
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
  PlaceAllPortable(scale, x + t, count - t, place + t);
}

// The counts in four registers of 16 lanes.
struct Counts4 {
  __m128i r0, r1, r2, r3;
};

Counts4 Load(const LevelCounts& c) {
  const auto* p = reinterpret_cast<const __m128i*>(c.lane.data());
  return {_mm_load_si128(p), _mm_load_si128(p + 1), _mm_load_si128(p + 2), _mm_load_si128(p + 3)};
}

void Store(const Counts4& v, LevelCounts& c) {
  auto* p = reinterpret_cast<__m128i*>(c.lane.data());
  _mm_store_si128(p, v.r0), _mm_store_si128(p + 1, v.r1);
  _mm_store_si128(p + 2, v.r2), _mm_store_si128(p + 3, v.r3);
}

__m128i Row(const std::uint8_t* row, int i) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(row) + i);
}

LevelCounts CountPlacesSse2(const std::uint8_t* place, std::size_t count) {
  Counts4 c{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint8_t* row = kLevelRows.row[place[t]];
    c.r0 = _mm_add_epi8(c.r0, Row(row, 0)), c.r1 = _mm_add_epi8(c.r1, Row(row, 1));
    c.r2 = _mm_add_epi8(c.r2, Row(row, 2)), c.r3 = _mm_add_epi8(c.r3, Row(row, 3));
  }
  LevelCounts out;
  Store(c, out);
  return out;
}

// 1 in the lanes where c > 23 and not c > 67, summed over the levels (the
// between lane left out).
unsigned LevelsBetweenQuartilesSse2(const Counts4& c) {
  const __m128i k1 = _mm_set1_epi8(static_cast<char>(kRank1 + 1));
  const __m128i k3 = _mm_set1_epi8(static_cast<char>(kRank3));
  const auto in = [&](__m128i v) {
    return _mm_sub_epi8(_mm_cmpgt_epi8(v, k3), _mm_cmpgt_epi8(v, k1));
  };
  const __m128i levels =
      _mm_set_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i sum = _mm_add_epi8(_mm_add_epi8(in(c.r0), in(c.r1)),
                                   _mm_add_epi8(in(c.r2), _mm_and_si128(in(c.r3), levels)));
  const __m128i sums = _mm_sad_epu8(sum, _mm_setzero_si128());
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                               _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

void SlideSse2(LevelCounts& counts, const std::uint8_t* leaving, std::size_t steps,
               LevelCounts* each, std::uint8_t* gap) {
  Counts4 c = Load(counts);
  for (std::size_t t = 0; t < steps; ++t) {
    const std::uint8_t* up = kLevelRows.row[leaving[t + kWindow]];
    const std::uint8_t* down = kLevelRows.row[leaving[t]];
    c.r0 = _mm_sub_epi8(_mm_add_epi8(c.r0, Row(up, 0)), Row(down, 0));
    c.r1 = _mm_sub_epi8(_mm_add_epi8(c.r1, Row(up, 1)), Row(down, 1));
    c.r2 = _mm_sub_epi8(_mm_add_epi8(c.r2, Row(up, 2)), Row(down, 2));
    c.r3 = _mm_sub_epi8(_mm_add_epi8(c.r3, Row(up, 3)), Row(down, 3));
    if (each != nullptr) {
      Store(c, each[t]);
      gap[t] = static_cast<std::uint8_t>(LevelsBetweenQuartilesSse2(c));
    }
  }
  Store(c, counts);
}

std::uint64_t AboveSse2(const LevelCounts& counts, unsigned k) {
  const Counts4 c = Load(counts);
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  const auto part = [&](__m128i v) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, kk)))};
  };
  return part(c.r0) | part(c.r1) << 16 | part(c.r2) << 32 | part(c.r3) << 48;
}

void QuartileMembersSse2(const std::uint8_t* place, const QuartileLevels& l,
                         std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]) {
  alignas(16) std::uint8_t bytes[96] = {};
  std::memcpy(bytes, place, kWindow);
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
  // The bytes past the window are 0, which may be at level a or q.
  const std::uint64_t valid = (std::uint64_t{1} << (kWindow - 64)) - 1;
  in1[1] &= valid;
  in3[1] &= valid;
}

// Two values at a time; a NaN is noted on its own (the minima and maxima
// pass over it).
SeriesSurvey SurveySse2(std::span<const double> rr) {
  const __m128d sign = _mm_set1_pd(-0.0), inf = _mm_set1_pd(kInf), zero = _mm_setzero_pd();
  __m128d least = inf, greatest = _mm_set1_pd(-kInf), magnitude = inf, unordered = zero;
  std::size_t i = 0;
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
  SeriesSurvey out;
  _mm_storeu_pd(lanes, least);
  out.least = std::min(lanes[0], lanes[1]);
  _mm_storeu_pd(lanes, greatest);
  out.greatest = std::max(lanes[0], lanes[1]);
  _mm_storeu_pd(lanes, magnitude);
  out.leastMagnitude = std::min(lanes[0], lanes[1]);
  const bool tailNan = SurveyInto(rr.subspan(i), out);
  return Surveyed(out, tailNan || _mm_movemask_pd(unordered) != 0);
}

#endif  // __x86_64__

}  // namespace

// ---- The paths -----------------------------------------------------------

std::span<const LevelPath> LevelPaths() {
#if defined(__x86_64__)
  static constexpr LevelPath kPaths[] = {LevelPath::kPortable, LevelPath::kSse2};
#else
  static constexpr LevelPath kPaths[] = {LevelPath::kPortable};
#endif
  return kPaths;
}

LevelPath FastestLevelPath() {
#if defined(__x86_64__)
  return LevelPath::kSse2;
#else
  return LevelPath::kPortable;
#endif
}

// Each call below takes its path; a path this processor does not run is
// never asked for (LevelPaths).
#if defined(__x86_64__)
#define VESK_ON_PATH(path, portable, sse2) ((path) == LevelPath::kSse2 ? (sse2) : (portable))
#else
#define VESK_ON_PATH(path, portable, sse2) (portable)
#endif

void LevelScale::Set(int exponent) {
  exponent_ = std::clamp(exponent, kLeast, kGreatest);
  w_ = std::ldexp(1.0, exponent_);
  inverse_ = std::ldexp(1.0, -exponent_);
}

void PlaceAll(const LevelScale& scale, const double* x, std::size_t count, std::uint8_t* place,
              LevelPath path) {
  VESK_ON_PATH(path, PlaceAllPortable(scale, x, count, place),
               PlaceAllSse2(scale, x, count, place));
}

LevelCounts CountPlaces(const std::uint8_t* place, std::size_t count, LevelPath path) {
  return VESK_ON_PATH(path, CountPlacesPortable(place, count), CountPlacesSse2(place, count));
}

void Slide(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps, LevelPath path) {
  VESK_ON_PATH(path, SlidePortable(c, leaving, steps, nullptr, nullptr),
               SlideSse2(c, leaving, steps, nullptr, nullptr));
}

void SlideKeeping(LevelCounts& c, const std::uint8_t* leaving, std::size_t steps, LevelCounts* each,
                  std::uint8_t* gap, LevelPath path) {
  VESK_ON_PATH(path, SlidePortable(c, leaving, steps, each, gap),
               SlideSse2(c, leaving, steps, each, gap));
}

unsigned LevelsBetweenQuartiles(const LevelCounts& c, LevelPath path) {
  return VESK_ON_PATH(path, LevelsBetweenQuartilesPortable(c), LevelsBetweenQuartilesSse2(Load(c)));
}

std::uint64_t Above(const LevelCounts& c, unsigned k, LevelPath path) {
  const std::uint64_t bits = VESK_ON_PATH(path, AbovePortable(c, k), AboveSse2(c, k));
  return bits & ~(std::uint64_t{1} << kBetweenLane);
}

unsigned FirstAbove(const LevelCounts& c, unsigned k, LevelPath path) {
  // The counts rise with the level: the first set bit.
  return static_cast<unsigned>(std::countr_zero(Above(c, k, path) | std::uint64_t{1} << kLevels));
}

QuartileLevels Locate(const LevelCounts& c, LevelPath path) {
  return {FirstAbove(c, kRank1, path), FirstAbove(c, kRank1 + 1, path), FirstAbove(c, kRank3, path),
          FirstAbove(c, kRank3 + 1, path)};
}

LeastThresholds::LeastThresholds(const LevelScale& scale, double alpha) {
  const double halfW = scale.Level(1) / 2.0;
  for (std::size_t g = 0; g <= kLevels; ++g) {
    least_[g] = std::max(0.0, alpha * ((static_cast<double>(g) - 1.0) * halfW));
  }
}

// Where no value lies between levels and the value of rank 68 is at or
// below the last, the value of each rank up to 68 is the level the counts
// put it at, and the threshold is exact (as whole milliseconds are, at a
// spacing of 1 or less). Otherwise the value of each rank lies above the
// level below the one the counts put it at (or is at least 0) and at or
// below that level (or `largest`, which every value is at most): each
// quartile lies between the Halfways of those bounds of its two ranks, as
// Halfway rises with each of its operands (the smaller first), and the
// threshold between ThresholdOf those.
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
               QuartileMembersSse2(place, l, in1, in3));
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

// Q3 above level 62 is above level 31 at twice the spacing, and Q3 at or
// below level 30 at or below level 60 at half of it: neither change undoes
// the other.
int ScaleChange(std::size_t aboveAll, unsigned highest, std::size_t windows,
                const LevelScale& scale) {
  if (aboveAll * 8 > windows && scale.CanGrow()) return 1;
  if (highest > 0 && highest < kLevels / 2 && scale.CanShrink()) return -1;
  return 0;
}

LevelScale ScaleFor(std::array<double, kWindow> values, double fallback) {
  std::nth_element(values.begin(), values.begin() + kRank3, values.end());
  double typical = values[kRank3];
  if (typical == 0.0) typical = *std::max_element(values.begin(), values.end());
  if (typical == 0.0) typical = fallback;
  LevelScale scale;
  scale.Set(std::ilogb(typical / (kLevels / 2)));
  return scale;
}

SeriesSurvey SurveySeries(std::span<const double> rr, LevelPath path) {
  return VESK_ON_PATH(path, SurveyPortable(rr), SurveySse2(rr));
}

#undef VESK_ON_PATH

}  // namespace vesk::classes
