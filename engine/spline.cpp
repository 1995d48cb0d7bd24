// The knot slopes of the cubic spline. See spline.h.
//
// Every expression below is written in exactly the order of operations the
// results depend on; do not "simplify" them algebraically.

#include "engine/spline.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vesk {
namespace {

// The system, with h[i] = x[i+1] - x[i] and Δi = y[i+1] - y[i]:
//
//   | 2h0   h0                               |   | d0   |   | 3Δ0               |
//   | h1  2(h0+h1)  h0                       |   | d1   |   | 3(Δ0 h1/h0 + ...) |
//   |      ...      ...       ...            | * | ...  | = | ...               |
//   |         h[n-2]  2(h[n-3]+h[n-2]) h[n-3]|   |      |   |                   |
//   |                            sub   diag  |   | dn-1 |   | last              |
//
// Row 0 is the natural condition (second derivative zero at the first
// knot). The last row is the end condition: kLegacy clamps the last slope
// (sub 0, diag 1, last -1), kNatural mirrors row 0 (sub h[n-2], diag
// 2h[n-2], last 3Δ[n-2]). The legacy resampler built all its diagonals
// first (the engine's tests keep that order, in tests/legacy_spline.cpp);
// here each row is eliminated once its terms are known, with the same
// operations in the same order, so the slopes are the same to the last bit.

// The terms of an inner row i that do not depend on the rows before it:
// h[i-1], h[i], the diagonal before elimination, 2(h[i-1] + h[i]), and the
// right side. They are found for a block of rows at once, four rows a step
// where the processor has AVX (each lane rounds every operation as the
// scalar code does; the rows a block has beyond a multiple of four take the
// scalar code, which the tests reach that way too), and the block's
// elimination then waits on the divisions of its own chain only.
constexpr std::size_t kBlock = 256;
struct RowTerms {
  double left[kBlock];
  double right[kBlock];
  double twice[kBlock];
  double rhs[kBlock];
};

// Rows first .. first + count - 1, from k on.
void TermsOfRowsScalar(const double* x, const double* y, std::size_t first, std::size_t k,
                       std::size_t count, RowTerms& t) {
  for (; k < count; ++k) {
    const std::size_t i = first + k;
    const double hl = x[i] - x[i - 1];  // h[i-1]
    const double hr = x[i + 1] - x[i];  // h[i]
    t.left[k] = hl;
    t.right[k] = hr;
    t.twice[k] = (hl + hr) * 2.0;
    t.rhs[k] = ((y[i] - y[i - 1]) * hr / hl + (y[i + 1] - y[i]) * hl / hr) * 3.0;
  }
}

#if defined(__x86_64__)
// The same expressions, four rows a step.
__attribute__((target("avx"))) void TermsOfRowsAvx(const double* x, const double* y,
                                                   std::size_t first, std::size_t count,
                                                   RowTerms& t) {
  const __m256d two = _mm256_set1_pd(2.0), three = _mm256_set1_pd(3.0);
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const std::size_t i = first + k;
    const __m256d xl = _mm256_loadu_pd(x + i - 1), xm = _mm256_loadu_pd(x + i);
    const __m256d xr = _mm256_loadu_pd(x + i + 1);
    const __m256d yl = _mm256_loadu_pd(y + i - 1), ym = _mm256_loadu_pd(y + i);
    const __m256d yr = _mm256_loadu_pd(y + i + 1);
    const __m256d hl = _mm256_sub_pd(xm, xl), hr = _mm256_sub_pd(xr, xm);
    const __m256d from = _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(ym, yl), hr), hl);
    const __m256d to = _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(yr, ym), hl), hr);
    _mm256_storeu_pd(t.left + k, hl);
    _mm256_storeu_pd(t.right + k, hr);
    _mm256_storeu_pd(t.twice + k, _mm256_mul_pd(_mm256_add_pd(hl, hr), two));
    _mm256_storeu_pd(t.rhs + k, _mm256_mul_pd(_mm256_add_pd(from, to), three));
  }
  // Before any code without VEX encoding runs: the compiler leaves this out
  // before a tail call, and the upper halves left dirty slow down every
  // SSE instruction after it (Evaluate's took four times as long).
  _mm256_zeroupper();
  TermsOfRowsScalar(x, y, first, k, count, t);
}

#endif

void TermsOfRows(const double* x, const double* y, std::size_t first, std::size_t count,
                 RowTerms& t) {
#if defined(__x86_64__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return TermsOfRowsAvx(x, y, first, count, t);
#endif
  TermsOfRowsScalar(x, y, first, 0, count, t);
}

// SplineInterval's coefficients, interval by interval, from k on.
void CoefficientsScalar(const double* x, const double* y, const double* d, std::size_t first,
                        std::size_t k, std::size_t count, double* a, double* b) {
  for (; k < count; ++k) {
    const std::size_t i = first + k;
    const double w = x[i + 1] - x[i];
    const double p = d[i], q = d[i + 1];
    a[k] = ((y[i] - y[i + 1]) * 2.0 / w + p + q) / (w * w);
    b[k] = ((y[i + 1] - y[i]) * 3.0 / w - 2.0 * p - q) / w;
  }
}

#if defined(__x86_64__)
__attribute__((target("avx"))) void CoefficientsAvx(const double* x, const double* y,
                                                    const double* d, std::size_t first,
                                                    std::size_t count, double* a, double* b) {
  const __m256d two = _mm256_set1_pd(2.0), three = _mm256_set1_pd(3.0);
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const std::size_t i = first + k;
    const __m256d x0 = _mm256_loadu_pd(x + i), x1 = _mm256_loadu_pd(x + i + 1);
    const __m256d y0 = _mm256_loadu_pd(y + i), y1 = _mm256_loadu_pd(y + i + 1);
    const __m256d p = _mm256_loadu_pd(d + i), q = _mm256_loadu_pd(d + i + 1);
    const __m256d w = _mm256_sub_pd(x1, x0);
    const __m256d fall = _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(y0, y1), two), w);
    const __m256d rise = _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(y1, y0), three), w);
    _mm256_storeu_pd(a + k, _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(fall, p), q),
                                          _mm256_mul_pd(w, w)));
    _mm256_storeu_pd(
        b + k, _mm256_div_pd(_mm256_sub_pd(_mm256_sub_pd(rise, _mm256_mul_pd(two, p)), q), w));
  }
  _mm256_zeroupper();  // as in TermsOfRowsAvx
  CoefficientsScalar(x, y, d, first, k, count, a, b);
}
#endif

}  // namespace

void IntervalCoefficients(std::span<const double> x, std::span<const double> y,
                          std::span<const double> d, std::size_t first, std::size_t count,
                          double* a, double* b) {
  assert(first + count < x.size() && y.size() == x.size() && d.size() == x.size());
#if defined(__x86_64__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return CoefficientsAvx(x.data(), y.data(), d.data(), first, count, a, b);
#endif
  CoefficientsScalar(x.data(), y.data(), d.data(), first, 0, count, a, b);
}

void SplineSlopesOverwriting(std::span<double> x, std::span<const double> y, std::span<double> d,
                             SplineEnd end) {
  const std::size_t n = x.size();
  assert(n >= 2 && y.size() == n && d.size() >= n);

  // Phase 1: row 0, then the inner rows, each eliminated and substituted
  // forward at once. Only the scaled upper diagonal is kept for the back
  // substitution: its entry i goes to x[i] once row i + 1 has been
  // eliminated, as no later row reads x[i] (a block's terms are found
  // before its first row overwrites x[first - 1]).
  const double diag0 = 2.0 * (x[1] - x[0]);
  double sup = (x[1] - x[0]) / diag0;  // of the row before
  double before = (y[1] - y[0]) * 3.0 / diag0;
  d[0] = before;
  RowTerms terms;
  for (std::size_t first = 1; first + 1 < n; first += kBlock) {
    const std::size_t count = std::min(kBlock, n - 1 - first);
    TermsOfRows(x.data(), y.data(), first, count, terms);
    for (std::size_t k = 0; k < count; ++k) {
      const double diag = terms.twice[k] - terms.right[k] * sup;
      x[first + k - 1] = sup;
      sup = terms.left[k] / diag;
      before = (terms.rhs[k] - terms.right[k] * before) / diag;
      d[first + k] = before;
    }
  }

  // Phase 2: the last row.
  if (end == SplineEnd::kLegacy) {
    // Sub-diagonal 0, diagonal 1, right side -1.
    const double last = 1.0 - 0.0 * sup;
    d[n - 1] = (-1.0 - 0.0 * d[n - 2]) / last;
  } else {
    // Sub-diagonal h[n-2], diagonal 2h[n-2], right side 3Δ[n-2].
    const double h = x[n - 1] - x[n - 2];
    const double last = 2.0 * h - h * sup;
    d[n - 1] = ((y[n - 1] - y[n - 2]) * 3.0 - h * d[n - 2]) / last;
  }
  x[n - 2] = sup;

  // Phase 3: back substitution.
  for (std::size_t i = n - 1; i-- > 0;) d[i] = d[i] - x[i] * d[i + 1];
}

void SplineSlopes(std::span<const double> x, std::span<const double> y, std::span<double> d,
                  SplineEnd end) {
  const std::size_t n = x.size();
  assert(n >= 2);
  // The knots are copied into scratch memory, which the solve overwrites;
  // not zero-filled, as every entry is copied first.
  const auto scratch = std::make_unique_for_overwrite<double[]>(n);
  std::copy(x.begin(), x.end(), scratch.get());
  SplineSlopesOverwriting({scratch.get(), n}, y, d, end);
}

CubicSpline::CubicSpline(std::span<const double> x, std::span<const double> y, SplineEnd end)
    : x_(x.begin(), x.end()), y_(y.begin(), y.end()), d_(x.size()) {
  assert(x_.size() >= 2 && y_.size() == x_.size());
  SplineSlopes(x_, y_, d_, end);
}

double CubicSpline::operator()(double t) const {
  const std::size_t n = x_.size();
  // The first i with x[i+1] > t, within the end intervals.
  const auto above = std::upper_bound(x_.begin() + 1, x_.end(), t);
  const std::size_t i = std::min(static_cast<std::size_t>(above - (x_.begin() + 1)), n - 2);
  return SplineInterval(x_[i], x_[i + 1], y_[i], y_[i + 1], d_[i], d_[i + 1]).At(t);
}

}  // namespace vesk
