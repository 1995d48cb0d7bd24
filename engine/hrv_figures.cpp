// The HRV figures. See hrv_figures.h.

#include "engine/hrv_figures.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/dfa.h"
#include "engine/sample_entropy.h"
#include "engine/tinn.h"
#include "engine/value_order.h"

namespace vesk {
namespace {

constexpr double kNn50Ms = 50.0;
constexpr double kNn20Ms = 20.0;

// What FitTinnTriangle takes (tinn.h): beyond them TINN is left empty (no
// recording comes near: the readers stop at 10 million values, and a bin
// of 2^52 is an interval of a million years).
constexpr std::size_t kMaxTinnIntervals = std::size_t{1} << 31;
constexpr double kMaxTinnBin = 4503599627370496.0;  // 2^52

double Mean(std::span<const double> v) {
  double sum = 0.0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// sum (v - mean)^2 / (n - 1), less what the rounding of the mean leaves:
// (sum e^2 - (sum e)^2 / n) / (n - 1) with e = v - mean, the corrected
// two-pass algorithm (T. F. Chan, G. H. Golub, R. J. LeVeque, "Algorithms
// for computing the sample variance: analysis and recommendations", The
// American Statistician 37 (1983) 242-247). A constant series has 0.
// Requires v.size() >= 2.
double Variance(std::span<const double> v, double mean) {
  double squares = 0.0, sum = 0.0;
  for (const double x : v) {
    const double e = x - mean;
    squares += e * e;
    sum += e;
  }
  const auto n = static_cast<double>(v.size());
  return std::max(0.0, squares - sum * (sum / n)) / (n - 1.0);
}

// The value at (n - 1) q of the sorted values, by linear interpolation
// between the two order statistics around it, as numpy's percentile
// computes it (from the nearer end when the fraction is 1/2 or more).
double Quantile(const std::vector<double>& sorted, double q) {
  const double h = static_cast<double>(sorted.size() - 1) * q;
  const double below = std::floor(h);
  const auto i = static_cast<std::size_t>(below);
  const double t = h - below;
  const double a = sorted[i];
  const double b = sorted[std::min(i + 1, sorted.size() - 1)];
  const double diff = b - a;
  return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
}

TimeDomainFigures TimeDomainOf(std::span<const double> x, std::span<const std::uint32_t> order) {
  TimeDomainFigures f;
  const std::size_t n = x.size();
  f.intervals = n;
  if (n == 0) return f;

  const double mean = Mean(x);
  f.meanRr = mean;
  if (n >= 2) {
    f.sdnn = std::sqrt(Variance(x, mean));
    if (mean != 0.0) f.cvnn = *f.sdnn / mean;

    std::vector<double> d(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) d[i] = x[i + 1] - x[i];
    double squares = 0.0;
    std::size_t nn50 = 0, nn20 = 0;
    for (const double v : d) {
      squares += v * v;
      nn50 += std::fabs(v) > kNn50Ms ? 1 : 0;
      nn20 += std::fabs(v) > kNn20Ms ? 1 : 0;
    }
    const auto differences = static_cast<double>(n - 1);
    f.rmssd = std::sqrt(squares / differences);
    f.nn50 = nn50;
    f.nn20 = nn20;
    f.pnn50 = 100.0 * static_cast<double>(nn50) / differences;
    f.pnn20 = 100.0 * static_cast<double>(nn20) / differences;
    if (n >= 3) f.sdsd = std::sqrt(Variance(d, Mean(d)));
  }

  // The order statistics, and the histogram: its bins are monotone in the
  // value, so equal bins are runs of the sorted values.
  std::vector<double> sorted(n);
  for (std::size_t k = 0; k < n; ++k) sorted[k] = x[order[k]];
  f.medianRr = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  f.iqrRr = Quantile(sorted, 0.75) - Quantile(sorted, 0.25);
  std::size_t tallest = 0;
  std::vector<HistogramBin> bins;
  bool binsFit = n < kMaxTinnIntervals;
  for (std::size_t k = 0; k < n;) {
    const double bin = std::floor(sorted[k] / kHistogramBinMs);
    std::size_t end = k + 1;
    while (end < n && std::floor(sorted[end] / kHistogramBinMs) == bin) ++end;
    tallest = std::max(tallest, end - k);
    binsFit = binsFit && std::fabs(bin) <= kMaxTinnBin;
    if (binsFit) bins.push_back({static_cast<std::int64_t>(bin), end - k});
    k = end;
  }
  f.hti = static_cast<double>(n) / static_cast<double>(tallest);
  if (binsFit) {
    if (const std::optional<TinnTriangle> t = FitTinnTriangle(bins, kHistogramBinMs)) {
      f.tinn = t->m - t->n;
    }
  }

  // Heart rate, of positive intervals only. 60000 / x falls as x rises, so
  // its extremes are those of the intervals.
  if (sorted.front() > 0.0) {
    std::vector<double> h(n);
    for (std::size_t i = 0; i < n; ++i) h[i] = 60000.0 / x[i];
    const double meanHr = Mean(h);
    f.meanHr = meanHr;
    if (n >= 2) f.sdHr = std::sqrt(Variance(h, meanHr));
    f.minHr = 60000.0 / sorted.back();
    f.maxHr = 60000.0 / sorted.front();
  }
  return f;
}

}  // namespace

TimeDomainFigures TimeDomain(std::span<const double> x) {
  return TimeDomainOf(x, AscendingOrder(x));
}

PoincareFigures Poincare(std::span<const double> x) {
  PoincareFigures f;
  const std::size_t n = x.size();
  if (n < 3) return f;
  std::vector<double> d(n - 1), s(n - 1);
  const double root2 = std::sqrt(2.0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    d[i] = x[i + 1] - x[i];
    s[i] = (x[i] + x[i + 1]) / root2;
  }
  f.sd1 = std::sqrt(Variance(d, Mean(d)) / 2.0);
  f.sd2 = std::sqrt(Variance(s, Mean(s)));
  if (*f.sd1 > 0.0) f.sd2Sd1 = *f.sd2 / *f.sd1;
  return f;
}

HrvFigures ComputeHrv(std::span<const double> ms, HrvParts parts) {
  HrvFigures figures;
  const std::vector<std::uint32_t> order = AscendingOrder(ms);  // for the time domain and entropy
  figures.time = TimeDomainOf(ms, order);
  NonlinearFigures& f = figures.nonlinear;
  const PoincareFigures poincare = Poincare(ms);
  f.sd1 = poincare.sd1;
  f.sd2 = poincare.sd2;
  f.sd2Sd1 = poincare.sd2Sd1;
  if (parts == HrvParts::TimeAndPoincare) return figures;
  if (figures.time.sdnn) {
    f.sampenTolerance = kSampleEntropyTolerance * *figures.time.sdnn;
    f.sampen = SampleEntropy(ms, *f.sampenTolerance, order);
  }
  const DfaFigures dfa = Dfa(ms);
  f.dfaAlpha1 = dfa.alpha1;
  f.dfaAlpha2 = dfa.alpha2;
  return figures;
}

SegmentFigures SegmentSpread(std::span<const double> ms, std::span<const std::size_t> bounds) {
  std::vector<double> means, sdnns;
  for (std::size_t s = 0; s + 1 < bounds.size(); ++s) {
    assert(bounds[s] <= bounds[s + 1] && bounds[s + 1] <= ms.size());
    const std::span<const double> x = ms.subspan(bounds[s], bounds[s + 1] - bounds[s]);
    if (x.empty()) continue;
    const double mean = Mean(x);
    means.push_back(mean);
    if (x.size() >= 2) sdnns.push_back(std::sqrt(Variance(x, mean)));
  }
  SegmentFigures f;
  if (means.size() >= 2) f.sdann = std::sqrt(Variance(means, Mean(means)));
  if (!sdnns.empty()) f.sdnni = Mean(sdnns);
  return f;
}

std::vector<double> IntervalsInMs(std::span<const double> intervals, std::int32_t unitsPerSecond) {
  assert(unitsPerSecond >= 1);
  const double toMs = 1000.0 / unitsPerSecond;
  std::vector<double> ms(intervals.size());
  for (std::size_t i = 0; i < ms.size(); ++i) ms[i] = intervals[i] * toMs;
  return ms;
}

}  // namespace vesk
