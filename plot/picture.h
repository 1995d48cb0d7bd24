// What the picture shows, as the pipeline hands it to the layout: the
// intervals at their beats with their marks, the resampled curve, the
// corrected series, the spectrum with its bands, the Poincaré plot, the
// intervals' histogram and the HRV figures. Plain values and views of the
// caller's arrays; nothing here draws.
//
// An empty span or an absent value leaves its part out of the picture: the
// ECG strips of an input of intervals, the corrected curve without --correct, the Poincaré ellipse without SD1 and
// SD2, the class marks where no class was found.

#ifndef VESK_PLOT_PICTURE_H_
#define VESK_PLOT_PICTURE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesk::plot {

// Why a beat is marked, one bit each; a beat may carry several. The first
// three are the flag rules (engine/beat_flags.h), drawn alike as red rings;
// the others are the beat classes of Lipponen and Tarvainen, each with its
// own mark.
enum Mark : std::uint16_t {
  kMarkRange = 1 << 0,
  kMarkChange = 1 << 1,
  kMarkAnnotated = 1 << 2,
  kMarkEctopic = 1 << 3,
  kMarkLong = 1 << 4,
  kMarkShort = 1 << 5,
  kMarkMissed = 1 << 6,
  kMarkExtra = 1 << 7,
};
inline constexpr std::uint16_t kFlagMarks = kMarkRange | kMarkChange | kMarkAnnotated;
inline constexpr int kMarkKinds = 8;

// Values at their own, uneven, instants (seconds from the recording's start).
struct TimedValues {
  std::span<const double> times;
  std::span<const double> values;  // one per time
};

// Values at the even instants start + j * step (seconds).
struct EvenValues {
  double start = 0.0;
  double step = 0.0;
  std::span<const double> values;
};

// A strip of an ECG channel: its samples at even instants, and the beats
// in it, each marked as the interval it ends is (Mark bits).
struct PictureEcgStrip {
  std::string_view label;  // what stretch it is: "first 10 s", "the most flagged"
  EvenValues samples;      // seconds from the recording's start; the channel's unit
  std::span<const double> beats;           // seconds, ascending
  std::span<const std::uint16_t> marks;    // one per beat, or none
};

// The ECG of an input read from its signal: a strip or two of its channel.
struct PictureEcg {
  std::string_view channel;  // the channel's name, "MLII"
  std::string_view unit;     // its unit, "mV"
  std::span<const PictureEcgStrip> strips;  // none: no ECG in the picture
};

// One band of the spectrum and its figures, as the spectrum's figures give
// them: the picture writes them and recomputes none.
struct PictureBand {
  double lo = 0.0, hi = 0.0;    // hertz, lo <= f < hi
  std::optional<double> power;  // unit^2; none where the spectrum does not reach the band
  std::optional<double> nu;     // normalised units (LF and HF; none when LF + HF is 0)
};

// The spectrum of the method used: any density over ascending frequencies,
// with its bands (the Task Force's VLF, LF, HF, in this order) and their
// figures.
struct PictureSpectrum {
  std::string_view method;   // for a reader: "Welch", "Lomb-Scargle", "Burg AR(16)"
  std::string_view detrend;  // for a reader: "linear per segment", "smoothness priors λ = 500"
  std::span<const double> frequency;  // hertz, ascending
  std::span<const double> power;      // unit^2 / Hz, one per frequency
  PictureBand bands[3];               // VLF, LF, HF
  std::optional<double> total;        // unit^2; none when a band's power is
  std::optional<double> lfHf;         // none when HF is 0
};

// The Poincaré plot: each interval against the next, and the ellipse of
// SD1 (across the line of identity) and SD2 (along it) about the mean.
struct PicturePoincare {
  std::span<const double> intervals;  // x_1 .. x_N, the unit's; N >= 2 to draw
  std::optional<double> mean;         // the unit's; the ellipse's centre is (mean, mean)
  std::optional<double> sd1, sd2;     // the unit's
};

// The report block's figures, as the pipeline computed them from the
// intervals resampled (the corrected ones with --correct), in the units
// their rows name: ms, beats a minute, %, ms². An absent figure is written
// "—", its row kept. The settings say how a figure was computed where a
// reader needs it to compare it ("bins 7.8125 ms", "m 2, r 0.2 SDNN").
struct PictureFigures {
  std::string_view start;  // the recording's start as the file states it, ISO 8601; empty: none
  std::string_view correction;  // with --correct: its method ("beat classes", "threshold 133.5 ms")
  std::optional<double> meanRr, meanHr, sdnn, rmssd, pnn50;  // ms, beats a minute, ms, ms, %
  std::optional<double> hti, tinn;                           // -, ms
  std::optional<double> lf, hf;                              // ms²
  std::optional<double> sd1, sd2, sampen, dfaAlpha1, dfaAlpha2;
  std::string_view histogramSettings, sampenSettings, dfaAlpha1Settings, dfaAlpha2Settings;
};

struct PictureData {
  std::string_view title;  // UTF-8, at the top (the input's name)
  std::string_view unit;   // the intervals' unit as the axes name it: "ms"

  // The intervals as read, at the beats that end them, one mark set each
  // (Mark bits; empty: nothing marked).
  TimedValues beats;
  std::span<const std::uint16_t> marks;

  // The resampled curve and its rate (hertz).
  EvenValues resampled;
  double rate = 0.0;

  // With --correct: the corrected intervals at their beats, drawn as their
  // own curve, and how many intervals the correction changed.
  TimedValues corrected;
  std::size_t changed = 0;

  PictureSpectrum spectrum;
  PicturePoincare poincare;

  // The histogram of poincare.intervals (the intervals the figures are
  // computed from) beside the tachogram, on its scale, in bins [k bin,
  // (k + 1) bin) of the unit; 0: none.
  double histogramBin = 0.0;

  PictureFigures figures;

  // An ECG input's strips, drawn in a row between the tachogram and the
  // spectrum.
  PictureEcg ecg;
};

// The first thing in `data` that cannot be drawn, or "" (too few beats,
// arrays of different lengths, values that are not finite).
std::string_view PictureProblem(const PictureData& data);

}  // namespace vesk::plot

#endif  // VESK_PLOT_PICTURE_H_
