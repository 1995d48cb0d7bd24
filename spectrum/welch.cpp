// Welch's density estimate. See welch.h.

#include "spectrum/welch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "maths/elementary.h"
#include "spectrum/detrend.h"
#include "spectrum/fft.h"

namespace vesk {
namespace {

// The periodic window of length n: the symmetric one of length n + 1
// without its last point, with phases -pi + j * (2 pi / n).
std::vector<double> PeriodicWindow(Window window, std::size_t n) {
  std::vector<double> w(n, 1.0);
  if (window == Window::Boxcar) return w;
  const double a0 = window == Window::Hann ? 0.5 : 0.54;
  const double a1 = 1.0 - a0;
  const double step = 2.0 * std::numbers::pi / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    w[j] = a0 + a1 * maths::Cos(static_cast<double>(j) * step + -std::numbers::pi);
  }
  return w;
}

}  // namespace

std::int64_t SegmentSamples(const SpectrumSettings& settings, double rate) {
  assert(rate > 0.0);
  return static_cast<std::int64_t>(std::llround(settings.segmentSeconds * rate));
}

SpectrumOutcome WelchDensity(std::span<const double> series, double rate,
                             const SpectrumSettings& settings, Spectrum& out) {
  assert(rate > 0.0 && settings.overlap >= 0.0 && settings.overlap < 1.0);

  // Segments. A series shorter than one segment is one segment itself.
  const auto m = static_cast<std::int64_t>(series.size());
  std::int64_t n = SegmentSamples(settings, rate);
  const bool whole = m < n;
  if (whole) n = m;
  if (!(static_cast<double>(n) / rate > kMinSegmentSeconds)) return SpectrumOutcome::TooShort;
  const auto overlap =
      static_cast<std::int64_t>(std::floor(settings.overlap * static_cast<double>(n)));
  const std::int64_t step = n - overlap;
  const std::int64_t segments = (m - overlap) / step;
  const auto size = static_cast<std::size_t>(n);
  const std::size_t bins = size / 2 + 1;

  // Smoothness priors detrend the whole series; the others each segment.
  std::vector<double> detrended;
  Detrend perSegment = settings.detrend;
  if (settings.detrend == Detrend::Smoothness) {
    detrended.assign(series.begin(), series.end());
    RemoveTrend(Detrend::Smoothness, settings.lambda, detrended);
    series = detrended;
    perSegment = Detrend::None;
  }

  // Window and the density's scale 1 / (rate * sum(w^2)).
  const std::vector<double> w = PeriodicWindow(settings.window, size);
  double energy = 0.0;
  for (const double v : w) energy += v * v;
  const double scale = 1.0 / (rate * energy);

  // Transform of each detrended, windowed segment; the squared magnitudes
  // summed per bin.
  const RealFft fft(size);
  std::vector<double> buffer(size);
  std::vector<double> sum(bins, 0.0);
  for (std::int64_t s = 0; s < segments; ++s) {
    const double* segment = series.data() + s * step;
    std::copy(segment, segment + n, buffer.begin());
    RemoveTrend(perSegment, settings.lambda, buffer);
    for (std::size_t j = 0; j < size; ++j) buffer[j] *= w[j];
    fft.Forward(buffer);
    for (std::size_t k = 0; k < bins; ++k) {
      const double re = RealFft::Re(buffer, k), im = RealFft::Im(buffer, k);
      sum[k] += re * re + im * im;
    }
  }

  // One-sided density: every bin but zero and (for even n) Nyquist counts
  // its negative-frequency twin too.
  out = Spectrum{};
  out.settings = settings;
  out.settings.method = Method::Welch;
  out.rate = rate;
  out.segmentSamples = n;
  out.overlapSamples = overlap;
  out.segmentCount = segments;
  out.wholeSeries = whole;
  out.frequency.resize(bins);
  out.power.resize(bins);
  const double spacing = 1.0 / (static_cast<double>(n) * (1.0 / rate));
  const std::size_t lastDoubled = size % 2 == 0 ? bins - 2 : bins - 1;
  for (std::size_t k = 0; k < bins; ++k) {
    out.frequency[k] = static_cast<double>(k) * spacing;
    double p = sum[k] * scale;
    if (k >= 1 && k <= lastDoubled) p *= 2.0;
    out.power[k] = p / static_cast<double>(segments);
  }
  return SpectrumOutcome::Computed;
}

}  // namespace vesk
