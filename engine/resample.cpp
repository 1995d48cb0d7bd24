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

namespace vesk {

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
  out.beatTimes.assign(series.BeatTimes().begin(), series.BeatTimes().end());
  out.slopes.assign(series.Slopes().begin(), series.Slopes().end());
  out.sampleTimes.resize(series.size());
  out.resampled.resize(series.size());
  series.Instants(0, out.sampleTimes);
  series.Evaluate(0, out.resampled);
  return check;
}

}  // namespace vesk
