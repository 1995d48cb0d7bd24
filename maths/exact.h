// The exact steps the elementary functions are built from: sums and
// products whose rounding error is itself a double, and powers of two made
// from their bits. Each holds for every IEEE double arithmetic that rounds
// to nearest, with no fused multiply-add (the build's -ffp-contract=off).
//
// Sources: Knuth, TAOCP vol. 2, 4.2.2 (TwoSum); Dekker, "A floating-point
// technique for extending the available precision", Numer. Math. 18 (1971)
// (FastTwoSum, Veltkamp's split, the exact product).

#ifndef VESK_MATHS_EXACT_H_
#define VESK_MATHS_EXACT_H_

#include <bit>
#include <cstdint>

namespace vesk::maths::exact {

// A value held as hi + lo, |lo| at most about half an ulp of hi.
struct Pair {
  double hi;
  double lo;
};

// a + b == hi + lo exactly, for any finite a and b whose sum does not
// overflow.
inline Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// a + b == hi + lo exactly, where a == 0 or |a| >= |b|.
inline Pair FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a == hi + lo, each with at most 26 significant bits, for |a| < 2^995.
inline Pair Split(double a) {
  constexpr double kVeltkamp = 134217729.0;  // 2^27 + 1
  const double t = kVeltkamp * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b == hi + lo exactly, for |a|, |b| < 2^995 whose product is neither
// above 2^1023 nor below 2^-969 in magnitude (then lo is not subnormal).
inline Pair TwoProduct(double a, double b) {
  const double p = a * b;
  const Pair x = Split(a), y = Split(b);
  const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
  return {p, e};
}

// 2^k for -1022 <= k <= 1023.
inline double Pow2(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// x 2^k, rounded once (where it is subnormal), for 2^-60 <= |x| < 2^60
// and -1600 < k < 2000.
inline double Scale(double x, int k) {
  if (k > 1023) {
    x *= Pow2(1023);  // exact, or an overflow the whole product makes too
    k -= 1023;
  } else if (k < -1022) {
    x *= Pow2(k + 1000);  // exact: normal, since |x| >= 2^-60 and k + 1000 > -600
    k = -1000;
  }
  return x * Pow2(k);
}

// The nearest integer to x (ties to even), as a double, for |x| < 2^51.
inline double Nearest(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// x with the low `bits` bits of its significand cleared (a truncation
// toward zero to 53 - bits significant bits), for normal x.
inline double Truncate(double x, int bits) {
  const std::uint64_t mask = ~((std::uint64_t{1} << bits) - 1);
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & mask);
}

}  // namespace vesk::maths::exact

#endif  // VESK_MATHS_EXACT_H_
