// sin and cos: a reduction by pi / 2, then a polynomial near 0 or a table
// of sin and cos at multiples of 1/64 with polynomials of the rest. See
// elementary.h.
//
// Reduction (of |x|, the signs put back at the end: sin is odd, cos even).
// x = n pi / 2 + r with n the integer nearest to x 2 / pi and |r| below
// pi / 4 + 2^-40, carried as r_hi + r_lo; sin x and cos x are +-sin r or
// +-cos r by n mod 4.
//  - x <= pi / 4: n = 0, r = x.
//  - x < 2^10 (Cody and Waite): pi / 2 = Q1 + Q2 + Q3, the first two of 43
//    bits, so n Q1 and n Q2 are exact (n < 2^10), x - n Q1 is exact
//    (Sterbenz), the subtraction of n Q2 keeps its error (TwoSum), and
//    Q3's product is rounded: r is x - n pi / 2 to 2^-128 absolute.
//  - x < 2^20 (the same): pi / 2 = P1 + P2 + P3 + P4, the first
//    three of 33 bits, so n P1, n P2 and n P3 are exact (n < 2^20), and
//    x - n P1 is exact (Sterbenz). The rest is subtracted with its errors
//    kept (TwoSum): r is x - n pi / 2 to 2^-125 absolute, and no double
//    below 2^20 lies within 2^-61 of a nonzero multiple of pi / 2 (the
//    closest, near 29 pi / 2, is 2^-60.49 away: a search of every n), so r
//    is known to 2^-64 of itself in both.
//  - larger x (Payne and Hanek): x = M 2^s with M an integer of 53 bits;
//    x 2 / pi mod 4 is M times the 224 bits of 2 / pi from the first whose
//    product with 2^s is not a multiple of 4, in integers (exact); its
//    integer part's two last bits are n mod 4, and its fraction (to 2^-137:
//    the bits of 2 / pi left out weigh less than 2^53 2^-191) times pi / 2
//    is r. No double lies within 2^-61 of a multiple of pi / 2 (Muller,
//    ch. 11: the closest is 6381956970095103 2^797, 2^-60.9 away), so r is
//    known to 2^-75 of itself.
//
// Near 0, |r| < 7.5 / 64:
//     sin r = r + r^3 (-1/6 + r^2 (1/120 + ... + r^2 (-1/11!))) + R,  |R| < 2^-69 |r|,
//     cos r = 1 - r^2/2 + r^4 (1/24 + ... + r^2 (-1/10!)) + R,        |R| < 2^-65,
// the Taylor polynomials; the terms after the first are below 0.0023 |r|
// and 0.007, so their rounding errors add below 0.01 ulp to the last
// rounding's 0.5; r_lo enters as r_lo (sin) and -r_hi r_lo (cos), the
// terms of the derivative that are above 2^-60 of the result.
//
// Elsewhere, r = c + s with c = j / 64 the nearest point of the table
// (8 <= j <= 50) and |s| <= 1/128 (r_hi - c is exact: both are multiples of
// r_hi's ulp and the difference is below 2^49 of them):
//     sin r = sin c + (sin c (cos s - 1) + cos c sin s),
//     cos r = cos c + (cos c (cos s - 1) - sin c sin s),
// with sin c and cos c the table's pairs, and sin s = s - s^3/6 + s^5/120 -
// s^7/5040 and cos s - 1 = -s^2/2 + s^4/24 - s^6/720 their Taylor
// polynomials (remainders below 2^-81 and 2^-71). The bracket is below 1/128
// in magnitude and the result at least sin(7.5/64) = 0.117, so the
// bracket's rounding errors (below 3 2^-53 of it) add below 0.2 ulp to the
// last rounding's 0.5: sin and cos are within 0.7 ulp.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "maths/elementary.h"
#include "maths/exact.h"
#include "maths/tables.h"

namespace vesk::maths {

namespace {

using exact::Pair;

constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kShortBound = 0x1p10;
constexpr double kCodyWaiteBound = 0x1p20;
constexpr double kTiny = 0x1p-27;      // below it sin x rounds to x, cos x to 1
constexpr double kNearZero = 0.1171875;  // 7.5 / 64

struct Reduced {
  int quadrant;  // n mod 4
  Pair r;        // x - n pi / 2
};

// Cody and Waite, for pi / 4 < x < 2^10.
Reduced ReduceShort(double x) {
  const double n = exact::Nearest(x * tables::kTwoOverPi);
  const double a = x - n * tables::kHalfPiShort1;
  const Pair s = exact::TwoSum(a, -(n * tables::kHalfPiShort2));
  const double lo = s.lo - n * tables::kHalfPiShort3;
  return {static_cast<int>(n) & 3, exact::FastTwoSum(s.hi, lo)};
}

// Cody and Waite, for 2^10 <= x < 2^20.
Reduced ReduceMedium(double x) {
  const double n = exact::Nearest(x * tables::kTwoOverPi);
  const double a = x - n * tables::kHalfPi1;
  const Pair s1 = exact::TwoSum(a, -(n * tables::kHalfPi2));
  const Pair s2 = exact::TwoSum(s1.hi, -(n * tables::kHalfPi3));
  const double lo = (s1.lo + s2.lo) - n * tables::kHalfPi4;
  return {static_cast<int>(n) & 3, exact::TwoSum(s2.hi, lo)};
}

// Bits low .. low + 63 of the number held in `limbs` 32-bit pieces, least
// significant first; bits below 0 are 0.
std::uint64_t Window(const std::uint32_t* limbs, int count, int low) {
  const auto limb = [&](int i) -> std::uint64_t {
    return i >= 0 && i < count ? limbs[i] : 0;
  };
  const int i = (low + 64) / 32 - 2;  // floor(low / 32) for low >= -64
  const int shift = low - 32 * i;
  const std::uint64_t lower = limb(i) | limb(i + 1) << 32;
  if (shift == 0) return lower;
  return lower >> shift | limb(i + 2) << (64 - shift);
}

// Payne and Hanek, for finite x >= 2^20.
Reduced ReduceLarge(double x) {
  constexpr int kPieces = 7;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t mantissa = (bits & 0x000fffffffffffffu) | 0x0010000000000000u;
  const int s = static_cast<int>(bits >> 52) - 1075;  // x = mantissa 2^s, s >= -32
  // Piece c of 2 / pi weighs 2^(s - 32 c - 32) in x 2 / pi: a multiple of 4
  // while that is 2^2 or more.
  const int first = s >= 34 ? (s - 34) / 32 + 1 : 0;

  // The product, least significant limb first: the pieces first .. first + 6
  // as one integer, times the mantissa in two limbs.
  std::uint32_t product[kPieces + 2] = {};
  const std::uint64_t m[2] = {mantissa & 0xffffffffu, mantissa >> 32};
  for (int h = 0; h < 2; ++h) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kPieces; ++i) {
      const std::uint64_t piece = tables::kTwoOverPiBits[first + kPieces - 1 - i];
      const std::uint64_t t = piece * m[h] + product[i + h] + carry;
      product[i + h] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    for (int i = kPieces + h; carry != 0 && i < kPieces + 2; ++i) {
      const std::uint64_t t = product[i] + carry;
      product[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  // Bit `point` of the product weighs 1 (191 <= point <= 256).
  const int point = 32 * (first + kPieces) - s;
  int quadrant = static_cast<int>(Window(product, kPieces + 2, point) & 3);

  // The fraction's first 192 bits, and its distance to the nearer integer.
  std::uint64_t f[3] = {Window(product, kPieces + 2, point - 64),
                        Window(product, kPieces + 2, point - 128),
                        Window(product, kPieces + 2, point - 192)};
  bool negative = false;
  if (f[0] >> 63) {  // at least 1/2: r = (fraction - 1) pi / 2, n one more
    negative = true;
    quadrant = (quadrant + 1) & 3;
    f[2] = ~f[2] + 1;
    f[1] = ~f[1] + (f[2] == 0 ? 1 : 0);
    f[0] = ~f[0] + (f[2] == 0 && f[1] == 0 ? 1 : 0);
  }
  int zeros = 0;
  while (f[0] == 0 && zeros < 128) {
    f[0] = f[1];
    f[1] = f[2];
    f[2] = 0;
    zeros += 64;
  }
  if (f[0] == 0) return {quadrant, {0.0, 0.0}};  // cannot happen: pi is irrational
  const int shift = std::countl_zero(f[0]);
  if (shift != 0) {
    f[0] = f[0] << shift | f[1] >> (64 - shift);
    f[1] = f[1] << shift | f[2] >> (64 - shift);
  }
  zeros += shift;
  // fraction = f 2^(-192 - zeros) with f in [2^191, 2^192): its first 53
  // bits and the next 53, each exact as a double.
  const double head = static_cast<double>(f[0] >> 11) * exact::Pow2(-53 - zeros);
  const double tail =
      static_cast<double>((f[0] & 0x7ff) << 42 | f[1] >> 22) * exact::Pow2(-106 - zeros);
  const Pair p = exact::TwoProduct(head, tables::kHalfPiHead);
  const double lo = p.lo + (head * tables::kHalfPiTail + tail * tables::kHalfPiHead);
  Pair r = exact::FastTwoSum(p.hi, lo);
  if (negative) r = {-r.hi, -r.lo};
  return {quadrant, r};
}

Reduced Reduce(double x) {
  if (x <= kQuarterPi) return {0, {x, 0.0}};
  if (x < kShortBound) return ReduceShort(x);
  if (x < kCodyWaiteBound) return ReduceMedium(x);
  return ReduceLarge(x);
}

// sin r and cos r for |r| <= 50.5/64.
SinCosPair Kernel(Pair r) {
  if (std::fabs(r.hi) < kNearZero) {
    const double z = r.hi * r.hi;
    const double sinTail =
        r.hi * z *
        (-1.0 / 6 +
         z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800)))));
    const double cosTail =
        z * z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800))));
    return {r.hi + (r.lo + sinTail), 1.0 + (-0.5 * z + (cosTail - r.hi * r.lo))};
  }
  const bool negative = r.hi < 0.0;
  if (negative) r = {-r.hi, -r.lo};
  // r = c + s, c = j / 64.
  const double k = exact::Nearest(r.hi * 64.0);
  const double s = (r.hi - k / 64.0) + r.lo;
  const double z = s * s;
  const double sinS = s + s * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040)));
  const double cosSMinus1 = z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720)));
  const double* t = &tables::kSinCosTable[4 * static_cast<int>(k)];
  const double sinHead = t[0], sinTail = t[1], cosHead = t[2], cosTail = t[3];
  const double sinSmall = (sinTail + cosTail * s) + sinHead * cosSMinus1;
  const double cosSmall = (cosTail - sinTail * s) + cosHead * cosSMinus1;
  const double sinR = sinHead + (cosHead * sinS + sinSmall);
  return {negative ? -sinR : sinR, cosHead + (cosSmall - sinHead * sinS)};
}

// sin x and cos x from x's reduction: n mod 4 turns (sin r, cos r).
SinCosPair OfAbs(double a) {
  const Reduced red = Reduce(a);
  const SinCosPair k = Kernel(red.r);
  switch (red.quadrant) {
    case 0: return k;
    case 1: return {k.cos, -k.sin};
    case 2: return {-k.sin, -k.cos};
    default: return {-k.cos, k.sin};
  }
}

}  // namespace

double Sin(double x) { return SinCos(x).sin; }

double Cos(double x) { return SinCos(x).cos; }

SinCosPair SinCos(double x) {
  if (std::isnan(x)) return {x, x};
  if (std::isinf(x)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const double a = std::fabs(x);
  if (a < kTiny) return {x, 1.0};
  const SinCosPair p = OfAbs(a);
  return {x < 0.0 ? -p.sin : p.sin, p.cos};
}

}  // namespace vesk::maths
