// The power spectrum of an R-R series by the method its settings choose,
// and the frequency-domain figures of heart-rate variability taken from it.
//
//   Welch  welch.h: averaged periodograms of the resampled series
//   Lomb   lomb.h: the Lomb-Scargle periodogram of the beats themselves
//   Ar     burg.h: Burg's autoregressive model of the resampled series
//
// Each gives a one-sided density in the series' unit squared per hertz on
// its own frequencies, from which the bands are taken alike.
//
// The bands are the short-term ones of the standards paper of the Task
// Force of the European Society of Cardiology and the North American Society
// of Pacing and Electrophysiology, "Heart rate variability: standards of
// measurement, physiological interpretation and clinical use", Circulation
// 93 (1996) 1043-1065 (also European Heart Journal 17 (1996) 354-381):
// VLF 0..0.04 Hz, LF 0.04..0.15 Hz and HF 0.15..0.4 Hz.
//
// Nothing here reads or writes files.

#ifndef VESK_SPECTRUM_SPECTRUM_H_
#define VESK_SPECTRUM_SPECTRUM_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "spectrum/band_figures.h"
#include "spectrum/spectrum_settings.h"

namespace vesk {

struct Spectrum {
  // The settings it was computed with: those asked for, with the detrend
  // the method actually applied (Lomb: Constant, the mean of the values).
  SpectrumSettings settings;
  double rate = 0.0;  // sampling rate of the resampled series, Hz

  // Welch.
  std::int64_t segmentSamples = 0;  // N
  std::int64_t overlapSamples = 0;  // floor(overlap * N)
  std::int64_t segmentCount = 0;    // K
  bool wholeSeries = false;         // the series was shorter than one segment

  // Lomb.
  std::int64_t beats = 0;         // N
  double meanSpacing = 0.0;       // delta = (t_N - t_1) / (N - 1), seconds
  double frequencyStep = 0.0;     // 1 / (N delta), Hz
  double highestFrequency = 0.0;  // min(0.5, 1 / (2 delta)), Hz

  // Ar.
  std::int64_t samples = 0;            // of the series the model is fitted to
  std::vector<double> arCoefficients;  // a_1 .. a_P (burg.h)
  double arVariance = 0.0;             // sigma^2, unit^2

  std::vector<double> frequency;  // Hz, increasing
  std::vector<double> power;      // one-sided density, unit^2 / Hz
};

// What a spectrum is computed from.
struct SpectrumInput {
  std::span<const double> samples;  // the resampled series, evenly at `rate`
  double rate = 0.0;                // Hz, > 0
  // The beats (Lomb): the time of the beat that ends each interval, in
  // seconds and increasing, and the intervals, in the series' unit.
  std::span<const double> beatTimes;
  std::span<const double> intervals;
};

enum class SpectrumOutcome {
  Computed,
  TooShort,      // the series spans no more than kMinSegmentSeconds
  OrderTooHigh,  // Ar: the order is not below the number of samples
};

// The spectrum of `input` by settings.method. TooShort when the resampled
// series is no longer than kMinSegmentSeconds (for Welch: when the segment
// used is not; see WelchDensity); OrderTooHigh when settings.order is not
// below input.samples.size(). `out` is left unchanged unless Computed.
// Preconditions: every value is finite; settings within their ranges
// (spectrum_settings.h); beatTimes and intervals of one length, at least 2,
// when the method is Lomb.
SpectrumOutcome EstimateSpectrum(const SpectrumInput& input, const SpectrumSettings& settings,
                                 Spectrum& out);

// The power of `band`: the trapezoidal integral of the density over the
// frequencies f with lo <= f < hi. Empty when fewer than two lie in the
// band, which then has nothing to integrate over (LF and HF beyond the
// highest frequency of a Lomb-Scargle periodogram of slow beats, or a
// band narrower than the bins), and when the integral is not finite (a
// model whose polynomial vanishes on the unit circle).
std::optional<double> BandPower(const Spectrum& spectrum, Band band);

// The frequency of the highest density among those of `band` (the lowest
// such frequency on a tie); empty when no density of the band is above 0
// (no frequency in it, or no power: a constant series has no peak).
std::optional<double> PeakFrequency(const Spectrum& spectrum, Band band);

// The band figures (band_figures.h) of `spectrum`, in its unit squared:
// the three powers and their peaks as above, the total, the ratio and the
// normalised units where the powers they are made of are there.
BandFigures ComputeBands(const Spectrum& spectrum);

}  // namespace vesk

#endif  // VESK_SPECTRUM_SPECTRUM_H_
