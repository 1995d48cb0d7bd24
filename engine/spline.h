// The cubic spline resampler, in slope form.
//
// A tridiagonal system gives the first derivative at every knot: the natural
// condition (second derivative zero) at the first knot, a clamped slope of
// -1.0 at the last. Each interval between two knots is then a cubic Hermite
// polynomial, evaluated in one walk over the sorted instants. Every operation
// is done in the order written in spline.cpp; the results are reproducible
// digit for digit only when the code is built without FMA contraction.

#ifndef VESK_ENGINE_SPLINE_H_
#define VESK_ENGINE_SPLINE_H_

#include <span>

namespace vesk {

// Solves the tridiagonal system
//     sub[i] * v[i-1] + diag[i] * v[i] + sup[i] * v[i+1] = rhs[i]
// in place by the Thomas algorithm (no pivoting, no test for a zero divisor).
// On return rhs holds v; diag and sup have been overwritten. sub[0] and
// sup[n-1] are not used.
// Preconditions: n = rhs.size() >= 2 and diag, sup, sub hold n entries each.
void SolveTridiagonal(std::span<double> diag, std::span<double> sup,
                      std::span<const double> sub, std::span<double> rhs);

// Fits the spline through the knots (x[i], y[i]) and evaluates it at the
// instants s[j], writing r[j]; the knot slopes go to d[i]. The last result is
// always exactly y[n-1]. Scratch memory of 4n doubles is allocated per call.
//
// Preconditions: n = x.size() >= 2, y.size() == n, d.size() >= n;
// m = s.size() >= 1, r.size() >= m. Neither x nor s is checked: instants not
// before the knot they are compared with move the walk on, and a
// not-a-number instant is never evaluated.
void SplineResample(std::span<const double> x, std::span<const double> y,
                    std::span<const double> s, std::span<double> r, std::span<double> d);

}  // namespace vesk

#endif  // VESK_ENGINE_SPLINE_H_
