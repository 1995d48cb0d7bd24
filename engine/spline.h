// The cubic spline of the engine, in slope form: the one solver of the
// resampler and of the beat correction.
//
// A tridiagonal system gives the first derivative at every knot, with the
// condition at the ends as a parameter (SplineEnd). Each interval between
// two knots is then a cubic Hermite polynomial (SplineInterval; the
// resampler's ResampledSeries, resample.h, evaluates them over the sample
// grid, CubicSpline below at any instant). Every operation is done in the
// order written here and in spline.cpp; the results are reproducible digit
// for digit only when the code is built without FMA contraction.

#ifndef VESK_ENGINE_SPLINE_H_
#define VESK_ENGINE_SPLINE_H_

#include <cstddef>
#include <span>
#include <vector>

namespace vesk {

// The conditions at the two ends of the spline.
enum class SplineEnd {
  // Natural at the first knot (second derivative zero), the slope clamped
  // to -1.0 at the last: the legacy resampler's, which every written
  // result keeps to the last bit. The clamped slope makes the last few
  // intervals swing (a constant series bends down into the last knot).
  kLegacy,
  // Natural at both ends: scipy's CubicSpline(x, y, bc_type="natural").
  // The spline of the beat correction, and of figures that must not see
  // the legacy end.
  kNatural,
};

// The knot slopes d[0 .. n-1] of the spline through (x[i], y[i]) with the
// given ends, from the tridiagonal system drawn in spline.cpp, by the
// Thomas algorithm (no pivoting, no test for a zero divisor). With kLegacy,
// every value is computed by the legacy resampler's operations (which
// built the whole system first) in its order, so the slopes are its own to
// the last bit. Scratch memory: n doubles.
// Preconditions: n = x.size() >= 2, x strictly increasing, y.size() == n,
// d.size() >= n.
void SplineSlopes(std::span<const double> x, std::span<const double> y, std::span<double> d,
                  SplineEnd end = SplineEnd::kLegacy);

// The same slopes without scratch memory: x serves as the scratch, and on
// return holds none of the knots.
void SplineSlopesOverwriting(std::span<double> x, std::span<const double> y, std::span<double> d,
                             SplineEnd end = SplineEnd::kLegacy);

// The cubic Hermite polynomial of one interval [x0, x1] with values y0, y1
// and slopes p, q at its ends, in the legacy resampler's form.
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

// The coefficients of SplineInterval for the intervals [x[i], x[i+1]],
// i = first .. first + count - 1: a[k] and b[k] of interval first + k, to
// the last bit those of SplineInterval(x[i], x[i+1], y[i], y[i+1], d[i],
// d[i+1]), whose At(s) is then ((t * a + b) * t + d[i]) * t + y[i] with
// t = s - x[i]. Found four intervals a step where the processor has AVX:
// their four divisions are most of what evaluating a series costs.
// Preconditions: first + count < x.size() == y.size() == d.size().
void IntervalCoefficients(std::span<const double> x, std::span<const double> y,
                          std::span<const double> d, std::size_t first, std::size_t count,
                          double* a, double* b);

// A spline through a few knots, kept with them, to be evaluated at any
// instant: for interpolating a handful of values (the beat correction's
// neighbours). A long series evaluated over a grid is ResampledSeries'
// work (resample.h), which holds no copy of the values.
class CubicSpline {
 public:
  // Fits the spline through (x[i], y[i]), copying both.
  // Preconditions: n = x.size() >= 2, x strictly increasing, y.size() == n.
  CubicSpline(std::span<const double> x, std::span<const double> y, SplineEnd end);

  // The spline at t: the SplineInterval of [x[i], x[i+1]] for the first i
  // with x[i+1] > t, as the resampler chooses, so that an instant on a knot
  // is evaluated in the interval that starts there. Before the first knot
  // and from the last one on, the polynomial of the end interval goes on.
  double operator()(double t) const;

  std::span<const double> Slopes() const { return d_; }

 private:
  std::vector<double> x_, y_, d_;
};

}  // namespace vesk

#endif  // VESK_ENGINE_SPLINE_H_
