// Numbers in the legacy "%g" form. See number_format.h.

#include "files/number_format.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/decimal_parts.h"

namespace vesk {
namespace {

constexpr std::uint64_t kInvalidNaNBits = 0xFFF8000000000000u;

std::size_t Copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

std::size_t FormatNonFinite(double value, char* out) {
  if (std::isinf(value)) return Copy(value < 0 ? "-1.#INF" : "1.#INF", out);
  if (std::bit_cast<std::uint64_t>(value) == kInvalidNaNBits) return Copy("-1.#IND", out);
  return Copy(std::signbit(value) ? "-1.#QNAN" : "1.#QNAN", out);
}

using decimal::kExactPow10;
using decimal::kFastMaxExponent;
using decimal::kFastMinExponent;
using decimal::kPow10;
constexpr int kFastMaxDigits = 15;

// The rounded digits as an integer, without the 17-digit text, for the
// common case.
//
// With X the decimal exponent of `magnitude`, t = magnitude * 10^(P-1-X)
// lies in [10^(P-1), 10^P), and its integer part and the side of one half
// its fraction falls on decide the rounding. The product (or quotient) by
// an exact power of ten is the true t, T, correctly rounded, and the
// 17-digit form puts T at most w = 0.5 * 10^(P-17) from a digit string S.
// Rounding S half away from zero gives the answer; the fast way rounds t:
//   - S above one half: T > k + 1/2, so t >= k + 1/2;
//   - S below one half: T < k + 1/2, so t <= k + 1/2;
//   - S exactly one half: |T - (k + 1/2)| <= w, which is below half the
//     spacing of doubles near t (t * 2^-54 > 5.5e-18 * 10^P), and k + 1/2
//     is a double (t < 10^15), so t is k + 1/2 exactly.
// So a fraction other than exactly one half decides by its side, and only
// exactly one half needs the 17-digit form (100.0025 rounds up from it,
// 0.95 down). Outside the range this returns false too and the caller
// takes the integer way.
bool FastRound(double magnitude, int digits, std::uint64_t* n, int* exponent) {
  if (digits > kFastMaxDigits || !(magnitude >= kPow10[0]) ||
      !(magnitude < kPow10[kFastMaxExponent - kFastMinExponent + 1])) {
    return false;
  }
  // X is floor(e2 * log10(2)) or one more, e2 the binary exponent.
  const int e2 = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int x = decimal::DecimalExponentOfPowerOfTwo(e2);
  if (x < kFastMinExponent) x = kFastMinExponent;
  if (magnitude >= kPow10[x - kFastMinExponent + 1]) ++x;
  const int scale = digits - 1 - x;
  const double t = scale >= 0 ? magnitude * kExactPow10[scale] : magnitude / kExactPow10[-scale];
  const double low = kExactPow10[digits - 1];
  if (!(t >= low && t < low * 10.0)) return false;
  // Signed conversions: single instructions, and t < 10^15 fits.
  const auto truncated = static_cast<std::int64_t>(t);         // t > 0: the floor
  const double fraction = t - static_cast<double>(truncated);  // exact: t < 2^53
  if (fraction == 0.5) return false;                           // the 17-digit form decides
  auto rounded = static_cast<std::uint64_t>(truncated + (fraction > 0.5 ? 1 : 0));
  if (rounded == static_cast<std::uint64_t>(low * 10.0)) {  // 99..9.5 became 10^P
    rounded /= 10;
    ++x;
  }
  *n = rounded;
  *exponent = x;
  return true;
}

// The same by the exact way: the 17-digit text, then half away from zero.
void ExactRound(double magnitude, int digits, std::uint64_t* n, int* exponent) {
  char sci[kMaxFormattedLength];
  const auto conv = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific,
                                  kMaxDigits - 1);
  assert(conv.ec == std::errc{});
  const char* e = sci + 2 + (kMaxDigits - 1);  // "d.dddddddddddddddde+XX"
  int x = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, conv.ptr, x);
  std::uint64_t rounded = static_cast<std::uint64_t>(sci[0] - '0');
  for (int i = 1; i < digits; ++i)
    rounded = rounded * 10 + static_cast<std::uint64_t>(sci[i + 1] - '0');
  if (digits < kMaxDigits && sci[digits + 1] >= '5') {
    ++rounded;
    if (rounded == static_cast<std::uint64_t>(kExactPow10[digits])) {  // 9.99..9 became 10
      rounded /= 10;
      ++x;
    }
  }
  *n = rounded;
  *exponent = x;
}

// Powers of five and ten for the integer way.
constexpr std::uint64_t kPow5[] = {1u,
                                   5u,
                                   25u,
                                   125u,
                                   625u,
                                   3125u,
                                   15625u,
                                   78125u,
                                   390625u,
                                   1953125u,
                                   9765625u,
                                   48828125u,
                                   244140625u,
                                   1220703125u,
                                   6103515625u,
                                   30517578125u,
                                   152587890625u,
                                   762939453125u,
                                   3814697265625u,
                                   19073486328125u,
                                   95367431640625u,
                                   476837158203125u,
                                   2384185791015625u};
__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kPowers[] = {1u,
                                     10u,
                                     100u,
                                     1000u,
                                     10000u,
                                     100000u,
                                     1000000u,
                                     10000000u,
                                     100000000u,
                                     1000000000u,
                                     10000000000u,
                                     100000000000u,
                                     1000000000000u,
                                     10000000000000u,
                                     100000000000000u,
                                     1000000000000000u,
                                     10000000000000000u,
                                     100000000000000000u};
constexpr std::uint64_t kTen16 = kPowers[16];
constexpr std::uint64_t kTen17 = kPowers[17];

// n / 10^k, and n % 10^k in *rest, with constant divisors. 0 <= k <= 16.
inline std::uint64_t DivPow10(std::uint64_t n, int k, std::uint64_t* rest) {
  std::uint64_t q = n;
  switch (k) {
#define VESK_DIV_CASE(K, P) \
  case K: q = n / P; break;
    VESK_DIV_CASE(1, 10u)
    VESK_DIV_CASE(2, 100u)
    VESK_DIV_CASE(3, 1000u)
    VESK_DIV_CASE(4, 10000u) VESK_DIV_CASE(5, 100000u) VESK_DIV_CASE(6, 1000000u)
        VESK_DIV_CASE(7, 10000000u) VESK_DIV_CASE(8, 100000000u) VESK_DIV_CASE(9, 1000000000u)
            VESK_DIV_CASE(10, 10000000000u) VESK_DIV_CASE(11, 100000000000u)
                VESK_DIV_CASE(12, 1000000000000u) VESK_DIV_CASE(13, 10000000000000u)
                    VESK_DIV_CASE(14, 100000000000000u) VESK_DIV_CASE(15, 1000000000000000u)
                        VESK_DIV_CASE(16, 10000000000000000u)
#undef VESK_DIV_CASE
                            default : break;
  }
  *rest = n - q * kPowers[k];
  return q;
}

// The 17 significant digits of a finite, positive `magnitude` whose
// decimal exponent is x, as the integer D in [10^16, 10^17) nearest to
// magnitude * 10^(16-x), ties to even: the digits an exact conversion
// gives. Returns 0 when x is not the exponent (D would fall outside that
// range before rounding) or 10^(16-x) is outside the table.
//
// With magnitude = m * 2^e (m an integer below 2^53), 10^k = 5^k * 2^k and
// m * 5^k < 2^53 * 5^22 < 2^105, the product is exact in 128 bits; the
// power of two only moves the binary point.
std::uint64_t SeventeenDigits(std::uint64_t m, int e, int x) {
  const int k = 16 - x;
  if (k < 0 || k > 22) return 0;
  const Uint128 product = Uint128{m} * kPow5[k];
  const int shift = -(e + k);  // value * 10^k = product * 2^-shift
  Uint128 d = 0;
  if (shift <= 0) {
    // An integer below 2^64 moved by at most 40 bits cannot overflow.
    if (shift < -40 || product >> 64 != 0) return 0;
    d = product << -shift;
    if (d < kTen16 || d >= kTen17) return 0;
  } else {
    if (shift >= 127) return 0;
    const Uint128 whole = product >> shift;
    if (whole < kTen16 || whole >= kTen17) return 0;
    const Uint128 rest = product - (whole << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    d = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
  }
  return static_cast<std::uint64_t>(d);  // 10^17 when it rounded up to it
}

// The rounded digits as an integer by integer arithmetic alone, for
// magnitudes in [1e-5, 1e17): the 17 digits exactly as the exact way finds
// them, then half away from zero to `digits`. Returns false outside that
// range; the caller then takes the exact way.
bool IntegerRound(double magnitude, int digits, std::uint64_t* n, int* exponent) {
  if (!(magnitude >= kPow10[0]) || !(magnitude < 1e17)) return false;
  // magnitude >= 1e-5 is a normal number: m has its leading bit.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075;
  // X as FastRound estimates it; near the powers of ten it may be one off,
  // which SeventeenDigits notices.
  int x = decimal::DecimalExponentOfPowerOfTwo(biased - 1023);
  if (x < kFastMinExponent) x = kFastMinExponent;
  if (x <= kFastMaxExponent && magnitude >= kPow10[x - kFastMinExponent + 1]) ++x;

  std::uint64_t d = SeventeenDigits(m, e, x);
  if (d == 0) d = SeventeenDigits(m, e, --x);
  if (d == 0) d = SeventeenDigits(m, e, x += 2);
  if (d == 0) return false;
  if (d == kTen17) {  // 9.99..95 became 10
    d = kTen16;
    ++x;
  }
  std::uint64_t rest = 0;
  const int dropped = kMaxDigits - digits;
  std::uint64_t rounded = DivPow10(d, dropped, &rest);
  if (dropped > 0) {
    if (rest * 2 >= kPowers[dropped]) ++rounded;  // the dropped digits are .5 or more
    if (rounded == kPowers[digits]) {             // 99..9.5 became 10^P
      rounded /= 10;
      ++x;
    }
  }
  *n = rounded;
  *exponent = x;
  return true;
}

// The 8 digits of v < 10^8 (zero-padded in front) as 8 bytes of the values
// 0 .. 9, the first digit in the lowest byte, computed in all lanes at
// once: v is split into two halves of 4 digits in 32-bit lanes, each of
// those into two of 2 digits in 16-bit lanes, and those into digits. Every
// lane stays below its width, and the quotients by multiplication are exact
// for the lane values that occur (n / 100 = n * 5243 >> 19 for n < 43699,
// n / 10 = n * 103 >> 10 for n < 179).
inline std::uint64_t EightDigits(std::uint64_t v) {
  const std::uint64_t fours = (v / 10000) | ((v % 10000) << 32);
  const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007Fu;
  const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | ((twos - tens * 10) << 8);
}

// The layout of up to 7 digits on a little-endian machine, in one 64-bit
// register: the digits as bytes, the point put in by shifts, the text
// stored at once (8 bytes from p, more than the text; the room of
// kMaxFormattedLength allows it). Returns the end of the text.
// Preconditions: 1 <= digits <= 7, n > 0 has exactly `digits` digits, and
// x is the decimal exponent.
char* LayOutShort(char* p, std::uint64_t n, int digits, int x) {
  const std::uint64_t all = EightDigits(n);  // the last digit in byte 7
  // Trailing zero digits are zero bytes at the top.
  const int kept = digits - std::countl_zero(all) / 8;
  const int lead = 8 * (8 - digits);
  const std::uint64_t text = (all >> lead) | (0x3030303030303030u >> lead);
  // The first `whole` digits, a point, then the others; whole < kept <= 7.
  const auto split = [text](int whole) {
    const int bits = 8 * whole;
    return (text & ((std::uint64_t{1} << bits) - 1)) | (std::uint64_t{'.'} << bits) |
           ((text >> bits) << (bits + 8));
  };
  if (x < -4 || x >= digits) {
    const std::uint64_t line = kept > 1 ? split(1) : text;
    std::memcpy(p, &line, 8);
    p += kept > 1 ? kept + 1 : 1;
    return decimal::WriteExponent(p, x);
  }
  if (x >= 0) {
    const int whole = x + 1;
    const std::uint64_t line = kept > whole ? split(whole) : text;
    std::memcpy(p, &line, 8);
    return p + (kept > whole ? kept + 1 : whole);
  }
  std::memcpy(p, "0.0000", 6);
  p += 1 - x;  // "0." and -x - 1 zeros
  std::memcpy(p, &text, 8);
  return p + kept;
}

// Writes exactly `width` digits of v (zero-padded in front) to end[-width ..
// -1], two at a time from the right.
void WriteDigits(char* end, std::uint64_t v, int width) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  for (; width >= 2; width -= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (width == 1) end[-1] = static_cast<char>('0' + v);
}

// Drops the trailing zeros of a fraction and then a bare point. There is a
// point somewhere before `end`.
char* TrimFraction(char* end) {
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  return end;
}

}  // namespace

std::size_t FormatNumber(double value, int digits, char* out) {
  assert(digits >= 1 && digits <= kMaxDigits);
  if (!std::isfinite(value)) return FormatNonFinite(value, out);

  // Phase 1: the value rounded to `digits` significant digits, as the
  // integer n of exactly that many digits and the decimal exponent x.
  const double magnitude = std::fabs(value);
  std::uint64_t n = 0;
  int x = 0;
  if (magnitude == 0.0) {
    n = 0;
    digits = 1;
  } else if (!FastRound(magnitude, digits, &n, &x) && !IntegerRound(magnitude, digits, &n, &x)) {
    ExactRound(magnitude, digits, &n, &x);
  }

  // Phase 2: lay out the exponent form or the plain form.
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (std::endian::native == std::endian::little && digits <= 7 && n != 0) {
    p = LayOutShort(p, n, digits, x);
  } else if (x < -4 || x >= digits) {
    std::uint64_t rest = 0;
    *p++ = static_cast<char>('0' + DivPow10(n, digits - 1, &rest));
    if (digits > 1) {
      *p = '.';
      WriteDigits(p + digits, rest, digits - 1);
      p = TrimFraction(p + digits);
    }
    p = decimal::WriteExponent(p, x);
  } else if (x >= 0) {
    const int whole = x + 1;
    std::uint64_t fraction = 0;
    WriteDigits(p + whole, DivPow10(n, digits - whole, &fraction), whole);
    p += whole;
    if (digits > whole) {
      *p = '.';
      WriteDigits(p + 1 + (digits - whole), fraction, digits - whole);
      p = TrimFraction(p + 1 + (digits - whole));
    }
  } else {
    std::memcpy(p, "0.0000", 6);
    p += 1 - x;  // "0." and -x - 1 zeros
    WriteDigits(p + digits, n, digits);
    p = TrimFraction(p + digits);
  }
  return static_cast<std::size_t>(p - out);
}

std::string FormatNumber(double value, int digits) {
  char buf[kMaxFormattedLength];
  return std::string(buf, FormatNumber(value, digits, buf));
}

}  // namespace vesk
