// The elementary functions every figure of Vesk is computed with, the same
// bits on every build: GCC and Clang on x86-64, mingw-w64 for Windows and
// emscripten for the page.
//
// The C libraries of those builds (glibc, which also picks other code on
// processors with fused multiply-add; mingw-w64's runtime; musl) round
// sin, cos, atan2, exp and log differently in the last bit, and a spectrum
// or a band figure then differs in its last digits from one build to the
// next. These functions are written with + - * /, square roots and exact
// steps on the bits only (exact.h), in an order that is fixed (the build
// contracts nothing into fused multiply-adds: -ffp-contract=off), so every
// IEEE double arithmetic that rounds to nearest gives the same result. Their
// constants are the doubles nearest to their values (tables.cpp, written by
// make_tables.py with mpmath).
//
// Each is faithful: the result is one of the two doubles around the exact
// value, an error below 1 ulp; the bounds argued in each source are lower
// (about 0.5 ulp plus the error of the evaluation, as said there), and
// maths/tests/compare_with_mpmath.py measures them against mpmath on
// seeded sweeps of every domain. Special values are those of C's Annex F:
// a NaN argument returns a NaN, and a NaN made here is the quiet NaN
// std::numeric_limits<double>::quiet_NaN() (the same bits everywhere).
//
// Sources: W. J. Cody and W. Waite, "Software Manual for the Elementary
// Functions" (1980), for the reductions by a constant split in parts;
// P. T. P. Tang, "Table-driven implementation of the exponential function
// in IEEE floating-point arithmetic", ACM TOMS 15 (1989), and "Table-driven
// implementation of the logarithm function in IEEE floating-point
// arithmetic", ACM TOMS 16 (1990); M. H. Payne and R. N. Hanek, "Radian
// reduction for trigonometric functions", SIGNUM Newsletter 18 (1983), for
// large arguments; J.-M. Muller, "Elementary Functions: Algorithms and
// Implementation" (3rd ed., 2016), chapters 6 (tables) and 11 (reduction).

#ifndef VESK_MATHS_ELEMENTARY_H_
#define VESK_MATHS_ELEMENTARY_H_

namespace vesk::maths {

// e^x. +inf above 709.78 (ln of the largest double), +0 below -745.14,
// subnormal between; Exp(-inf) == +0, Exp(+inf) == +inf. (exp.cpp)
double Exp(double x);

// The natural logarithm of x. Log(+0) == Log(-0) == -inf, a NaN for x < 0,
// Log(1) == +0, Log(+inf) == +inf; subnormal x as any other. (log.cpp)
double Log(double x);

// log2(x) and log10(x): Log's value times 1 / ln 2 or 1 / ln 10, both
// carried in two doubles, so that the product is rounded once. Log2 of a
// power of two is its exponent exactly. Special values as Log's. (log.cpp)
double Log2(double x);
double Log10(double x);

// sin(x) and cos(x) for x in radians, any finite x (a NaN for +-inf).
// Arguments below 2^20 are reduced by pi / 2 held in three or four parts
// (Cody and Waite); larger ones by the bits of 2 / pi (Payne and Hanek), so
// a huge argument's result is as exact as a small one's. Sin(-0) == -0.
// (sin_cos.cpp)
double Sin(double x);
double Cos(double x);

// Sin(x) and Cos(x) at once, the same bits as each, from one reduction.
struct SinCosPair {
  double sin;
  double cos;
};
SinCosPair SinCos(double x);

// The angle of the point (x, y) from the positive x axis, in [-pi, pi],
// with C's special cases: the sign of a zero y, of a zero x, and of the
// infinities decide as there (Atan2(+0, -0) == pi, Atan2(-0, +0) == -0,
// Atan2(+inf, -inf) == 3 pi / 4). (atan.cpp)
double Atan2(double y, double x);

// arcsin(x) for -1 <= x <= 1, in [-pi / 2, pi / 2]; a NaN outside.
// Computed as Atan2(x, sqrt(1 - x^2)) with 1 - x^2 and its root carried in
// two doubles, so no digit is lost near 1. (atan.cpp)
double Asin(double x);

}  // namespace vesk::maths

#endif  // VESK_MATHS_ELEMENTARY_H_
