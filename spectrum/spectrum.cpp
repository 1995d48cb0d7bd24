// The choice of method and the band figures. See spectrum.h.

#include "spectrum/spectrum.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "spectrum/burg.h"
#include "spectrum/detrend.h"
#include "spectrum/lomb.h"
#include "spectrum/welch.h"

namespace vesk {

SpectrumOutcome EstimateSpectrum(const SpectrumInput& input, const SpectrumSettings& settings,
                                 Spectrum& out) {
  assert(input.rate > 0.0);
  const std::size_t m = input.samples.size();
  if (!(static_cast<double>(m) / input.rate > kMinSegmentSeconds)) {
    return SpectrumOutcome::TooShort;
  }
  switch (settings.method) {
    case Method::Welch: return WelchDensity(input.samples, input.rate, settings, out);

    case Method::Lomb: {
      assert(input.beatTimes.size() == input.intervals.size() && input.beatTimes.size() >= 2);
      LombResult lomb = LombScargleDensity(input.beatTimes, input.intervals);
      out = Spectrum{};
      out.settings = settings;
      out.settings.detrend = AppliedDetrend(settings);
      out.rate = input.rate;
      out.beats = static_cast<std::int64_t>(input.beatTimes.size());
      out.meanSpacing = lomb.meanSpacing;
      out.frequencyStep = lomb.frequencyStep;
      out.highestFrequency = lomb.highestFrequency;
      out.frequency = std::move(lomb.frequency);
      out.power = std::move(lomb.density);
      return SpectrumOutcome::Computed;
    }

    case Method::Ar: {
      if (settings.order < 1 || static_cast<std::size_t>(settings.order) >= m) {
        return SpectrumOutcome::OrderTooHigh;
      }
      std::vector<double> x(input.samples.begin(), input.samples.end());
      RemoveTrend(settings.detrend, settings.lambda, x);
      ArModel model = BurgAr(x, settings.order);
      Spectrum s;
      s.settings = settings;
      s.rate = input.rate;
      s.samples = static_cast<std::int64_t>(m);
      ArDensity(model, input.rate, s.frequency, s.power);
      s.arCoefficients = std::move(model.a);
      s.arVariance = model.variance;
      out = std::move(s);
      return SpectrumOutcome::Computed;
    }
  }
  return SpectrumOutcome::TooShort;
}

std::optional<double> BandPower(const Spectrum& spectrum, Band band) {
  const std::vector<double>& f = spectrum.frequency;
  const std::vector<double>& p = spectrum.power;
  double power = 0.0;
  std::size_t bins = 0;   // in the band
  bool previous = false;  // bin k-1 lies in the band
  for (std::size_t k = 0; k < f.size(); ++k) {
    const bool inside = band.lo <= f[k] && f[k] < band.hi;
    if (inside && previous) power += (f[k] - f[k - 1]) * (p[k] + p[k - 1]) / 2.0;
    bins += inside ? 1 : 0;
    previous = inside;
  }
  if (bins < 2 || !std::isfinite(power)) return std::nullopt;
  return power;
}

std::optional<double> PeakFrequency(const Spectrum& spectrum, Band band) {
  std::optional<double> peak;
  double highest = 0.0;
  for (std::size_t k = 0; k < spectrum.frequency.size(); ++k) {
    const double f = spectrum.frequency[k];
    if (band.lo <= f && f < band.hi && spectrum.power[k] > highest) {
      peak = f;
      highest = spectrum.power[k];
    }
  }
  return peak;
}

BandFigures ComputeBands(const Spectrum& spectrum) {
  BandFigures b;
  b.vlf = BandPower(spectrum, kVlf);
  b.lf = BandPower(spectrum, kLf);
  b.hf = BandPower(spectrum, kHf);
  if (b.vlf && b.lf && b.hf) b.total = *b.vlf + *b.lf + *b.hf;
  if (b.lf && b.hf) {
    if (*b.hf > 0.0) b.lfHf = *b.lf / *b.hf;
    const double lfHf = *b.lf + *b.hf;
    if (lfHf > 0.0) {
      b.lfNu = 100.0 * *b.lf / lfHf;
      b.hfNu = 100.0 * *b.hf / lfHf;
    }
  }
  if (b.total && *b.total > 0.0) {
    b.vlfPct = 100.0 * *b.vlf / *b.total;
    b.lfPct = 100.0 * *b.lf / *b.total;
    b.hfPct = 100.0 * *b.hf / *b.total;
  }
  b.vlfPeak = PeakFrequency(spectrum, kVlf);
  b.lfPeak = PeakFrequency(spectrum, kLf);
  b.hfPeak = PeakFrequency(spectrum, kHf);
  return b;
}

}  // namespace vesk
