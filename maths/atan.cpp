// The arc tangent of a quotient, for Atan2 and Asin: atan t for
// 0 <= t <= 1 from a table of atan(j / 128), then the angle's quadrant
// added with its errors kept. See elementary.h.
//
// The quotient. Atan2 takes a = |y|, b = |x| and swaps them so that a <= b
// (then the angle is pi / 2 - atan(b / a)); t = a / b is carried as
// t_hi + t_lo, t_lo = (a - t_hi b) / b with t_hi b exact (Dekker) and
// a - t_hi b's head exact (Sterbenz), so t is known to 2^-104 of itself.
// Where t < 2^-60, atan t = t (t - atan t < t^3 / 3, far below an ulp) and
// only t_hi is needed. Operands far from 1 are first scaled by a power of
// two (exact) so the products stay normal; where t < 2^-60, t is the
// quotient of the operands as given, correctly rounded even where it is
// subnormal.
//
// Near 0, t < 1/16: atan t = t - t^3/3 + t^5/5 - ... - t^15/15 + R, the
// Taylor polynomial, |R| < t^17 / 17 < 2^-68 t; the terms after t are below
// 2^-9.5 t, so their rounding errors add below 0.01 ulp to the last
// rounding's 0.5; t_lo enters as it is (its product with t^2 is below
// 2^-60 of the result).
//
// Elsewhere, c = j / 128 is the table's point nearest to t (8 <= j <= 128)
// and
//     atan t = atan c + atan d,   d = (t - c) / (1 + t c),   |d| <= 2^-8,
// with atan d = d - d^3/3 + d^5/5 - d^7/7 + R, |R| < d^9 / 9 < 2^-75. t_hi - c
// is exact (both multiples of t_hi's ulp, the difference below 2^48 of
// them); d has three roundings (the sum with t_lo, 1 + t_hi c and the
// quotient), below 4 2^-53 of d, so below 2^-59 absolute, and the result
// is at least atan(15/256) > 2^-4.1: those add below 0.13 ulp to the
// last rounding's 0.5.
//
// The quadrant. The angle is atan t, pi / 2 -+ atan t or pi - atan t; the
// offset's pair and atan t's pair are added with TwoSum on the heads, the
// tails summed apart, and the total rounded once: the angle is then at
// least pi / 4, and the tails' errors (below 2^-100) are nothing beside
// the last rounding's 0.5 ulp. All in all, below 0.65 ulp.

#include <cmath>
#include <limits>

#include "maths/elementary.h"
#include "maths/exact.h"
#include "maths/tables.h"

namespace vesk::maths {

namespace {

using exact::Pair;

constexpr double kQuarterPi = 0x1.921fb54442d18p-1;       // pi / 4
constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;  // 3 pi / 4

// atan t for 0 <= t <= 1, as a head and a small tail.
Pair AtanPair(Pair t) {
  if (t.hi < 0.0625) {
    const double z = t.hi * t.hi;
    const double tail =
        t.hi * z *
        (-1.0 / 3 +
         z * (1.0 / 5 +
              z * (-1.0 / 7 +
                   z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 + z * (-1.0 / 15)))))));
    return {t.hi, t.lo + tail};
  }
  const double k = exact::Nearest(t.hi * 128.0);
  const int j = static_cast<int>(k);
  const double c = k / 128.0;
  const double d = ((t.hi - c) + t.lo) / (1.0 + t.hi * c);
  const double z = d * d;
  const double tail = d * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7)));
  return {tables::kAtanTable[2 * j], tables::kAtanTable[2 * j + 1] + (d + tail)};
}

// atan(num / den) for 0 < num <= den (by their heads), both pairs, their
// magnitudes between 2^-520 and 2^520.
Pair AtanOfQuotient(Pair num, Pair den) {
  const double hi = num.hi / den.hi;
  if (hi < 0x1p-60) return {hi, 0.0};
  const Pair p = exact::TwoProduct(hi, den.hi);
  const double lo = ((((num.hi - p.hi) - p.lo) + num.lo) - hi * den.lo) / den.hi;
  return AtanPair({hi, lo});
}

// offset + sign * angle, rounded once; offset a pair (0, pi / 2 or pi).
double Add(double offsetHead, double offsetTail, double sign, Pair angle) {
  if (offsetHead == 0.0) return angle.hi + angle.lo;
  const Pair s = exact::TwoSum(offsetHead, sign * angle.hi);
  return s.hi + (s.lo + (offsetTail + sign * angle.lo));
}

// The angle of (b, a) for finite a, b > 0, with x's sign: in (0, pi).
double Angle(double a, double b, bool xNegative) {
  const bool swap = a > b;
  double num = swap ? b : a, den = swap ? a : b;
  Pair angle = {num / den, 0.0};
  if (angle.hi >= 0x1p-60) {
    // One scale for both, exact since num >= 2^-60 den, so that the
    // products of the quotient's tail stay normal.
    if (den >= 0x1p512) {
      num *= 0x1p-600;
      den *= 0x1p-600;
    } else if (den < 0x1p-512) {
      num *= 0x1p600;
      den *= 0x1p600;
    }
    angle = AtanOfQuotient({num, 0.0}, {den, 0.0});
  }
  if (!swap && !xNegative) return angle.hi + angle.lo;
  if (swap) {
    return Add(tables::kHalfPiHead, tables::kHalfPiTail, xNegative ? 1.0 : -1.0, angle);
  }
  return Add(tables::kPiHead, tables::kPiTail, -1.0, angle);
}

}  // namespace

double Atan2(double y, double x) {
  if (std::isnan(y)) return y;
  if (std::isnan(x)) return x;
  const double a = std::fabs(y), b = std::fabs(x);
  const bool xNegative = std::signbit(x);
  double angle;
  if (a == 0.0) {
    angle = xNegative ? tables::kPiHead : 0.0;
  } else if (std::isinf(a)) {
    angle = std::isinf(b) ? (xNegative ? kThreeQuarterPi : kQuarterPi) : tables::kHalfPiHead;
  } else if (b == 0.0) {
    angle = tables::kHalfPiHead;
  } else if (std::isinf(b)) {
    angle = xNegative ? tables::kPiHead : 0.0;
  } else {
    angle = Angle(a, b, xNegative);
  }
  return std::signbit(y) ? -angle : angle;
}

double Asin(double x) {
  if (std::isnan(x)) return x;
  const double a = std::fabs(x);
  if (!(a <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  if (a < 0x1p-26) return x;  // asin x - x < x^3 / 6, below half an ulp
  double angle;
  if (a == 1.0) {
    angle = tables::kHalfPiHead;
  } else {
    // sqrt(1 - a^2) as a pair: a^2 exact (Dekker), 1 - a^2's head exact
    // where it matters (Sterbenz), the root's tail by one Newton step.
    const Pair square = exact::TwoProduct(a, a);
    const Pair w0 = exact::TwoSum(1.0, -square.hi);
    const Pair w = exact::FastTwoSum(w0.hi, w0.lo - square.lo);
    const double rootHead = std::sqrt(w.hi);
    const Pair back = exact::TwoProduct(rootHead, rootHead);
    const double rootTail = (((w.hi - back.hi) - back.lo) + w.lo) / (2.0 * rootHead);
    const Pair root = {rootHead, rootTail};
    if (a <= rootHead) {
      const Pair t = AtanOfQuotient({a, 0.0}, root);
      angle = t.hi + t.lo;
    } else {
      angle = Add(tables::kHalfPiHead, tables::kHalfPiTail, -1.0, AtanOfQuotient(root, {a, 0.0}));
    }
  }
  return std::signbit(x) ? -angle : angle;
}

}  // namespace vesk::maths
