// The logarithms by Tang's table-driven method (Tang 1990). See
// elementary.h.
//
// Near 1, e^(-1/16) < x < e^(1/16): with f = x - 1 (exact) and
// u = 2 f / (2 + f), |u| <= 1/16,
//     ln x = ln((1 + u/2) / (1 - u/2)) = u + u^3/12 + u^5/80 + u^7/448
//            + u^9/2304 + u^11/11264 + R,
// the series of 2 atanh(u / 2), |R| < |u|^13 / 53248 / (1 - u^2) < 2^-63 |u|.
// u is carried as u1 + u2: u1 is g = 1 / (2 + f) times 2f rounded and
// truncated to 24 bits, and u2 = (2 (f - u1) - u1 f1 - u1 f2) g with f
// split as f1 + f2 (f1 of 24 bits), where f - u1 (Sterbenz), u1 f1 and
// u1 f2 (24 by 24 and 24 by 29 bits) are exact; u2 is then u - u1 within
// 2^-100 of u. The result is u1 + (u2 + the series' tail), the tail below
// 2^-7.5 |u|: its rounding errors add less than 0.01 ulp to the last
// rounding's 0.5 (Tang: 0.57 ulp in all for this path).
//
// Elsewhere, x = 2^m y with 1 <= y < 2, F = 1 + j / 128 the nearest point
// of the table to y, f = y - F (exact, |f| <= 1/256), and
//     ln x = m ln 2 + ln F + ln(1 + f / F),
//     ln(1 + f / F) = u + u^3/12 + u^5/80 + R,   u = 2 f / (2 F + f) = 2f / (y + F),
// |u| <= 2^-8, |R| < |u|^7 / 448 / (1 - u^2) < 2^-64.8. ln 2 and ln F are
// the table's pairs, their heads multiples of 2^-42 (below 1 in magnitude,
// so 42 bits), so that m ln2_head + lnF_head is exact (|m| <= 1074: 11 bits
// by 42 is 53; the sum a multiple of 2^-42 below 2^10). The rest, below
// 2^-8 in magnitude, is u's two roundings (relative 2^-52), the tails, and
// the last rounding of the sum: the result is at least 0.06 (x is away from
// 1), so the rest's errors are below 0.13 ulp, and the result's below
// 0.65 ulp.
//
// Log2 and Log10 take the same value as head + tail (the head exact, the
// tail its small part) times 1 / ln 2 or 1 / ln 10 as a pair, the product
// of the heads exact (Dekker), and round once: within 0.5 ulp plus the
// value's own relative error (below 0.15 ulp), so below 0.7 ulp. A power of
// two 2^m gives Log2 == m exactly: then the value is m ln 2's pair alone,
// whose product with 1 / ln 2 is m to 2^-100 of it.

#include <bit>
#include <cstdint>
#include <limits>

#include "maths/elementary.h"
#include "maths/exact.h"
#include "maths/tables.h"

namespace vesk::maths {

namespace {

using exact::Pair;

// e^(-1/16) and e^(1/16), the bounds of the path near 1.
constexpr double kNearOneLow = 0x1.e0fabfbc702a4p-1;
constexpr double kNearOneHigh = 0x1.1082b577d34eep+0;

// ln x as head + tail, |tail| below half an ulp of head, for finite x > 0.
Pair LogPair(double x) {
  if (x > kNearOneLow && x < kNearOneHigh) {
    const double f = x - 1.0;
    const double g = 1.0 / (2.0 + f);
    const double u = 2.0 * f * g;
    const double v = u * u;
    const double series =
        u * v *
        (1.0 / 12 + v * (1.0 / 80 + v * (1.0 / 448 + v * (1.0 / 2304 + v * (1.0 / 11264)))));
    const double u1 = exact::Truncate(u, 29);
    const double f1 = exact::Truncate(f, 29);
    const double f2 = f - f1;
    const double u2 = ((2.0 * (f - u1) - u1 * f1) - u1 * f2) * g;
    return exact::FastTwoSum(u1, u2 + series);
  }

  int m = 0;
  if (x < 0x1p-1022) {  // subnormal: made normal, exactly
    x *= 0x1p54;
    m = -54;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  m += static_cast<int>(bits >> 52) - 1023;
  const double y = std::bit_cast<double>((bits & 0x000fffffffffffffu) | 0x3ff0000000000000u);
  const double k = exact::Nearest((y - 1.0) * 128.0);  // y - 1 and the product exact
  const int j = static_cast<int>(k);
  const double big = 1.0 + k / 128.0;
  const double f = y - big;
  const double u = (f + f) / (y + big);
  const double v = u * u;
  const double series = u * v * (1.0 / 12 + v * (1.0 / 80));
  const double dm = static_cast<double>(m);
  const double head = dm * tables::kLn2Head + tables::kLogTable[2 * j];
  const double tail = (dm * tables::kLn2Tail + tables::kLogTable[2 * j + 1]) + (u + series);
  return exact::FastTwoSum(head, tail);
}

// Special values: +-0, x < 0, +inf, NaN. False for finite x > 0.
bool Special(double x, double& result) {
  if (x > 0.0 && x < std::numeric_limits<double>::infinity()) return false;
  if (x == 0.0) {
    result = -std::numeric_limits<double>::infinity();
  } else if (x < 0.0) {
    result = std::numeric_limits<double>::quiet_NaN();
  } else {
    result = x;  // +inf or the NaN
  }
  return true;
}

// value (a pair) times c (a pair), rounded once.
double Times(Pair value, double cHead, double cTail) {
  const Pair p = exact::TwoProduct(value.hi, cHead);
  return p.hi + (p.lo + (value.hi * cTail + value.lo * cHead));
}

}  // namespace

double Log(double x) {
  double result;
  if (Special(x, result)) return result;
  const Pair v = LogPair(x);
  return v.hi + v.lo;
}

double Log2(double x) {
  double result;
  if (Special(x, result)) return result;
  return Times(LogPair(x), tables::kInvLn2Head, tables::kInvLn2Tail);
}

double Log10(double x) {
  double result;
  if (Special(x, result)) return result;
  return Times(LogPair(x), tables::kInvLn10Head, tables::kInvLn10Tail);
}

}  // namespace vesk::maths
