// The picture's bytes. See picture.h.

#include "writers/picture.h"

#include <cmath>
#include <vector>

#include "engine/dfa.h"
#include "engine/sample_entropy.h"
#include "files/shortest_text.h"
#include "formats/clock_time.h"
#include "plot/layout.h"
#include "plot/picture.h"
#include "plot/svg.h"
#include "writers/plot_loader.h"

namespace vesk {
namespace {

// The PictureData of one input and the arrays and texts it views.
struct PictureParts {
  plot::PictureData data;
  std::vector<double> beatSeconds, readBeatSeconds;
  std::vector<std::uint16_t> marks;
  std::vector<plot::PictureEcgStrip> strips;
  std::vector<std::uint16_t> beatMarks;  // of each beat of the ECG
  std::string method, detrend, correction, histogram, sampen, dfa1, dfa2, start;
};

std::uint16_t MarksOf(const BeatFlag& flag) {
  return static_cast<std::uint16_t>(
      (flag.outOfRange ? plot::kMarkRange : 0) | (flag.suddenChange ? plot::kMarkChange : 0) |
      (flag.annotated ? plot::kMarkAnnotated : 0) | (flag.ectopic ? plot::kMarkEctopic : 0) |
      (flag.longInterval ? plot::kMarkLong : 0) | (flag.shortInterval ? plot::kMarkShort : 0) |
      (flag.missed ? plot::kMarkMissed : 0) | (flag.extra ? plot::kMarkExtra : 0));
}

// A figure that is not a finite number is shown as one that is not there
// ("—"): no nan or inf is ever written.
std::optional<double> Finite(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? v : std::nullopt;
}

// The report block's figures: the HRV figures (in ms), the band powers in
// ms² as the summary gives them, and the settings beside them.
void GatherFigures(const PictureInput& input, PictureParts& parts) {
  plot::PictureFigures& f = parts.data.figures;
  const double u = input.unitsPerSecond;
  if (input.hrv != nullptr) {
    const TimeDomainFigures& t = input.hrv->time;
    const NonlinearFigures& n = input.hrv->nonlinear;
    f.meanRr = Finite(t.meanRr);
    f.meanHr = Finite(t.meanHr);
    f.sdnn = Finite(t.sdnn);
    f.rmssd = Finite(t.rmssd);
    f.pnn50 = Finite(t.pnn50);
    f.hti = Finite(t.hti);
    f.tinn = Finite(t.tinn);
    f.sd1 = Finite(n.sd1);
    f.sd2 = Finite(n.sd2);
    f.sampen = Finite(n.sampen);
    f.dfaAlpha1 = Finite(n.dfaAlpha1);
    f.dfaAlpha2 = Finite(n.dfaAlpha2);
  }
  const BandFigures ms2 = InSquareMilliseconds(*input.bands, input.unitsPerSecond);
  f.lf = Finite(ms2.lf);
  f.hf = Finite(ms2.hf);
  parts.histogram = "bins " + Shortest(kHistogramBinMs) + " ms";
  parts.sampen = "m " + std::to_string(kSampleEntropyDimension) + ", r " +
                 Shortest(kSampleEntropyTolerance) + " SDNN";
  const auto scales = [](const DfaScales& s) {
    return "n " + std::to_string(s.first) + "–" + std::to_string(s.last) + " beats";
  };
  parts.dfa1 = scales(kDfaAlpha1);
  parts.dfa2 = scales(kDfaAlpha2);
  if (const CorrectionSettings* c = input.correction) {
    if (c->method == CorrectionMethod::Auto) {
      parts.correction = "beat classes";
    } else if (c->method == CorrectionMethod::Threshold) {
      // The threshold in ms as this recording's heart rate scaled it.
      const double limit = CorrectionThreshold(input.readIntervals, input.unitsPerSecond, *c);
      parts.correction =
          "threshold " + Shortest(std::round(limit * 1000.0 / u * 10.0) / 10.0) + " ms";
    }
  }
  if (input.start != nullptr) parts.start = IsoClockText(*input.start);
  f.start = parts.start;
  f.correction = parts.correction;
  f.histogramSettings = parts.histogram;
  f.sampenSettings = parts.sampen;
  f.dfaAlpha1Settings = parts.dfa1;
  f.dfaAlpha2Settings = parts.dfa2;
  parts.data.histogramBin = kHistogramBinMs * u / 1000.0;
}

// The ECG's strips, each beat marked as the interval it ends.
void GatherEcg(const PictureInput& input, PictureParts& parts) {
  if (input.ecgStrips.empty()) return;
  const std::span<const double> beats = input.ecgBeatSeconds;
  if (!parts.marks.empty()) {
    parts.beatMarks.assign(beats.size(), 0);
    for (std::size_t i = 0; i < input.ecgIntervalEnds.size() && i < parts.marks.size(); ++i) {
      if (input.ecgIntervalEnds[i] < beats.size()) {
        parts.beatMarks[input.ecgIntervalEnds[i]] = parts.marks[i];
      }
    }
  }
  for (const PictureEcgStripInput& s : input.ecgStrips) {
    plot::PictureEcgStrip strip;
    strip.label = s.label;
    strip.samples = {s.startSeconds, s.stepSeconds, s.values};
    strip.beats = beats;
    strip.marks = parts.beatMarks;
    parts.strips.push_back(strip);
  }
  parts.data.ecg = {input.ecgChannel, input.ecgUnit, parts.strips};
}

void GatherPicture(const PictureInput& input, PictureParts& parts) {
  const ResampledSeries& series = *input.series;
  const double u = input.unitsPerSecond;
  plot::PictureData& d = parts.data;
  d.title = input.title;
  d.unit = input.unitName;
  d.rate = input.rate;
  const std::span<const double> beats = series.BeatTimes();
  parts.beatSeconds.resize(beats.size());
  for (std::size_t i = 0; i < beats.size(); ++i) parts.beatSeconds[i] = beats[i] / u;
  if (input.readIntervals.empty()) {
    d.beats = {parts.beatSeconds, input.intervals};
  } else {
    // Corrected: the dots are the intervals as read, at their own beats
    // (the running sum, as the resampler places beats); the corrected
    // ones are their own curve.
    parts.readBeatSeconds.resize(input.readIntervals.size());
    double t = 0.0;
    for (std::size_t i = 0; i < input.readIntervals.size(); ++i) {
      t += input.readIntervals[i];
      parts.readBeatSeconds[i] = t / u;
    }
    d.beats = {parts.readBeatSeconds, input.readIntervals};
    d.corrected = {parts.beatSeconds, input.intervals};
    d.changed = input.corrected;
  }
  const std::size_t n = d.beats.values.size();
  if (input.flags.size() == n) {
    parts.marks.resize(n);
    for (std::size_t i = 0; i < n; ++i) parts.marks[i] = MarksOf(input.flags[i]);
    d.marks = parts.marks;
  }
  const std::span<const double> samples = input.samples;
  d.resampled.values = samples;
  d.resampled.start = series.Instant(0) / u;
  d.resampled.step = samples.size() > 1 ? (series.Instant(samples.size() - 1) - series.Instant(0)) /
                                              static_cast<double>(samples.size() - 1) / u
                                        : 0.0;
  // The names as the picture writes them: "Burg AR(16) spectrum, detrend
  // smoothness priors λ = 500".
  const Spectrum& s = *input.spectrum;
  parts.method = MethodLabel(s.settings);
  parts.detrend = DetrendLabel(s.settings);
  d.spectrum.method = parts.method;
  d.spectrum.detrend = parts.detrend;
  d.spectrum.frequency = s.frequency;
  d.spectrum.power = s.power;
  // The band figures the JSON writes, with their bands' edges: the picture
  // computes none of its own.
  const BandFigures& b = *input.bands;
  d.spectrum.bands[0] = {kVlf.lo, kVlf.hi, Finite(b.vlf), std::nullopt};
  d.spectrum.bands[1] = {kLf.lo, kLf.hi, Finite(b.lf), Finite(b.lfNu)};
  d.spectrum.bands[2] = {kHf.lo, kHf.hi, Finite(b.hf), Finite(b.hfNu)};
  d.spectrum.total = Finite(b.total);
  d.spectrum.lfHf = Finite(b.lfHf);
  d.poincare.intervals = input.intervals;
  const auto inUnit = [u](const std::optional<double>& ms) -> std::optional<double> {
    if (!ms) return std::nullopt;
    return *ms * u / 1000.0;
  };
  if (input.hrv != nullptr) {
    d.poincare.mean = inUnit(input.hrv->time.meanRr);
    d.poincare.sd1 = inUnit(input.hrv->nonlinear.sd1);
    d.poincare.sd2 = inUnit(input.hrv->nonlinear.sd2);
  }
}

}  // namespace

void PrepareDrawing(PictureFormat format) {
  if (format == PictureFormat::Png) PreparePng();
}

DrawnPicture DrawPicture(const PictureInput& input, PictureSize size, PictureFormat format) {
  DrawnPicture drawn;
  PictureParts parts;
  GatherPicture(input, parts);
  GatherFigures(input, parts);
  GatherEcg(input, parts);
  if (const std::string_view problem = plot::PictureProblem(parts.data); !problem.empty()) {
    drawn.problem = problem;
    return drawn;
  }
  const plot::DisplayList list = plot::LayOut(parts.data, size.width, size.height);
  if (format == PictureFormat::Png) return DrawPng(list);
  drawn.bytes = plot::SvgText(list, plot::CleanText(input.title));
  return drawn;
}

}  // namespace vesk
