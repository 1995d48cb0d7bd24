// The frequency-domain figures of heart-rate variability, as one struct
// that everything showing them reads: the spectrum's JSON, the summary's
// columns and the picture's spectrum panel. Plain values and LnPower, no
// other code: a build without the spectrum includes it too.
//
// The bands are the short-term ones of the standards paper of the Task
// Force of the European Society of Cardiology and the North American Society
// of Pacing and Electrophysiology, "Heart rate variability: standards of
// measurement, physiological interpretation and clinical use", Circulation
// 93 (1996) 1043-1065: VLF 0..0.04 Hz, LF 0.04..0.15 Hz and HF 0.15..0.4 Hz.

#ifndef VESK_SPECTRUM_BAND_FIGURES_H_
#define VESK_SPECTRUM_BAND_FIGURES_H_

#include <cstdint>
#include <optional>

#include "maths/elementary.h"

namespace vesk {

struct Band {
  double lo, hi;  // hertz, lo <= f < hi
};
inline constexpr Band kVlf{0.0, 0.04};
inline constexpr Band kLf{0.04, 0.15};
inline constexpr Band kHf{0.15, 0.4};

// Every figure is empty where the spectrum cannot give it (spectrum.h,
// ComputeBands), never 0 or a number that is not finite.
struct BandFigures {
  // Power, in the series' unit squared; empty for a band the spectrum does
  // not reach (fewer than two of its frequencies in the band).
  std::optional<double> vlf, lf, hf;
  std::optional<double> total;  // vlf + lf + hf, when all three are there
  // lf / hf; lf and hf in normalised units, 100 * x / (lf + hf), that is
  // 100 * x / (total - vlf) as the standards paper defines them. Empty when
  // a power is, or the divisor is 0.
  std::optional<double> lfHf, lfNu, hfNu;
  // Each band as a percentage of the total, 100 * x / total; empty when the
  // total is 0 or empty.
  std::optional<double> vlfPct, lfPct, hfPct;
  // Hertz; empty for a band without power (no density above 0 in it).
  std::optional<double> vlfPeak, lfPeak, hfPeak;
};

// The natural logarithm of a band power in ms^2 (the log powers Kubios
// HRV reports beside the powers); empty for a power of 0 or none.
inline std::optional<double> LnPower(const std::optional<double>& ms2) {
  if (!ms2 || !(*ms2 > 0.0)) return std::nullopt;
  return maths::Log(*ms2);
}

// `bands` of a series in units of `unitsPerSecond` a second with the
// powers in ms^2: times (1000 / unitsPerSecond)^2, a factor of 1 for
// milliseconds, 100 for 1/100 seconds and 10^6 for seconds (the factor is
// exact for all three). The ratios, the normalised units, the percentages
// and the peak frequencies do not change with the unit.
inline BandFigures InSquareMilliseconds(BandFigures bands, std::int32_t unitsPerSecond) {
  const double toMs = 1000.0 / unitsPerSecond;
  const double power = toMs * toMs;
  for (std::optional<double>* p : {&bands.vlf, &bands.lf, &bands.hf, &bands.total}) {
    if (*p) **p *= power;
  }
  return bands;
}

}  // namespace vesk

#endif  // VESK_SPECTRUM_BAND_FIGURES_H_
