// The x86 kernels of the level counts: SSE2 (16 lanes a register, which
// every x86-64 processor has), AVX2 (32) and AVX-512 BW (64), each giving
// the same bytes and doubles as the plain versions in level_counts.cpp
// (level_kernels.h; LevelPaths says which the processor runs).

#include "engine/level_kernels.h"

#if defined(__x86_64__)

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// GCC 12's AVX-512 intrinsics pass an undefined value where no mask merges
// one, and its warnings say so at every use (fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace vesk::classes::kernels {
namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ---- SSE2 ----------------------------------------------------------------

// Place four values at a time (the quotients are at most 127, so that
// their truncation to 32 bits is the scalar one; each comparison's mask, 0
// or -1, adds the 1 and, masked, the 128 of `between`).
void PlaceAllSse2(const LevelScale& scale, const double* x, std::size_t count,
                  std::uint8_t* place) {
  std::size_t t = 0;
  const __m128d inverse = _mm_set1_pd(scale.inverse()), top = _mm_set1_pd(kLevels);
  const __m128i oneTwentyEight = _mm_set1_epi32(128);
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
        _mm_or_si128(_mm_sub_epi32(below, between), _mm_and_si128(between, oneTwentyEight));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p, p), _mm_setzero_si128());
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(place + t, &four, sizeof four);
  }
  PlaceAllPortable(scale, x + t, count - t, place + t);
}

void AbsDifferencesSse2(const double* x, std::size_t count, double* d) {
  const __m128d sign = _mm_set1_pd(-0.0);
  std::size_t t = 0;
  for (; t + 2 <= count; t += 2) {
    const __m128d v = _mm_sub_pd(_mm_loadu_pd(x + t + 1), _mm_loadu_pd(x + t));
    _mm_storeu_pd(d + t, _mm_andnot_pd(sign, v));
  }
  AbsDifferencesPortable(x + t, count - t, d + t);
}

void AbsDeviationsSse2(const double* x, const double* med, std::size_t count, double* m) {
  const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
  std::size_t t = 0;
  for (; t + 2 <= count; t += 2) {
    const __m128d d = _mm_sub_pd(_mm_loadu_pd(x + t), _mm_loadu_pd(med + t));
    // min(d, 0) as std::min takes it: d where d < 0, else 0.
    const __m128d low = _mm_min_pd(d, zero);
    _mm_storeu_pd(m + t, _mm_andnot_pd(sign, _mm_add_pd(d, low)));
  }
  AbsDeviationsPortable(x + t, med + t, count - t, m + t);
}

// The counts in eight registers of 16 lanes.
struct Counts8 {
  __m128i r[8];
};

Counts8 Load8(const LevelCounts& c) {
  Counts8 v;
  const auto* p = reinterpret_cast<const __m128i*>(c.lane.data());
  for (int i = 0; i < 8; ++i) v.r[i] = _mm_load_si128(p + i);
  return v;
}

void Store8(const Counts8& v, LevelCounts& c) {
  auto* p = reinterpret_cast<__m128i*>(c.lane.data());
  for (int i = 0; i < 8; ++i) _mm_store_si128(p + i, v.r[i]);
}

__m128i Row16(const std::uint8_t* row, int i) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(row) + i);
}

LevelCounts CountPlacesSse2(const std::uint8_t* place, std::size_t count) {
  Counts8 c;
  for (int i = 0; i < 8; ++i) c.r[i] = _mm_setzero_si128();
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint8_t* row = kLevelRows.row[place[t]];
    for (int i = 0; i < 8; ++i) c.r[i] = _mm_add_epi8(c.r[i], Row16(row, i));
  }
  LevelCounts out;
  Store8(c, out);
  return out;
}

// [k1 < c <= k3] + [k1 + 1 < c <= k3 + 1] in each lane, by saturating
// arithmetic: min(c - k1, 2) - min(c - k3, 2), each difference floored at 0.
__m128i SpreadLanes(__m128i c, __m128i k1, __m128i k3) {
  const __m128i two = _mm_set1_epi8(2);
  const __m128i low = _mm_min_epu8(_mm_subs_epu8(c, k1), two);
  const __m128i high = _mm_min_epu8(_mm_subs_epu8(c, k3), two);
  return _mm_sub_epi8(low, high);
}

std::uint16_t SpreadOfRegisters16(const Counts8& c, unsigned slack) {
  // The lanes' sums, at most 2 * 8 each, then over the lanes; the between
  // lane (the last) left out.
  const __m128i k1 = _mm_set1_epi8(static_cast<char>(kRank1 + slack));
  const __m128i k3 = _mm_set1_epi8(static_cast<char>(kRank3 - slack));
  __m128i sum = SpreadLanes(c.r[0], k1, k3);
  for (int i = 1; i < 7; ++i) sum = _mm_add_epi8(sum, SpreadLanes(c.r[i], k1, k3));
  const __m128i levels = _mm_srli_si128(_mm_set1_epi8(-1), 1);  // all but the last lane
  sum = _mm_add_epi8(sum, _mm_and_si128(SpreadLanes(c.r[7], k1, k3), levels));
  const __m128i sums = _mm_sad_epu8(sum, _mm_setzero_si128());
  const auto g = static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                       _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  // Exact: no value between levels (lane 127) and more than 68 at or below
  // level 126 (lane 126).
  const int zero = _mm_movemask_epi8(_mm_cmpeq_epi8(c.r[7], _mm_setzero_si128()));
  const int above = _mm_movemask_epi8(_mm_cmpgt_epi8(c.r[7], _mm_set1_epi8(kRank3 + 1)));
  const bool exact = slack == 0 && (zero >> 15 & 1) && (above >> 14 & 1);
  return static_cast<std::uint16_t>(g | (exact ? kExact : 0));
}

std::uint16_t SpreadSse2(const LevelCounts& c, unsigned slack) {
  return SpreadOfRegisters16(Load8(c), slack);
}

std::uint16_t SlideSse2(LevelCounts& counts, const std::uint8_t* leaving, std::size_t steps) {
  Counts8 c = Load8(counts);
  for (std::size_t t = 0; t < steps; ++t) {
    const std::uint8_t* up = kLevelRows.row[leaving[t + kWindow]];
    const std::uint8_t* down = kLevelRows.row[leaving[t]];
    for (int i = 0; i < 8; ++i) {
      // The change first, so that each step adds to the counts once.
      c.r[i] = _mm_add_epi8(c.r[i], _mm_sub_epi8(Row16(up, i), Row16(down, i)));
    }
  }
  Store8(c, counts);
  return SpreadOfRegisters16(c, 0);
}

std::size_t SlideTestingSse2(LevelCounts& counts, const std::uint8_t* leaving, std::size_t steps,
                             LevelCounts* each, const double* d, const SpreadThresholds& least,
                             std::uint32_t* maybe) {
  Counts8 c = Load8(counts);
  std::size_t found = 0;
  for (std::size_t g = 0; g < steps; g += kCoarse) {
    const std::size_t n = std::min(kCoarse, steps - g), sample = g + SampleOfGroup(n);
    Counts8 at = c;
    for (std::size_t k = g; k < g + n; ++k) {
      const std::uint8_t* up = kLevelRows.row[leaving[k + kWindow]];
      const std::uint8_t* down = kLevelRows.row[leaving[k]];
      for (int i = 0; i < 8; ++i) {
        c.r[i] = _mm_add_epi8(c.r[i], _mm_sub_epi8(Row16(up, i), Row16(down, i)));
      }
      Store8(c, each[k]);
      if (k == sample) at = c;
    }
    const double th = least(SpreadOfRegisters16(at, kCoarseSlack));
    for (std::size_t k = g; k < g + n; ++k) {
      maybe[found] = static_cast<std::uint32_t>(k);
      found += d[k] > th ? 1 : 0;
    }
  }
  Store8(c, counts);
  return found;
}

AboveBits AboveSse2(const LevelCounts& counts, unsigned k) {
  const Counts8 c = Load8(counts);
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  std::uint64_t part[8];
  for (int i = 0; i < 8; ++i) {
    part[i] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(c.r[i], kk)));
  }
  return {part[0] | part[1] << 16 | part[2] << 32 | part[3] << 48,
          part[4] | part[5] << 16 | part[6] << 32 | part[7] << 48};
}

QuartileLevels LocateSse2(const LevelCounts& c) {
  return {FirstSet(AboveSse2(c, kRank1)), FirstSet(AboveSse2(c, kRank1 + 1)),
          FirstSet(AboveSse2(c, kRank3)), FirstSet(AboveSse2(c, kRank3 + 1))};
}

// Bits 0 .. 90 set where mask(chunk) is set in the window's bytes, read 16
// at a time at 0, 16, 32, 48, 64 and 75 (the last chunk overlaps the one
// before by five bytes, whose bits it drops): no byte beyond the window is
// read.
template <class Mask>
std::array<std::uint64_t, 2> WindowBitsSse2(const std::uint8_t* place, Mask mask) {
  const auto chunk = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + at));
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask(v)))};
  };
  return {chunk(0) | chunk(16) << 16 | chunk(32) << 32 | chunk(48) << 48,
          chunk(64) | (chunk(75) >> 5) << 16};
}

void QuartileMembersSse2(const std::uint8_t* place, const QuartileLevels& l,
                         std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]) {
  const __m128i levels = _mm_set1_epi8(127), zero = _mm_setzero_si128();
  // k - from <= spread, unsigned: (k - from) minus spread saturates at 0.
  const auto within = [&](unsigned from, unsigned to) {
    const __m128i f = _mm_set1_epi8(static_cast<char>(from));
    const __m128i spread = _mm_set1_epi8(static_cast<char>(to - from));
    return WindowBitsSse2(place, [&](__m128i v) {
      const __m128i k = _mm_and_si128(v, levels);
      return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(k, f), spread), zero);
    });
  };
  const std::array<std::uint64_t, 2> a = within(l.a, l.b), q = within(l.q, l.r);
  in1[0] = a[0], in1[1] = a[1], in3[0] = q[0], in3[1] = q[1];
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

// ---- AVX2 ----------------------------------------------------------------

// The same kernels with registers of 32 lanes, for the processors that have
// them (LevelPaths asks the processor). Each clears the registers' upper
// halves before it calls plain code (vzeroupper), which GCC leaves out of
// some tail calls: dirty upper halves slow down every SSE instruction after
// them. GCC clears them on returning.

#define VESK_AVX2 __attribute__((target("avx2")))

VESK_AVX2 void PlaceAllAvx2(const LevelScale& scale, const double* x, std::size_t count,
                            std::uint8_t* place) {
  std::size_t t = 0;
  const __m256d inverse = _mm256_set1_pd(scale.inverse()), top = _mm256_set1_pd(kLevels);
  const __m256i oneTwentyEight = _mm256_set1_epi32(128);
  // The low halves of the four 64-bit masks, in order.
  const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  for (; t + 8 <= count; t += 8) {
    const __m256d t0 = _mm256_min_pd(_mm256_mul_pd(_mm256_loadu_pd(x + t), inverse), top);
    const __m256d t1 = _mm256_min_pd(_mm256_mul_pd(_mm256_loadu_pd(x + t + 4), inverse), top);
    const __m128i b0 = _mm256_cvttpd_epi32(t0), b1 = _mm256_cvttpd_epi32(t1);
    const __m256d m0 = _mm256_cmp_pd(_mm256_cvtepi32_pd(b0), t0, _CMP_LT_OQ);
    const __m256d m1 = _mm256_cmp_pd(_mm256_cvtepi32_pd(b1), t1, _CMP_LT_OQ);
    const __m128i n0 =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(m0), even));
    const __m128i n1 =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(m1), even));
    const __m256i below = _mm256_set_m128i(b1, b0);
    const __m256i between = _mm256_set_m128i(n1, n0);
    const __m256i p = _mm256_or_si256(_mm256_sub_epi32(below, between),
                                      _mm256_and_si256(between, oneTwentyEight));
    // Eight 32-bit places to eight bytes.
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(place + t), _mm_packus_epi16(words, words));
  }
  _mm256_zeroupper();  // before plain code: GCC leaves it out of this path
  PlaceAllSse2(scale, x + t, count - t, place + t);
}

VESK_AVX2 void AbsDifferencesAvx2(const double* x, std::size_t count, double* d) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  std::size_t t = 0;
  for (; t + 4 <= count; t += 4) {
    const __m256d v = _mm256_sub_pd(_mm256_loadu_pd(x + t + 1), _mm256_loadu_pd(x + t));
    _mm256_storeu_pd(d + t, _mm256_andnot_pd(sign, v));
  }
  _mm256_zeroupper();  // before plain code: GCC leaves it out of this path
  AbsDifferencesPortable(x + t, count - t, d + t);
}

VESK_AVX2 void AbsDeviationsAvx2(const double* x, const double* med, std::size_t count, double* m) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  std::size_t t = 0;
  for (; t + 4 <= count; t += 4) {
    const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(x + t), _mm256_loadu_pd(med + t));
    const __m256d low = _mm256_min_pd(d, zero);
    _mm256_storeu_pd(m + t, _mm256_andnot_pd(sign, _mm256_add_pd(d, low)));
  }
  _mm256_zeroupper();  // before plain code: GCC leaves it out of this path
  AbsDeviationsPortable(x + t, med + t, count - t, m + t);
}

// The counts in four registers of 32 lanes.
struct Counts4 {
  __m256i r0, r1, r2, r3;
};

VESK_AVX2 inline Counts4 Load4(const LevelCounts& c) {
  const auto* p = reinterpret_cast<const __m256i*>(c.lane.data());
  return {_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), _mm256_loadu_si256(p + 2),
          _mm256_loadu_si256(p + 3)};
}

VESK_AVX2 inline void Store4(const Counts4& v, LevelCounts& c) {
  auto* p = reinterpret_cast<__m256i*>(c.lane.data());
  _mm256_storeu_si256(p, v.r0);
  _mm256_storeu_si256(p + 1, v.r1);
  _mm256_storeu_si256(p + 2, v.r2);
  _mm256_storeu_si256(p + 3, v.r3);
}

VESK_AVX2 inline __m256i Row32(const std::uint8_t* row, int i) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(row) + i);
}

VESK_AVX2 inline void Step32(Counts4& c, std::uint8_t entering, std::uint8_t leaving) {
  const std::uint8_t* up = kLevelRows.row[entering];
  const std::uint8_t* down = kLevelRows.row[leaving];
  c.r0 = _mm256_add_epi8(c.r0, _mm256_sub_epi8(Row32(up, 0), Row32(down, 0)));
  c.r1 = _mm256_add_epi8(c.r1, _mm256_sub_epi8(Row32(up, 1), Row32(down, 1)));
  c.r2 = _mm256_add_epi8(c.r2, _mm256_sub_epi8(Row32(up, 2), Row32(down, 2)));
  c.r3 = _mm256_add_epi8(c.r3, _mm256_sub_epi8(Row32(up, 3), Row32(down, 3)));
}

VESK_AVX2 LevelCounts CountPlacesAvx2(const std::uint8_t* place, std::size_t count) {
  Counts4 c{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
            _mm256_setzero_si256()};
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint8_t* row = kLevelRows.row[place[t]];
    c.r0 = _mm256_add_epi8(c.r0, Row32(row, 0));
    c.r1 = _mm256_add_epi8(c.r1, Row32(row, 1));
    c.r2 = _mm256_add_epi8(c.r2, Row32(row, 2));
    c.r3 = _mm256_add_epi8(c.r3, Row32(row, 3));
  }
  LevelCounts out;
  Store4(c, out);
  return out;
}

// SpreadLanes on 32 lanes.
VESK_AVX2 inline __m256i SpreadLanes32(__m256i c, __m256i k1, __m256i k3) {
  const __m256i two = _mm256_set1_epi8(2);
  const __m256i low = _mm256_min_epu8(_mm256_subs_epu8(c, k1), two);
  const __m256i high = _mm256_min_epu8(_mm256_subs_epu8(c, k3), two);
  return _mm256_sub_epi8(low, high);
}

VESK_AVX2 inline std::uint16_t SpreadOfRegisters(const Counts4& c, unsigned slack) {
  const __m256i k1 = _mm256_set1_epi8(static_cast<char>(kRank1 + slack));
  const __m256i k3 = _mm256_set1_epi8(static_cast<char>(kRank3 - slack));
  // All but the last lane, the between lane.
  const __m256i levels = _mm256_set_epi64x(0x00ffffffffffffff, -1, -1, -1);
  const __m256i sum =
      _mm256_add_epi8(_mm256_add_epi8(SpreadLanes32(c.r0, k1, k3), SpreadLanes32(c.r1, k1, k3)),
                      _mm256_add_epi8(SpreadLanes32(c.r2, k1, k3),
                                      _mm256_and_si256(SpreadLanes32(c.r3, k1, k3), levels)));
  const __m256i sums = _mm256_sad_epu8(sum, _mm256_setzero_si256());
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const auto g = static_cast<unsigned>(_mm_cvtsi128_si32(half) +
                                       _mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half)));
  const auto zero = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(c.r3, _mm256_setzero_si256())));
  const auto above = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpgt_epi8(c.r3, _mm256_set1_epi8(kRank3 + 1))));
  const bool exact = slack == 0 && (zero >> 31 & 1) && (above >> 30 & 1);
  return static_cast<std::uint16_t>(g | (exact ? kExact : 0));
}

VESK_AVX2 std::uint16_t SpreadAvx2(const LevelCounts& counts, unsigned slack) {
  return SpreadOfRegisters(Load4(counts), slack);
}

VESK_AVX2 std::uint16_t SlideAvx2(LevelCounts& counts, const std::uint8_t* leaving,
                                  std::size_t steps) {
  Counts4 c = Load4(counts);
  for (std::size_t t = 0; t < steps; ++t) Step32(c, leaving[t + kWindow], leaving[t]);
  Store4(c, counts);
  return SpreadOfRegisters(c, 0);
}

// The four steps' d beyond th, appended to maybe[found ..] (four written)
// at step numbers g + k; returns how many.
VESK_AVX2 inline unsigned AppendBeyond(const double* d, double th, std::size_t g,
                                       std::uint32_t* maybe) {
  const auto bits = static_cast<unsigned>(
      _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(d), _mm256_set1_pd(th), _CMP_GT_OQ)));
  const __m128i at = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompaction.at[bits]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(maybe),
                   _mm_add_epi32(at, _mm_set1_epi32(static_cast<int>(g))));
  return static_cast<unsigned>(std::popcount(bits));
}

VESK_AVX2 std::size_t SlideTestingAvx2(LevelCounts& counts, const std::uint8_t* leaving,
                                       std::size_t steps, LevelCounts* each, const double* d,
                                       const SpreadThresholds& least, std::uint32_t* maybe) {
  Counts4 c = Load4(counts);
  std::size_t found = 0, g = 0;
  // Whole groups, unrolled.
  for (; g + kCoarse <= steps; g += kCoarse) {
    Step32(c, leaving[g + kWindow], leaving[g]);
    Store4(c, each[g]);
    Step32(c, leaving[g + 1 + kWindow], leaving[g + 1]);
    Store4(c, each[g + 1]);
    const Counts4 at = c;
    Step32(c, leaving[g + 2 + kWindow], leaving[g + 2]);
    Store4(c, each[g + 2]);
    Step32(c, leaving[g + 3 + kWindow], leaving[g + 3]);
    Store4(c, each[g + 3]);
    found += AppendBeyond(d + g, least(SpreadOfRegisters(at, kCoarseSlack)), g, maybe + found);
  }
  // The last, shorter one.
  for (; g < steps; g += kCoarse) {
    const std::size_t n = std::min(kCoarse, steps - g), sample = g + SampleOfGroup(n);
    Counts4 at = c;
    for (std::size_t k = g; k < g + n; ++k) {
      Step32(c, leaving[k + kWindow], leaving[k]);
      Store4(c, each[k]);
      if (k == sample) at = c;
    }
    const double th = least(SpreadOfRegisters(at, kCoarseSlack));
    for (std::size_t k = g; k < g + n; ++k) {
      maybe[found] = static_cast<std::uint32_t>(k);
      found += d[k] > th ? 1 : 0;
    }
  }
  Store4(c, counts);
  return found;
}

VESK_AVX2 AboveBits AboveAvx2(const LevelCounts& counts, unsigned k) {
  const Counts4 c = Load4(counts);
  const __m256i kk = _mm256_set1_epi8(static_cast<char>(k));
  // (No lambda: it would not take the function's target.)
  const auto p0 = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(c.r0, kk)));
  const auto p1 = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(c.r1, kk)));
  const auto p2 = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(c.r2, kk)));
  const auto p3 = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(c.r3, kk)));
  return {std::uint64_t{p0} | std::uint64_t{p1} << 32, std::uint64_t{p2} | std::uint64_t{p3} << 32};
}

VESK_AVX2 QuartileLevels LocateAvx2(const LevelCounts& c) {
  return {FirstSet(AboveAvx2(c, kRank1)), FirstSet(AboveAvx2(c, kRank1 + 1)),
          FirstSet(AboveAvx2(c, kRank3)), FirstSet(AboveAvx2(c, kRank3 + 1))};
}

// The bytes whose level (place & 127) is from .. to, as a mask of bits 0 ..
// 90 of the window's bytes, read 32 at a time at 0, 32 and 59 (the last 5
// of the second chunk read again, and dropped).
VESK_AVX2 std::array<std::uint64_t, 2> LevelsWithin(const std::uint8_t* place, unsigned from,
                                                    unsigned to) {
  const __m256i f = _mm256_set1_epi8(static_cast<char>(from));
  const __m256i spread = _mm256_set1_epi8(static_cast<char>(to - from));
  const __m256i levels = _mm256_set1_epi8(127), zero = _mm256_setzero_si256();
  std::uint32_t m[3];
  const std::size_t at[3] = {0, 32, 59};
  for (int i = 0; i < 3; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(place + at[i]));
    const __m256i k = _mm256_and_si256(v, levels);
    // k - from <= spread, unsigned: (k - from) minus spread saturates at 0.
    m[i] = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_sub_epi8(k, f), spread), zero)));
  }
  return {std::uint64_t{m[0]} | std::uint64_t{m[1]} << 32, std::uint64_t{m[2] >> 5}};
}

VESK_AVX2 void QuartileMembersAvx2(const std::uint8_t* place, const QuartileLevels& l,
                                   std::uint64_t (&in1)[2], std::uint64_t (&in3)[2]) {
  const std::array<std::uint64_t, 2> a = LevelsWithin(place, l.a, l.b);
  const std::array<std::uint64_t, 2> q = LevelsWithin(place, l.q, l.r);
  in1[0] = a[0], in1[1] = a[1], in3[0] = q[0], in3[1] = q[1];
}

VESK_AVX2 SeriesSurvey SurveyAvx2(std::span<const double> rr) {
  const __m256d sign = _mm256_set1_pd(-0.0), inf = _mm256_set1_pd(kInf);
  const __m256d zero = _mm256_setzero_pd();
  __m256d least = inf, greatest = _mm256_set1_pd(-kInf), magnitude = inf, unordered = zero;
  std::size_t i = 0;
  for (; i + 4 <= rr.size(); i += 4) {
    const __m256d v = _mm256_loadu_pd(&rr[i]);
    least = _mm256_min_pd(v, least);
    greatest = _mm256_max_pd(v, greatest);
    const __m256d a = _mm256_andnot_pd(sign, v);
    const __m256d nonzero = _mm256_cmp_pd(a, zero, _CMP_GT_OQ);
    magnitude = _mm256_min_pd(_mm256_blendv_pd(inf, a, nonzero), magnitude);
    unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
  }
  double lanes[4];
  SeriesSurvey out;
  _mm256_storeu_pd(lanes, least);
  out.least = std::min({lanes[0], lanes[1], lanes[2], lanes[3]});
  _mm256_storeu_pd(lanes, greatest);
  out.greatest = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
  _mm256_storeu_pd(lanes, magnitude);
  out.leastMagnitude = std::min({lanes[0], lanes[1], lanes[2], lanes[3]});
  _mm256_zeroupper();  // before plain code: GCC leaves it out of this path
  const bool tailNan = SurveyInto(rr.subspan(i), out);
  return Surveyed(out, tailNan || _mm256_movemask_pd(unordered) != 0);
}

#undef VESK_AVX2

// ---- AVX-512 -------------------------------------------------------------

// The kernels of the counts with registers of 64 lanes (AVX-512 BW), for
// the processors that have them; the others take the AVX2 ones.

#define VESK_AVX512 __attribute__((target("avx512f,avx512bw")))

// The counts in two registers of 64 lanes.
struct Counts2 {
  __m512i r0, r1;
};

VESK_AVX512 inline Counts2 Load2(const LevelCounts& c) {
  return {_mm512_loadu_si512(c.lane.data()), _mm512_loadu_si512(c.lane.data() + 64)};
}

VESK_AVX512 inline void Store2(const Counts2& v, LevelCounts& c) {
  _mm512_storeu_si512(c.lane.data(), v.r0);
  _mm512_storeu_si512(c.lane.data() + 64, v.r1);
}

VESK_AVX512 inline __m512i Row64(const std::uint8_t* row, int i) {
  return _mm512_load_si512(row + 64 * i);
}

// One step of a slide: the row of the value entering added, that of the
// value leaving taken away (the change first, so that each step adds to the
// counts once).
VESK_AVX512 inline void Step64(Counts2& c, std::uint8_t entering, std::uint8_t leaving) {
  const std::uint8_t* up = kLevelRows.row[entering];
  const std::uint8_t* down = kLevelRows.row[leaving];
  c.r0 = _mm512_add_epi8(c.r0, _mm512_sub_epi8(Row64(up, 0), Row64(down, 0)));
  c.r1 = _mm512_add_epi8(c.r1, _mm512_sub_epi8(Row64(up, 1), Row64(down, 1)));
}

VESK_AVX512 LevelCounts CountPlacesAvx512(const std::uint8_t* place, std::size_t count) {
  Counts2 c{_mm512_setzero_si512(), _mm512_setzero_si512()};
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint8_t* row = kLevelRows.row[place[t]];
    c.r0 = _mm512_add_epi8(c.r0, Row64(row, 0));
    c.r1 = _mm512_add_epi8(c.r1, Row64(row, 1));
  }
  LevelCounts out;
  Store2(c, out);
  return out;
}

VESK_AVX512 inline std::uint16_t SpreadOfRegisters64(const Counts2& c, unsigned slack) {
  const __m512i k1 = _mm512_set1_epi8(static_cast<char>(kRank1 + slack));
  const __m512i k3 = _mm512_set1_epi8(static_cast<char>(kRank3 - slack));
  const __m512i two = _mm512_set1_epi8(2);
  // SpreadLanes on 64 lanes; the between lane, the last, left out.
  const __m512i f0 = _mm512_sub_epi8(_mm512_min_epu8(_mm512_subs_epu8(c.r0, k1), two),
                                     _mm512_min_epu8(_mm512_subs_epu8(c.r0, k3), two));
  const __m512i f1 = _mm512_maskz_sub_epi8(~(std::uint64_t{1} << 63),
                                           _mm512_min_epu8(_mm512_subs_epu8(c.r1, k1), two),
                                           _mm512_min_epu8(_mm512_subs_epu8(c.r1, k3), two));
  const __m512i sums = _mm512_sad_epu8(_mm512_add_epi8(f0, f1), _mm512_setzero_si512());
  // The eight sums folded in halves, then quarters, then the last two.
  __m512i t = _mm512_add_epi64(sums, _mm512_shuffle_i64x2(sums, sums, _MM_SHUFFLE(1, 0, 3, 2)));
  t = _mm512_add_epi64(t, _mm512_shuffle_i64x2(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i two64 = _mm512_castsi512_si128(t);
  const auto g = static_cast<unsigned>(_mm_cvtsi128_si64(two64) +
                                       _mm_cvtsi128_si64(_mm_unpackhi_epi64(two64, two64)));
  const std::uint64_t zero = _mm512_cmpeq_epi8_mask(c.r1, _mm512_setzero_si512());
  const std::uint64_t above = _mm512_cmpgt_epi8_mask(c.r1, _mm512_set1_epi8(kRank3 + 1));
  const bool exact = slack == 0 && (zero >> 63 & 1) && (above >> 62 & 1);
  return static_cast<std::uint16_t>(g | (exact ? kExact : 0));
}

VESK_AVX512 std::uint16_t SpreadAvx512(const LevelCounts& counts, unsigned slack) {
  return SpreadOfRegisters64(Load2(counts), slack);
}

VESK_AVX512 std::uint16_t SlideAvx512(LevelCounts& counts, const std::uint8_t* leaving,
                                      std::size_t steps) {
  Counts2 c = Load2(counts);
  for (std::size_t t = 0; t < steps; ++t) Step64(c, leaving[t + kWindow], leaving[t]);
  Store2(c, counts);
  return SpreadOfRegisters64(c, 0);
}

VESK_AVX512 std::size_t SlideTestingAvx512(LevelCounts& counts, const std::uint8_t* leaving,
                                           std::size_t steps, LevelCounts* each, const double* d,
                                           const SpreadThresholds& least, std::uint32_t* maybe) {
  Counts2 c = Load2(counts);
  std::size_t found = 0, g = 0;
  // Whole groups, unrolled.
  for (; g + kCoarse <= steps; g += kCoarse) {
    Step64(c, leaving[g + kWindow], leaving[g]);
    Store2(c, each[g]);
    Step64(c, leaving[g + 1 + kWindow], leaving[g + 1]);
    Store2(c, each[g + 1]);
    const Counts2 at = c;
    Step64(c, leaving[g + 2 + kWindow], leaving[g + 2]);
    Store2(c, each[g + 2]);
    Step64(c, leaving[g + 3 + kWindow], leaving[g + 3]);
    Store2(c, each[g + 3]);
    found += AppendBeyond(d + g, least(SpreadOfRegisters64(at, kCoarseSlack)), g, maybe + found);
  }
  // The last, shorter one.
  for (; g < steps; g += kCoarse) {
    const std::size_t n = std::min(kCoarse, steps - g), sample = g + SampleOfGroup(n);
    Counts2 at = c;
    for (std::size_t k = g; k < g + n; ++k) {
      Step64(c, leaving[k + kWindow], leaving[k]);
      Store2(c, each[k]);
      if (k == sample) at = c;
    }
    const double th = least(SpreadOfRegisters64(at, kCoarseSlack));
    for (std::size_t k = g; k < g + n; ++k) {
      maybe[found] = static_cast<std::uint32_t>(k);
      found += d[k] > th ? 1 : 0;
    }
  }
  Store2(c, counts);
  return found;
}

// Sixteen values at a time, as PlaceAllSse2 does four: each mask of values
// between levels adds the 1 and the 128 to the level below, at once.
VESK_AVX512 void PlaceAllAvx512(const LevelScale& scale, const double* x, std::size_t count,
                                std::uint8_t* place) {
  const __m512d inverse = _mm512_set1_pd(scale.inverse()), top = _mm512_set1_pd(kLevels);
  const __m512i oneTwentyNine = _mm512_set1_epi32(129);
  std::size_t t = 0;
  for (; t + 16 <= count; t += 16) {
    const __m512d t0 = _mm512_min_pd(_mm512_mul_pd(_mm512_loadu_pd(x + t), inverse), top);
    const __m512d t1 = _mm512_min_pd(_mm512_mul_pd(_mm512_loadu_pd(x + t + 8), inverse), top);
    const __m256i b0 = _mm512_cvttpd_epi32(t0), b1 = _mm512_cvttpd_epi32(t1);
    const __mmask8 m0 = _mm512_cmp_pd_mask(_mm512_cvtepi32_pd(b0), t0, _CMP_LT_OQ);
    const __mmask8 m1 = _mm512_cmp_pd_mask(_mm512_cvtepi32_pd(b1), t1, _CMP_LT_OQ);
    const __m512i below = _mm512_inserti64x4(_mm512_castsi256_si512(b0), b1, 1);
    const __m512i p = _mm512_mask_add_epi32(below, _mm512_kunpackb(m1, m0), below, oneTwentyNine);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(place + t), _mm512_cvtepi32_epi8(p));
  }
  _mm256_zeroupper();  // before plain code, as in the AVX2 kernels
  PlaceAllSse2(scale, x + t, count - t, place + t);
}

VESK_AVX512 AboveBits AboveAvx512(const LevelCounts& counts, unsigned k) {
  const Counts2 c = Load2(counts);
  const __m512i kk = _mm512_set1_epi8(static_cast<char>(k));
  return {_mm512_cmpgt_epi8_mask(c.r0, kk), _mm512_cmpgt_epi8_mask(c.r1, kk)};
}

VESK_AVX512 QuartileLevels LocateAvx512(const LevelCounts& c) {
  return {FirstSet(AboveAvx512(c, kRank1)), FirstSet(AboveAvx512(c, kRank1 + 1)),
          FirstSet(AboveAvx512(c, kRank3)), FirstSet(AboveAvx512(c, kRank3 + 1))};
}

#undef VESK_AVX512

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool HasAvx512() {
  static const bool has =
      HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

}  // namespace vesk::classes::kernels

#endif  // __x86_64__
