// Checks and resampling of a series of any length. See resample.h.

#include "engine/resample.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "engine/sample_grid.h"
#include "engine/spline.h"
#include "os/pages.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vesk {
namespace {

// FirstNotPositive's bound on the polynomial of [x[i], x[i+1]]: the
// smallest of its Bernstein coefficients y0, y0 + p / 3, y1 - q / 3, y1
// (p = d0 w, q = d1 w) above a margin far above the rounding of both them
// and the evaluation. A third is taken as a product: the bound need not be
// exact.
constexpr double kThird = 1.0 / 3.0;
constexpr double kMarginShare = 1e-6;

bool Bounded(const double* x, const double* y, const double* d, std::size_t i) {
  const double w = x[i + 1] - x[i];
  const double p = d[i] * w, q = d[i + 1] * w;
  const double b1 = y[i] + p * kThird;
  const double b2 = y[i + 1] - q * kThird;
  const double margin =
      kMarginShare * (((std::fabs(y[i]) + std::fabs(y[i + 1])) + std::fabs(p)) + std::fabs(q));
  return std::min(std::min(y[i], b1), std::min(b2, y[i + 1])) > margin;
}

std::size_t FirstUnboundedScalar(const double* x, const double* y, const double* d,
                                 std::size_t i, std::size_t end) {
  for (; i < end; ++i) {
    if (!Bounded(x, y, d, i)) return i;
  }
  return end;
}

#if defined(__x86_64__)
// The same bound, four intervals a step, each lane as the scalar code.
__attribute__((target("avx"))) std::size_t FirstUnboundedAvx(const double* x, const double* y,
                                                             const double* d, std::size_t i,
                                                             std::size_t end) {
  const __m256d third = _mm256_set1_pd(kThird), share = _mm256_set1_pd(kMarginShare);
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (; i + 4 <= end; i += 4) {
    const __m256d x0 = _mm256_loadu_pd(x + i), x1 = _mm256_loadu_pd(x + i + 1);
    const __m256d y0 = _mm256_loadu_pd(y + i), y1 = _mm256_loadu_pd(y + i + 1);
    const __m256d d0 = _mm256_loadu_pd(d + i), d1 = _mm256_loadu_pd(d + i + 1);
    const __m256d w = _mm256_sub_pd(x1, x0);
    const __m256d p = _mm256_mul_pd(d0, w), q = _mm256_mul_pd(d1, w);
    const __m256d b1 = _mm256_add_pd(y0, _mm256_mul_pd(p, third));
    const __m256d b2 = _mm256_sub_pd(y1, _mm256_mul_pd(q, third));
    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_andnot_pd(sign, y0), _mm256_andnot_pd(sign, y1)),
                      _mm256_andnot_pd(sign, p)),
        _mm256_andnot_pd(sign, q));
    const __m256d least = _mm256_min_pd(_mm256_min_pd(y0, b1), _mm256_min_pd(b2, y1));
    const __m256d above = _mm256_cmp_pd(least, _mm256_mul_pd(share, sum), _CMP_GT_OQ);
    if (_mm256_movemask_pd(above) != 0xF) break;
  }
  _mm256_zeroupper();  // as in spline.cpp
  return FirstUnboundedScalar(x, y, d, i, end);
}
#endif

// The first interval i in [first, end) whose bound does not hold, or end.
std::size_t FirstUnbounded(const double* x, const double* y, const double* d, std::size_t first,
                           std::size_t end) {
#if defined(__x86_64__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return FirstUnboundedAvx(x, y, d, first, end);
#endif
  return FirstUnboundedScalar(x, y, d, first, end);
}

}  // namespace

SeriesCheck CheckSeries(std::span<const double> rr, std::int32_t u, std::int32_t f,
                        std::int64_t maxSamples) {
  assert(u >= 1 && f >= 1);
  SeriesCheck check;
  if (rr.size() < 2) {
    check.verdict = SeriesVerdict::TooFewValues;
    return check;
  }

  // The spline needs strictly increasing beat times: the running sum that
  // BuildSampleGrid forms, checked step by step.
  if (!(rr[0] >= 0.0) || !std::isfinite(rr[0])) {
    check.verdict = SeriesVerdict::BadInterval;
    return check;
  }
  double beat = rr[0];
  for (std::size_t i = 1; i < rr.size(); ++i) {
    check.index = i;
    if (!(rr[i] > 0.0) || !std::isfinite(rr[i])) {
      check.verdict = SeriesVerdict::BadInterval;
      return check;
    }
    const double next = beat + rr[i];
    if (!std::isfinite(next)) {
      check.verdict = SeriesVerdict::SpanNotFinite;
      return check;
    }
    if (!(next > beat)) {
      check.verdict = SeriesVerdict::BeatsDoNotAdvance;
      return check;
    }
    beat = next;
  }
  check.index = 0;
  const double span = beat - rr[0];

  check.span = span;
  check.sampleCount = SampleCountForSpan(span, u, f);
  if (check.sampleCount < 1) {
    check.verdict = SeriesVerdict::NoSamples;
  } else if (check.sampleCount > maxSamples) {
    check.verdict = SeriesVerdict::TooManySamples;
  }
  return check;
}

SeriesCheck ResampledSeries::Fit(std::span<const double> rr, std::int32_t u, std::int32_t f,
                                 std::int64_t maxSamples, SplineEnd end) {
  const SeriesCheck check = CheckSeries(rr, u, f, maxSamples);
  if (check.verdict != SeriesVerdict::Ok) return check;
  const std::int64_t m = check.sampleCount;

  // Not zero-filled: every entry is written before it is read. The slopes
  // are solved in the beat times' memory, and the beat times are summed
  // again afterwards.
  const std::size_t n = rr.size();
  auto beatTimes = std::make_unique_for_overwrite<double[]>(n);
  auto slopes = std::make_unique_for_overwrite<double[]>(n);
  PrepareForWriting(beatTimes.get(), n * sizeof(double));
  PrepareForWriting(slopes.get(), n * sizeof(double));
  BuildBeatTimes(rr, {beatTimes.get(), n});
  SplineSlopesOverwriting({beatTimes.get(), n}, rr, {slopes.get(), n}, end);
  BuildBeatTimes(rr, {beatTimes.get(), n});

  rr_ = rr;
  beatTimes_ = std::move(beatTimes);
  slopes_ = std::move(slopes);
  step_ = SampleStep(beatTimes_[n - 1] - beatTimes_[0], m);
  samples_ = static_cast<std::size_t>(m);
  return check;
}

double ResampledSeries::Instant(std::size_t j) const {
  assert(j < samples_);
  return SampleInstant(static_cast<std::int64_t>(j), step_, beatTimes_[0]);
}

void ResampledSeries::Instants(std::size_t first, std::span<double> out) const {
  assert(first + out.size() <= samples_);
  if (out.empty()) return;  // also before a Fit, when there is no T[0]
  const double t0 = beatTimes_[0];
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = SampleInstant(static_cast<std::int64_t>(first + k), step_, t0);
  }
}

void ResampledSeries::Evaluate(std::size_t first, std::span<double> out) const {
  assert(first + out.size() <= samples_);
  const std::span<const double> x(beatTimes_.get(), rr_.size());
  const std::span<const double> y = rr_;
  const std::span<const double> d(slopes_.get(), rr_.size());
  const std::size_t n = x.size();
  const std::size_t last = samples_ - 1;
  const auto instant = [this](std::size_t j) {
    return SampleInstant(static_cast<std::int64_t>(j), step_, beatTimes_[0]);
  };

  // The interval of instant j is the first i with x[i+1] > s[j] (see
  // resample.h). The instants never decrease, so it is found once, by
  // binary search, for the first instant of the range; from there the walk
  // moves to the next interval whenever an instant is on or after its right
  // knot, as the legacy walk over all instants did. Instants on or after
  // the last knot (but the last one) give 0.0; m == 1, whose instant is not
  // a number, has only the last sample.
  std::size_t i = n - 1;
  if (first < last) {
    i = static_cast<std::size_t>(std::upper_bound(x.begin() + 1, x.end(), instant(first)) -
                                 (x.begin() + 1));
  }
  // The polynomials of intervals base .. base + count - 1, a block at a
  // time (SplineInterval's coefficients, the same bits).
  constexpr std::size_t kBlock = 32;
  double a[kBlock], b[kBlock];
  std::size_t base = 0, count = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::size_t j = first + k;
    if (j == last) {
      out[k] = y[n - 1];
      continue;
    }
    const double s = instant(j);
    while (i + 1 < n && !(x[i + 1] > s)) ++i;
    if (i + 1 == n) {
      out[k] = 0.0;
      continue;
    }
    if (i - base >= count) {  // also before the first block: i - 0 >= 0
      base = i;
      count = std::min(kBlock, n - 1 - i);
      IntervalCoefficients(x, y, d, base, count, a, b);
    }
    const double t = s - x[i];
    out[k] = ((t * a[i - base] + b[i - base]) * t + d[i]) * t + y[i];
  }
}

std::size_t ResampledSeries::FirstNotFinite() const {
  const std::span<const double> x(beatTimes_.get(), rr_.size());
  const std::span<const double> y = rr_;
  const std::size_t n = x.size();

  // Phase 1: a bound on every intermediate of SplineInterval::At in every
  // interval, from the largest value step D, slope P and value C and the
  // narrowest and widest intervals (1/r and T): with S = 3D r + 3P, which
  // bounds the sums in a and b, |a| <= S r^2, |b| <= S r, and t <= T. Far
  // below the largest double (the
  // margin dwarfs the rounding of the bound and of At), every sample is
  // finite; otherwise, or when anything here is not, Phase 2 decides.
  double steps = 0.0;
  double slopes = 0.0;
  double values = 0.0;
  double narrowest = x[n - 1] - x[0];
  double widest = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double w = x[i + 1] - x[i];
    narrowest = std::min(narrowest, w);
    widest = std::max(widest, w);
    steps = std::max(steps, std::fabs(y[i + 1] - y[i]));
    slopes = std::max(slopes, std::fabs(slopes_[i]));
    values = std::max(values, std::fabs(y[i]));
  }
  slopes = std::max(slopes, std::fabs(slopes_[n - 1]));
  const double r = 1.0 / narrowest;
  const double inner = 3.0 * steps * r + 3.0 * slopes;  // bounds the sums inside a and b
  const double a = inner * r * r;
  const double b = inner * r;
  const double bound1 = a * widest + b;
  const double bound2 = bound1 * widest + slopes;
  const double bound3 = bound2 * widest + values;
  constexpr double kSafe = 1e300;
  const auto safe = [](double v) { return v < kSafe; };  // false for not-a-number, too
  if (safe(inner) && safe(a) && safe(b) && safe(bound1) && safe(bound2) && safe(bound3)) {
    return samples_;
  }

  // Phase 2: every sample, evaluated.
  double piece[512];
  for (std::size_t first = 0; first < samples_; first += std::size(piece)) {
    const std::span<double> out(piece, std::min(std::size(piece), samples_ - first));
    Evaluate(first, out);
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (!std::isfinite(out[k])) return first + k;
    }
  }
  return samples_;
}

std::size_t ResampledSeries::FirstNotPositive() const {
  const std::span<const double> x(beatTimes_.get(), rr_.size());
  const std::span<const double> y = rr_;
  const std::span<const double> d(slopes_.get(), rr_.size());
  const std::size_t n = x.size();
  if (samples_ == 0) return 0;
  const std::size_t last = samples_ - 1;  // Y[last] = y[n-1], an interval: above 0
  // Evaluates samples first .. end - 1 (end <= last), the first not above 0.
  double piece[256];
  const auto scan = [&](std::size_t first, std::size_t end) {
    for (; first < end; first += std::size(piece)) {
      const std::span<double> out(piece, std::min(std::size(piece), end - first));
      Evaluate(first, out);
      for (std::size_t k = 0; k < out.size(); ++k) {
        if (!(out[k] > 0.0)) return first + k;
      }
    }
    return samples_;
  };
  // The sample of instant s lies near (s - T0) / step; one either side more
  // covers the rounding (a sample of the interval before or after is still
  // a sample, and lies in an interval scanned, or bounded, in turn).
  const double t0 = x[0];
  const auto near = [&](double s) {
    const double j = std::floor((s - t0) / step_);
    return j <= 0.0 ? std::size_t{0} : std::min(last, static_cast<std::size_t>(j));
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // Phase 1: the intervals whose bound holds (Bounded), skipped; the last
    // one is evaluated in any case, for the instants on or after its knot.
    i = FirstUnbounded(x.data(), y.data(), d.data(), i, n - 2);
    const bool lastInterval = i + 2 == n;
    // Phase 2: the interval's samples, evaluated.
    if (samples_ == 1) return samples_;
    const std::size_t first = near(x[i]) > 0 ? near(x[i]) - 1 : 0;
    const std::size_t end = lastInterval ? last : std::min(last, near(x[i + 1]) + 2);
    if (const std::size_t j = scan(first, end); j < samples_) return j;
  }
  return samples_;
}

SeriesCheck Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                     std::int64_t maxSamples, Resampling& out, SplineEnd end) {
  ResampledSeries series;
  SeriesCheck check = series.Fit(rr, u, f, maxSamples, end);
  if (check.verdict != SeriesVerdict::Ok) return check;
  // Finite knots can still carry the arithmetic past the range of a double
  // (values near 1e300, intervals near 1e-300).
  if (const std::size_t j = series.FirstNotFinite(); j < series.size()) {
    check.verdict = SeriesVerdict::NotFinite;
    check.index = j;
    return check;
  }
  if (const std::size_t j = series.FirstNotPositive(); j < series.size()) {
    check.verdict = SeriesVerdict::NotPositive;
    check.index = j;
    return check;
  }
  out.beatTimes.assign(series.BeatTimes().begin(), series.BeatTimes().end());
  out.slopes.assign(series.Slopes().begin(), series.Slopes().end());
  out.sampleTimes.resize(series.size());
  out.resampled.resize(series.size());
  series.Instants(0, out.sampleTimes);
  series.Evaluate(0, out.resampled);
  return check;
}

}  // namespace vesk
