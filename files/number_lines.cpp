// Numbers as lines of text. See number_lines.h.

#include "files/number_lines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/decimal_parts.h"
#include "files/line_kernels.h"
#include "files/number_format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12's AVX-512 intrinsics pass an undefined value where no mask merges
// one, and its warnings say so at every use (fixed in GCC 13).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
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

#define VESK_AVX512_LINES \
  __attribute__((target("avx512f,avx512bw,avx512cd,avx512vbmi,avx512vbmi2,popcnt")))

// The layout of a decade's lines for EightLines: each line is built in a
// slot of 16 bytes, a minus sign at byte 0, the decade's prefix ("0.",
// "0.000") at bytes 1 .. P, the digits (with their point) at 1 + P ..
// 8 + P and the suffix (CR LF, or "e+XXX" and CR LF) after them; the bytes
// a line keeps are then moved together, in order, and stored at once.
struct Slots {
  __m512i fixed;       // every slot's sign, prefix and suffix bytes
  __m512i from[2];     // for the slots of lanes 0-3 and 4-7: the digit byte each byte takes
  __mmask64 digitsAt;  // the bytes of the four slots that take digits
  __m512i kept;        // per lane: the prefix and suffix bits of its slot's 16
  int digitsFrom;      // 1 + P
  int pointAfter;      // a point when more digits are kept than this
  int least;           // the digits shown without a point, at least
};

VESK_AVX512_LINES Slots SlotsOf(const Decade& d) {
  int prefix = 0;
  const char* suffix = "\r\n";
  Slots s{};
  s.pointAfter = d.splitAt;
  s.least = d.splitAt;
  switch (d.form) {
    case Decade::kExponent: suffix = d.tail; break;
    case Decade::kWhole: break;
    case Decade::kFraction:
      prefix = 1 - d.x;  // "0." and -x - 1 zeros
      s.pointAfter = 8;  // never: the digits follow the prefix's point
      s.least = 0;
      break;
  }
  const int suffixLength = static_cast<int>(std::strlen(suffix));
  alignas(16) char slot[16] = {'-'};
  std::memcpy(slot + 1, "0.000", static_cast<std::size_t>(prefix));
  std::memcpy(slot + 9 + prefix, suffix, static_cast<std::size_t>(suffixLength));
  s.fixed = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(slot)));
  s.digitsFrom = 1 + prefix;
  // Byte b of a slot s of four takes digit byte 8s + b - (1 + P) of its lane.
  alignas(64) std::int8_t at[64];
  for (int b = 0; b < 64; ++b) at[b] = static_cast<std::int8_t>(8 * (b >> 4) + (b & 15));
  const __m512i local = _mm512_sub_epi8(_mm512_load_si512(at), _mm512_set1_epi8(
                                                                  static_cast<char>(s.digitsFrom)));
  s.from[0] = local;
  s.from[1] = _mm512_add_epi8(local, _mm512_set1_epi8(32));
  s.digitsAt = _cvtu64_mask64((std::uint64_t{0xFF} << s.digitsFrom) * 0x0001000100010001u);
  const std::uint64_t fixedBits = ((std::uint64_t{1} << prefix) - 1) << 1 |
                                  ((std::uint64_t{1} << suffixLength) - 1) << (9 + prefix);
  s.kept = _mm512_set1_epi64(static_cast<long long>(fixedBits));
  return s;
}

// Eight values, if each is in `d`'s decade and FormatNumber's fast
// rounding decides it: then their lines go to p and the end is returned;
// otherwise nullptr, and nothing is written. `s` is SlotsOf(d). p has room
// for eight lines of kMaxLineLength.
//
// The numbers are FourLines' in eight lanes, by the same operations; the
// lines are laid out in the registers as well: each lane's slot (Slots)
// gets its digits, or its digits with the point, and a mask of the bytes
// it keeps, the sign where the value is negative, the prefix, as many
// digits as LayOutShort writes and the suffix; the kept bytes of four
// slots are compressed to the front of a register and stored.
VESK_AVX512_LINES char* EightLines(const double* values, int digits, const Decade& d,
                                   const Slots& s, char* p) {
  const __m512d v = _mm512_loadu_pd(values);
  const __m512d magnitude = _mm512_abs_pd(v);
  const __m512d low = _mm512_set1_pd(decimal::kExactPow10[digits - 1]);
  const __m512d high = _mm512_set1_pd(decimal::kExactPow10[digits]);
  const __m512d half = _mm512_set1_pd(0.5);

  __mmask8 ok = _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(d.above), _CMP_GT_OQ) &
                _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(d.below), _CMP_LT_OQ);
  const __m512d power = _mm512_set1_pd(d.power);
  const __m512d t = d.divide ? _mm512_div_pd(magnitude, power) : _mm512_mul_pd(magnitude, power);
  ok &= _mm512_cmp_pd_mask(t, low, _CMP_GE_OQ) & _mm512_cmp_pd_mask(t, high, _CMP_LT_OQ);
  const __m512d truncated = _mm512_roundscale_pd(t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m512d fraction = _mm512_sub_pd(t, truncated);
  ok &= _mm512_cmp_pd_mask(fraction, half, _CMP_NEQ_OQ);
  const __mmask8 up = _mm512_cmp_pd_mask(fraction, half, _CMP_GT_OQ);
  const __m512d rounded = _mm512_mask_add_pd(truncated, up, truncated, _mm512_set1_pd(1.0));
  ok &= _mm512_cmp_pd_mask(rounded, high, _CMP_LT_OQ);
  if (ok != 0xFF) return nullptr;

  const __m512i n =
      _mm512_and_si512(_mm512_castpd_si512(_mm512_add_pd(rounded, _mm512_set1_pd(0x1p52))),
                       _mm512_set1_epi64(0xFFFFFFFF));
  const __m512i upper4 =
      _mm512_srli_epi64(_mm512_mul_epu32(n, _mm512_set1_epi64(3518437209u)), 45);
  const __m512i lower4 = _mm512_sub_epi64(n, _mm512_mul_epu32(upper4, _mm512_set1_epi64(10000)));
  const __m512i fours = _mm512_or_si512(upper4, _mm512_slli_epi64(lower4, 32));
  const __m512i hundreds =
      _mm512_srli_epi32(_mm512_mullo_epi32(fours, _mm512_set1_epi32(5243)), 19);
  const __m512i twos = _mm512_or_si512(
      hundreds,
      _mm512_slli_epi32(
          _mm512_sub_epi32(fours, _mm512_mullo_epi32(hundreds, _mm512_set1_epi32(100))), 16));
  const __m512i tens = _mm512_srli_epi16(_mm512_mullo_epi16(twos, _mm512_set1_epi16(103)), 10);
  const __m512i all = _mm512_or_si512(
      tens, _mm512_slli_epi16(
                _mm512_sub_epi16(twos, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10))), 8));

  const int lead = 8 * (8 - digits);
  const __m512i text =
      _mm512_or_si512(_mm512_srl_epi64(all, _mm_cvtsi32_si128(lead)),
                      _mm512_set1_epi64(static_cast<long long>(0x3030303030303030u >> lead)));
  const int bits = 8 * d.splitAt;
  const __m512i split = _mm512_or_si512(
      _mm512_or_si512(
          _mm512_and_si512(text, _mm512_set1_epi64(static_cast<long long>(
                                     (std::uint64_t{1} << bits) - 1))),
          _mm512_set1_epi64(static_cast<long long>(std::uint64_t{'.'} << bits))),
      _mm512_sll_epi64(_mm512_srl_epi64(text, _mm_cvtsi32_si128(bits)),
                       _mm_cvtsi32_si128(bits + 8)));

  // LayOutShort's choices, lane by lane: the digits kept are those before
  // the trailing zeros (zero bytes at the top), the point is written when
  // more are kept than come before it, and the text is then one longer.
  const __m512i kept = _mm512_sub_epi64(_mm512_set1_epi64(digits),
                                        _mm512_srli_epi64(_mm512_lzcnt_epi64(all), 3));
  const __mmask8 point = _mm512_cmpgt_epi64_mask(kept, _mm512_set1_epi64(s.pointAfter));
  const __m512i body = _mm512_mask_blend_epi64(point, text, split);
  const __m512i ones = _mm512_set1_epi64(1);
  const __m512i length = _mm512_mask_add_epi64(
      _mm512_max_epi64(kept, _mm512_set1_epi64(s.least)), point, kept, ones);
  const __m512i bodyBits = _mm512_sub_epi64(_mm512_sllv_epi64(ones, length), ones);
  __m512i laneBits = _mm512_or_si512(
      s.kept, _mm512_sll_epi64(bodyBits, _mm_cvtsi32_si128(s.digitsFrom)));
  const __mmask8 negative = _mm512_cmplt_epi64_mask(_mm512_castpd_si512(v), _mm512_setzero_si512());
  laneBits = _mm512_mask_or_epi64(laneBits, negative, laneBits, ones);
  const __m128i masks = _mm512_cvtepi64_epi16(laneBits);  // 16 bits a slot

  for (int half4 = 0; half4 < 2; ++half4) {
    const __m512i slots = _mm512_mask_permutexvar_epi8(s.fixed, s.digitsAt, s.from[half4], body);
    const auto keep = static_cast<std::uint64_t>(
        half4 == 0 ? _mm_cvtsi128_si64(masks) : _mm_extract_epi64(masks, 1));
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(_cvtu64_mask64(keep), slots));
    p += _mm_popcnt_u64(keep);
  }
  return p;
}

// Runs of eight in one decade together; a run that is not (it crosses a
// decade, or holds a value the fast rounding leaves to the exact way) and
// the values after the last run go four at a time where they can.
VESK_AVX512_LINES char* EightAtATime(std::span<const double> values, int digits, char* p) {
  constexpr std::size_t kRun = 8;
  Decade decade;
  Slots slots;
  bool haveDecade = false;
  std::size_t i = 0;
  for (; i + kRun <= values.size(); i += kRun) {
    const double first = std::fabs(values[i]);
    if (!haveDecade || !(first > decade.above && first < decade.below)) {
      haveDecade = FindDecade(first, digits, &decade);
      if (haveDecade) slots = SlotsOf(decade);
    }
    char* const end = haveDecade ? EightLines(&values[i], digits, decade, slots, p) : nullptr;
    p = end != nullptr ? end : FourAtATime(values.subspan(i, kRun), digits, p);
  }
  return FourAtATime(values.subspan(i), digits, p);
}

#undef VESK_AVX512_LINES

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasAvx512Lines() {
  static const bool has = HasAvx2() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512cd") &&
                          __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512vbmi2") &&
                          __builtin_cpu_supports("popcnt");
  return has;
}

#endif  // VESK_NUMBER_LINES_AVX2

char* OneByOne(std::span<const double> values, int digits, char* p) {
  for (const double value : values) p = OneLine(value, digits, p);
  return p;
}

}  // namespace

bool LineKernelRuns(LineKernel kernel) {
  switch (kernel) {
    case LineKernel::kOneByOne: return true;
#ifdef VESK_NUMBER_LINES_AVX2
    case LineKernel::kFourAtATime: return HasAvx2();
    case LineKernel::kEightAtATime: return HasAvx512Lines();
#else
    case LineKernel::kFourAtATime:
    case LineKernel::kEightAtATime: return false;
#endif
  }
  return false;
}

std::size_t FormatLinesWith(LineKernel kernel, std::span<const double> values, int digits,
                            char* out) {
  char* p = out;
  if (digits <= 7) {
    switch (kernel) {
      case LineKernel::kOneByOne: break;
#ifdef VESK_NUMBER_LINES_AVX2
      case LineKernel::kFourAtATime: return static_cast<std::size_t>(FourAtATime(values, digits, p) - out);
      case LineKernel::kEightAtATime: return static_cast<std::size_t>(EightAtATime(values, digits, p) - out);
#else
      case LineKernel::kFourAtATime:
      case LineKernel::kEightAtATime: break;
#endif
    }
  }
  return static_cast<std::size_t>(OneByOne(values, digits, p) - out);
}

std::size_t FormatLines(std::span<const double> values, int digits, char* out) {
  LineKernel kernel = LineKernel::kOneByOne;
  if (values.size() >= 8 && LineKernelRuns(LineKernel::kEightAtATime)) {
    kernel = LineKernel::kEightAtATime;
  } else if (values.size() >= 4 && LineKernelRuns(LineKernel::kFourAtATime)) {
    kernel = LineKernel::kFourAtATime;
  }
  return FormatLinesWith(kernel, values, digits, out);
}

}  // namespace vesk
