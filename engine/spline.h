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
void SolveTridiagonal(std::span<double> diag, std::span<double> sup, std::span<const double> sub,
                      std::span<double> rhs);

// Fits the spline through the knots (x[i], y[i]) and evaluates it at the
// instants s[j], writing r[j]; the knot slopes go to d[i]. The last result is
// always exactly y[n-1]. Scratch memory of n doubles is allocated per call.
//
// Preconditions: n = x.size() >= 2, y.size() == n, d.size() >= n;
// m = s.size() >= 1, r.size() >= m. Neither x nor s is checked: instants not
// before the knot they are compared with move the walk on, and a
// not-a-number instant is never evaluated.
void SplineResample(std::span<const double> x, std::span<const double> y, std::span<const double> s,
                    std::span<double> r, std::span<double> d);

// The first half of SplineResample: the knot slopes d[0 .. n-1] of the
// spline through (x[i], y[i]), bit for bit the ones SplineResample finds.
// The system is built and solved in one forward pass, so the scratch memory
// is n doubles, not 4n.
// Preconditions: n = x.size() >= 2, y.size() == n, d.size() >= n.
void SplineSlopes(std::span<const double> x, std::span<const double> y, std::span<double> d);

// The same slopes without scratch memory: x serves as the scratch, and on
// return holds none of the knots.
void SplineSlopesOverwriting(std::span<double> x, std::span<const double> y, std::span<double> d);

// The cubic Hermite polynomial of one interval [x0, x1] with values y0, y1
// and slopes p, q at its ends, in the form SplineResample evaluates.
class SplineInterval {
 public:
  SplineInterval(double x0, double x1, double y0, double y1, double p, double q)
      : x0_(x0), c_(y0), p_(p) {
    const double w = x1 - x0;
    a_ = ((y0 - y1) * 2.0 / w + p + q) / (w * w);
    b_ = ((y1 - y0) * 3.0 / w - 2.0 * p - q) / w;
  }

  // The polynomial at instant s.
  double At(double s) const {
    const double t = s - x0_;
    return ((t * a_ + b_) * t + p_) * t + c_;
  }

 private:
  double x0_;
  double c_;
  double p_;
  double a_ = 0.0;
  double b_ = 0.0;
};

}  // namespace vesk

#endif  // VESK_ENGINE_SPLINE_H_
