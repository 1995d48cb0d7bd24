// The picture (--plot): the tachogram of the intervals and the resampled
// series, the spectrum with its bands and the Poincare plot of one input,
// laid out by plot/layout.h and drawn as SVG text (plot/svg.h) or as a PNG
// (plot_loader.h). Only the bytes: the caller writes them.
//
// A build without the drawing module (VESK_WITH_PLOT off) has the sizes and
// formats below but no DrawPicture.

#ifndef VESK_WRITERS_PICTURE_H_
#define VESK_WRITERS_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "engine/hrv_figures.h"
#include "engine/resample.h"
#include "formats/clock_time.h"
#include "spectrum/spectrum.h"

namespace vesk {

enum class PictureFormat { Png, Svg };

// The picture's size in pixels, within kMinPicture .. kMaxPictureSide.
struct PictureSize {
  int width = 1600;
  int height = 900;
};
inline constexpr PictureSize kMinPicture{640, 360};  // room for readable text
inline constexpr int kMaxPictureSide = 16384;

// A strip of an ECG input's channel, for its row in the picture: what
// stretch it is, the time of its first sample (seconds, as the beats'), the
// time between samples, and its samples in the channel's unit.
struct PictureEcgStripInput {
  std::string_view label;
  double startSeconds = 0.0;
  double stepSeconds = 0.0;
  std::span<const double> values;
};

// What the picture of one input is drawn from: views of the stages'
// outputs, which must outlive the call.
struct PictureInput {
  std::string_view title;     // the input's name for the picture, UTF-8
  std::string_view unitName;  // "ms", of the intervals
  std::int32_t unitsPerSecond = 1000;
  std::int32_t rate = 1;  // hertz, of the resampled series
  // The intervals resampled, in their unit (the corrected ones with
  // --correct), and the series the figures fitted to them (with natural
  // ends, pipeline/figures.h); `samples` is that series evaluated whole.
  std::span<const double> intervals;
  const ResampledSeries* series = nullptr;
  std::span<const double> samples;
  // One per interval as read, or none: the rules' flags and the beat
  // classes (BeatFlag::AnyRule, BeatFlag::AnyClass), drawn as marks.
  std::span<const BeatFlag> flags;
  // --correct: the intervals as read, when `intervals` are the corrected
  // ones (empty without --correct), and how many the correction changed.
  std::span<const double> readIntervals;
  std::size_t corrected = 0;
  // The HRV figures of `intervals` in ms (at least the time domain and the
  // Poincare figures: the Poincare panel's hrv->nonlinear.sd1 and .sd2
  // around hrv->time.meanRr, drawn in the input's unit), or null.
  const HrvFigures* hrv = nullptr;
  // The spectrum shown and its band figures, in the unit squared.
  const Spectrum* spectrum = nullptr;
  const BandFigures* bands = nullptr;
  // --correct: its settings, which the report block names ("beat classes",
  // "threshold 133.5 ms" as this recording's heart rate scales it); null
  // without it.
  const CorrectionSettings* correction = nullptr;
  // An ECG input: its channel's name and unit, its strips (none for an
  // input of intervals), the time of every beat in seconds, and the beat
  // that ends each interval as read (its index among them), by which a
  // beat on a strip is marked as `flags` mark its interval.
  std::string_view ecgChannel, ecgUnit;
  std::span<const PictureEcgStripInput> ecgStrips;
  std::span<const double> ecgBeatSeconds;
  std::span<const std::size_t> ecgIntervalEnds;
  // The clock time the file states the recording starts at, or null.
  const StartTime* start = nullptr;
};

// The bytes of the picture, or why it could not be drawn ("too few
// beats", "the drawing module ... is not installed").
struct DrawnPicture {
  std::optional<std::string> bytes;
  std::string problem;  // when there are no bytes
};

// Lays out the picture of `input` at `size` and draws it in `format`.
// Requires a fitted series and a spectrum.
DrawnPicture DrawPicture(const PictureInput& input, PictureSize size, PictureFormat format);

// Makes the renderer of `format` ready on the calling thread, where it
// stays for the life of the process: for PNG, the module loaded and Qt's
// application made (GDI+ started on Windows), so that a batch may then draw
// its pictures on several workers at once. Called on the thread that lives
// longest (the main thread) before any worker draws; what goes wrong is
// DrawPicture's to say. Nothing for SVG.
void PrepareDrawing(PictureFormat format);

}  // namespace vesk

#endif  // VESK_WRITERS_PICTURE_H_
