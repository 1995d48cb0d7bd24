// e^x by Tang's table-driven method (Tang 1989). See elementary.h.
//
// Reduction. N is the integer nearest to x 32 / ln 2, and
//     x = (32 m + j) ln 2 / 32 + r,   0 <= j < 32,   |r| <= ln 2 / 64 (1 + 2^-40),
//     e^x = 2^m 2^(j / 32) e^r.
// ln 2 / 32 is carried as L1 + L2, L1 with 37 significant bits: |N| < 2^16
// on the domain, so N L1 is exact, and x - N L1 is exact as well (x and
// N L1 are within a factor 2 of each other when N != 0: Sterbenz). Then
// r = r1 + r2 with r2 = -N L2, and r1 + r2 differs from x - N ln 2 / 32 by
// |N| 2^-37 2^-53 ln 2 / 32 < 2^-95.
//
// Polynomial. e^r - 1 = r + r^2 / 2 + ... + r^6 / 720 + R, the Taylor
// polynomial, with |R| <= e^|r| |r|^7 / 7! < 3.5e-18 < 2^-58 for
// |r| <= 0.01083: a sixtieth of an ulp of a result in [1, 2). The
// polynomial's tail Q = r^2 (1/2 + r (1/6 + ...)) is below 6e-5, so its own
// rounding errors are below 2^-66; p = r1 + (r2 + Q) is e^r - 1 with an
// error below 2^-60 (r1 enters exactly).
//
// Reconstruction. With S = 2^(j / 32) = Sh + St (the table's pair, to
// 2^-106), e^x = 2^m (Sh + (St + S p)): Sh is exact, the bracket is below
// 0.012 of the result, so its rounding errors add less than 0.04 ulp to the
// last rounding's 0.5 (Tang's bound for this reconstruction: 0.54 ulp).
// The product by 2^m is exact, or rounds once more where the result is
// subnormal: faithful there too.

#include <limits>

#include "maths/elementary.h"
#include "maths/exact.h"
#include "maths/tables.h"

namespace vesk::maths {

namespace {

// The largest x whose e^x rounds to a finite double: ln(DBL_MAX) is
// 709.782712893383996..., this double is just below it.
constexpr double kLargest = 0x1.62e42fefa39efp+9;
// Below this e^x < 2^-1075, half the smallest subnormal: +0.
constexpr double kSmallest = -746.0;

}  // namespace

double Exp(double x) {
  if (!(x <= kLargest)) {
    return x > kLargest ? std::numeric_limits<double>::infinity() : x;  // +inf, or the NaN
  }
  if (x < kSmallest) return 0.0;  // and -inf

  const double n = exact::Nearest(x * tables::kExpInvStep);
  const int whole = static_cast<int>(n);
  const int j = whole & 31;
  const int m = (whole - j) / 32;
  const double r1 = x - n * tables::kExpStepHead;
  const double r2 = -(n * tables::kExpStepTail);
  const double r = r1 + r2;

  const double q =
      r * r * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720)))));
  const double p = r1 + (r2 + q);

  const double head = tables::kExp2Fraction[2 * j], tail = tables::kExp2Fraction[2 * j + 1];
  const double s = head + tail;
  const double y = head + (tail + s * p);
  return exact::Scale(y, m);
}

}  // namespace vesk::maths
