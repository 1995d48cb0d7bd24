// Numbers as lines of text. See number_lines.h.

#include "files/number_lines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/decimal_parts.h"
#include "files/number_format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VESK_NUMBER_LINES_AVX2 1
#endif

namespace vesk {
namespace {

char* OneLine(double value, int digits, char* p) {
  p += FormatNumber(value, digits, p);
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

#ifdef VESK_NUMBER_LINES_AVX2

constexpr std::size_t kLanes = 4;
constexpr int kMaxLaneDigits = 7;  // the digits and a point fit 8 bytes

// What the values of one decimal exponent x share at P digits: the bounds
// that tell them, the power of ten that scales them into [10^(P-1), 10^P)
// and the layout of their lines.
struct Decade {
  int x = 0;
  double above = 0.0;   // the values are > above (the double nearest 10^x) ...
  double below = 0.0;   // ... and < below (nearest 10^(x+1))
  double power = 0.0;   // 10^|P-1-x|, exact
  bool divide = false;  // P-1-x < 0: divided by power, else multiplied
  enum Form { kExponent, kWhole, kFraction } form = kWhole;
  int splitAt = 1;    // digits before the point (kExponent, kWhole)
  char tail[8] = {};  // kExponent: "e+XXX\r\n"
};

// The decade of `magnitude` as FormatNumber's fast rounding finds it, or
// false outside its range.
bool FindDecade(double magnitude, int digits, Decade* d) {
  using decimal::kPow10;
  if (!(magnitude >= kPow10[0] &&
        magnitude < kPow10[decimal::kFastMaxExponent - decimal::kFastMinExponent + 1])) {
    return false;
  }
  const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int x = decimal::DecimalExponentOfPowerOfTwo(e2);
  if (x < decimal::kFastMinExponent) x = decimal::kFastMinExponent;
  if (magnitude >= kPow10[x - decimal::kFastMinExponent + 1]) ++x;
  const int scale = digits - 1 - x;
  d->x = x;
  d->above = kPow10[x - decimal::kFastMinExponent];
  d->below = kPow10[x - decimal::kFastMinExponent + 1];
  d->power = decimal::kExactPow10[scale >= 0 ? scale : -scale];
  d->divide = scale < 0;
  if (x < -4 || x >= digits) {
    d->form = Decade::kExponent;
    d->splitAt = 1;
    char* const crlf = decimal::WriteExponent(d->tail, x);
    crlf[0] = '\r';
    crlf[1] = '\n';
  } else if (x >= 0) {
    d->form = Decade::kWhole;
    d->splitAt = x + 1;
  } else {
    d->form = Decade::kFraction;
  }
  return true;
}

// Four values, if each is in `d`'s decade and FormatNumber's fast rounding
// decides it: then their lines go to p and the end is returned; otherwise
// nullptr, and nothing is written.
//
// Lane by lane this is FastRound and LayOutShort of number_format.cpp, in
// the same operations: t = magnitude * 10^(P-1-x) (or the quotient), its
// integer part by truncation, the fraction exact, one half left to the
// exact way, 99..9.5 (which moves the exponent) too; then the digits as
// bytes by EightDigits' steps, in 32- and 16-bit lanes that hold the same
// values as its 64-bit ones. A lane takes the decade's x only when its
// magnitude lies strictly between the decade's two powers: the decimal
// exponent is then x itself, which FastRound also finds (its estimate is x
// or x - 1, and it corrects x - 1 by the same comparison).
template <Decade::Form kForm>
__attribute__((target("avx2"))) char* FourLines(const double* values, int digits, const Decade& d,
                                                char* p) {
  const __m256d v = _mm256_loadu_pd(values);
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  const __m256d low = _mm256_set1_pd(decimal::kExactPow10[digits - 1]);
  const __m256d high = _mm256_set1_pd(decimal::kExactPow10[digits]);
  const __m256d half = _mm256_set1_pd(0.5);

  __m256d ok = _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(d.above), _CMP_GT_OQ),
                             _mm256_cmp_pd(magnitude, _mm256_set1_pd(d.below), _CMP_LT_OQ));
  const __m256d power = _mm256_set1_pd(d.power);
  const __m256d t = d.divide ? _mm256_div_pd(magnitude, power) : _mm256_mul_pd(magnitude, power);
  ok = _mm256_and_pd(
      ok, _mm256_and_pd(_mm256_cmp_pd(t, low, _CMP_GE_OQ), _mm256_cmp_pd(t, high, _CMP_LT_OQ)));
  const __m256d truncated = _mm256_round_pd(t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d fraction = _mm256_sub_pd(t, truncated);
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(fraction, half, _CMP_NEQ_OQ));
  const __m256d up = _mm256_and_pd(_mm256_cmp_pd(fraction, half, _CMP_GT_OQ), _mm256_set1_pd(1.0));
  const __m256d rounded = _mm256_add_pd(truncated, up);
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(rounded, high, _CMP_LT_OQ));
  if (_mm256_movemask_pd(ok) != 0xF) return nullptr;

  // The integers below 10^7, from the low bits of rounded + 2^52.
  const __m256i n =
      _mm256_and_si256(_mm256_castpd_si256(_mm256_add_pd(rounded, _mm256_set1_pd(0x1p52))),
                       _mm256_set1_epi64x(0xFFFFFFFF));
  // EightDigits: n / 10^4 (exact for 32-bit n) and n % 10^4 side by side,
  // then hundreds, tens and digits.
  const __m256i upper4 =
      _mm256_srli_epi64(_mm256_mul_epu32(n, _mm256_set1_epi64x(3518437209u)), 45);
  const __m256i lower4 = _mm256_sub_epi64(n, _mm256_mul_epu32(upper4, _mm256_set1_epi64x(10000)));
  const __m256i fours = _mm256_or_si256(upper4, _mm256_slli_epi64(lower4, 32));
  const __m256i hundreds =
      _mm256_srli_epi32(_mm256_mullo_epi32(fours, _mm256_set1_epi32(5243)), 19);
  const __m256i twos = _mm256_or_si256(
      hundreds,
      _mm256_slli_epi32(
          _mm256_sub_epi32(fours, _mm256_mullo_epi32(hundreds, _mm256_set1_epi32(100))), 16));
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(twos, _mm256_set1_epi16(103)), 10);
  const __m256i all = _mm256_or_si256(
      tens, _mm256_slli_epi16(
                _mm256_sub_epi16(twos, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10))), 8));

  // The digits as text, the first in the lowest byte, and the same with
  // the point after splitAt of them.
  const int lead = 8 * (8 - digits);
  const __m128i leadCount = _mm_cvtsi32_si128(lead);
  const __m256i text = _mm256_or_si256(_mm256_srl_epi64(all, leadCount),
                                       _mm256_set1_epi64x(0x3030303030303030 >> lead));
  const int bits = 8 * d.splitAt;
  const __m256i split = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(text, _mm256_set1_epi64x(static_cast<long long>(
                                                 (std::uint64_t{1} << bits) - 1))),
                      _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{'.'} << bits))),
      _mm256_sll_epi64(_mm256_srl_epi64(text, _mm_cvtsi32_si128(bits)),
                       _mm_cvtsi32_si128(bits + 8)));
  alignas(32) std::uint64_t allLanes[kLanes], textLanes[kLanes], splitLanes[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(allLanes), all);
  _mm256_store_si256(reinterpret_cast<__m256i*>(textLanes), text);
  _mm256_store_si256(reinterpret_cast<__m256i*>(splitLanes), split);
  const unsigned negative = static_cast<unsigned>(_mm256_movemask_pd(v));

  // LayOutShort, lane by lane: the digits kept are those before the
  // trailing zeros, which are zero bytes at the top.
  for (std::size_t k = 0; k < kLanes; ++k) {
    *p = '-';
    p += (negative >> k) & 1;
    const int kept = digits - std::countl_zero(allLanes[k]) / 8;
    switch (kForm) {
      case Decade::kExponent: {
        const bool point = kept > 1;
        std::memcpy(p, point ? &splitLanes[k] : &textLanes[k], 8);
        p += point ? kept + 1 : 1;
        std::memcpy(p, d.tail, 8);
        p += 7;
        break;
      }
      case Decade::kWhole: {
        const bool point = kept > d.splitAt;
        std::memcpy(p, point ? &splitLanes[k] : &textLanes[k], 8);
        p += point ? kept + 1 : d.splitAt;
        std::memcpy(p, "\r\n", 2);
        p += 2;
        break;
      }
      case Decade::kFraction:
        std::memcpy(p, "0.0000", 6);
        p += 1 - d.x;  // "0." and -x - 1 zeros
        std::memcpy(p, &textLanes[k], 8);
        p += kept;
        std::memcpy(p, "\r\n", 2);
        p += 2;
        break;
    }
  }
  return p;
}

// Runs of four in one decade together, the rest one by one. The decade is
// that of the first value of a run, kept while the runs stay in it.
char* FourAtATime(std::span<const double> values, int digits, char* p) {
  Decade decade;
  bool haveDecade = false;
  std::size_t i = 0;
  for (; i + kLanes <= values.size(); i += kLanes) {
    const double first = std::fabs(values[i]);
    if (!haveDecade || !(first > decade.above && first < decade.below)) {
      haveDecade = FindDecade(first, digits, &decade);
    }
    char* end = nullptr;
    if (haveDecade) {
      switch (decade.form) {
        case Decade::kExponent:
          end = FourLines<Decade::kExponent>(&values[i], digits, decade, p);
          break;
        case Decade::kWhole: end = FourLines<Decade::kWhole>(&values[i], digits, decade, p); break;
        case Decade::kFraction:
          end = FourLines<Decade::kFraction>(&values[i], digits, decade, p);
          break;
      }
    }
    if (end != nullptr) {
      p = end;
    } else {
      for (std::size_t k = 0; k < kLanes; ++k) p = OneLine(values[i + k], digits, p);
    }
  }
  for (; i < values.size(); ++i) p = OneLine(values[i], digits, p);
  return p;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif  // VESK_NUMBER_LINES_AVX2

}  // namespace

std::size_t FormatLines(std::span<const double> values, int digits, char* out) {
  char* p = out;
#ifdef VESK_NUMBER_LINES_AVX2
  if (digits <= kMaxLaneDigits && values.size() >= kLanes && HasAvx2()) {
    return static_cast<std::size_t>(FourAtATime(values, digits, p) - out);
  }
#endif
  for (const double value : values) p = OneLine(value, digits, p);
  return static_cast<std::size_t>(p - out);
}

}  // namespace vesk
