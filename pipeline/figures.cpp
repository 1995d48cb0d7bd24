// The spectrum figures as JSON and the picture. See figures.h.

#include "pipeline/figures.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/atomic_file.h"
#include "pipeline/hrv_json.h"
#include "pipeline/message_text.h"
#include "spectrum/spectrum.h"
#if VESK_HAVE_PLOT
#include "pipeline/plot_loader.h"
#include "plot/layout.h"
#include "plot/picture.h"
#include "plot/svg.h"
#endif

namespace vesk {

const bool kBuiltWithSpectrum = true;
const bool kBuiltWithPlot = VESK_HAVE_PLOT != 0;

namespace {

// ---- JSON -------------------------------------------------------------

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void AppendNumber(std::string& out, const std::optional<double>& value) {
  if (value) {
    AppendNumber(out, *value);
  } else {
    out += "null";
  }
}

void AppendArray(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) out += ", ";
    AppendNumber(out, values[k]);
  }
  out += ']';
}

// The JSON object of named fields, one per line at `indent`.
class Fields {
 public:
  Fields(std::string& out, const char* indent) : out_(out), indent_(indent) {}

  void Text(const char* name, std::string_view value) {
    Name(name);
    out_ += '"';
    out_ += value;
    out_ += '"';
  }
  void Bool(const char* name, bool value) {
    Name(name);
    out_ += value ? "true" : "false";
  }
  void Number(const char* name, const std::optional<double>& value) {
    Name(name);
    AppendNumber(out_, value);
  }
  void Numbers(const char* name, const std::vector<double>& values) {
    Name(name);
    AppendArray(out_, values);
  }
  // Ends the last line.
  void Close() {
    if (!first_) out_ += '\n';
  }

 private:
  void Name(const char* name) {
    out_ += first_ ? "" : ",\n";
    first_ = false;
    out_ += indent_;
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  }

  std::string& out_;
  const char* indent_;
  bool first_ = true;
};

// The detrend and, for smoothness priors, its lambda and cut-off.
void DetrendFields(Fields& f, const Spectrum& s) {
  f.Text("detrend", DetrendName(s.settings.detrend));
  if (s.settings.detrend == Detrend::Smoothness) {
    f.Number("lambda", s.settings.lambda);
    f.Number("cutoff_hz", SmoothnessCutoff(s.settings.lambda, s.rate));
  }
}

// `settings` holds every setting the method used and what it made of the
// series; Welch's fields come first in the order they always had.
std::string SpectrumJson(const Spectrum& s, const BandFigures& b, const std::string& unitName,
                         const HrvFigures* hrv) {
  std::string out = "{\n  \"settings\": {\n";
  Fields settings(out, "    ");
  switch (s.settings.method) {
    case Method::Welch:
      // The segment actually used: the whole series when it is shorter.
      settings.Text("window", WindowName(s.settings.window));
      settings.Number("segment_seconds", static_cast<double>(s.segmentSamples) / s.rate);
      settings.Number("overlap", s.settings.overlap);
      DetrendFields(settings, s);
      settings.Number("rate", s.rate);
      settings.Number("segment_samples", static_cast<double>(s.segmentSamples));
      settings.Number("overlap_samples", static_cast<double>(s.overlapSamples));
      settings.Number("segments", static_cast<double>(s.segmentCount));
      settings.Bool("whole_series", s.wholeSeries);
      break;
    case Method::Lomb:
      DetrendFields(settings, s);
      settings.Number("beats", static_cast<double>(s.beats));
      settings.Number("mean_spacing", s.meanSpacing);
      settings.Number("frequency_step", s.frequencyStep);
      settings.Number("highest_frequency", s.highestFrequency);
      break;
    case Method::Ar:
      settings.Number("order", s.settings.order);
      DetrendFields(settings, s);
      settings.Number("rate", s.rate);
      settings.Number("samples", static_cast<double>(s.samples));
      settings.Number("points", static_cast<double>(s.frequency.size()));
      break;
  }
  settings.Text("unit", unitName);
  settings.Text("method", MethodName(s.settings.method));
  settings.Close();
  out += "  },\n";
  if (s.settings.method == Method::Ar) {
    out += "  \"ar\": {\n";
    Fields model(out, "    ");
    model.Numbers("coefficients", s.arCoefficients);
    model.Number("variance", s.arVariance);
    model.Close();
    out += "  },\n";
  }
  out += "  \"bands\": {\n";
  Fields bands(out, "    ");
  bands.Number("vlf", b.vlf);
  bands.Number("lf", b.lf);
  bands.Number("hf", b.hf);
  bands.Number("total", b.total);
  bands.Number("lf_hf", b.lfHf);
  bands.Number("lf_nu", b.lfNu);
  bands.Number("hf_nu", b.hfNu);
  bands.Number("vlf_peak", b.vlfPeak);
  bands.Number("lf_peak", b.lfPeak);
  bands.Number("hf_peak", b.hfPeak);
  bands.Close();
  out += "  },\n";
  if (hrv != nullptr) out += HrvJsonMembers(*hrv);  // "time", "nonlinear"
  out += "  \"psd\": {\n    \"frequency\": ";
  AppendArray(out, s.frequency);
  out += ",\n    \"power\": ";
  AppendArray(out, s.power);
  out += "\n  }\n}\n";
  return out;
}

// ---- The picture ------------------------------------------------------
// What the picture is drawn from (GatherPicture) and its writing
// (WritePlot); the spectrum shown is handed in as a plot::PictureSpectrum.

#if VESK_HAVE_PLOT
// The PictureData of one input and the arrays it views.
struct PictureParts {
  plot::PictureData data;
  std::vector<double> beatSeconds, readBeatSeconds;
  std::vector<std::uint16_t> marks;
  std::string detrend;
};

std::uint16_t MarksOf(const BeatFlag& flag) {
  return static_cast<std::uint16_t>(
      (flag.outOfRange ? plot::kMarkRange : 0) | (flag.suddenChange ? plot::kMarkChange : 0) |
      (flag.annotated ? plot::kMarkAnnotated : 0) | (flag.ectopic ? plot::kMarkEctopic : 0) |
      (flag.longInterval ? plot::kMarkLong : 0) | (flag.shortInterval ? plot::kMarkShort : 0) |
      (flag.missed ? plot::kMarkMissed : 0) | (flag.extra ? plot::kMarkExtra : 0));
}

// The spectrum as the picture shows it, with the band figures the JSON
// writes (the picture computes none of its own): `method` and `detrend` as
// the JSON names them.
plot::PictureSpectrum PictureSpectrumOf(const Spectrum& s, const BandFigures& b,
                                        std::string_view method, std::string_view detrend) {
  plot::PictureSpectrum p;
  p.method = method;
  p.detrend = detrend;
  p.frequency = s.frequency;
  p.power = s.power;
  p.bands[0] = {kVlf.lo, kVlf.hi, b.vlf, std::nullopt};
  p.bands[1] = {kLf.lo, kLf.hi, b.lf, b.lfNu};
  p.bands[2] = {kHf.lo, kHf.hi, b.hf, b.hfNu};
  p.total = b.total;
  p.lfHf = b.lfHf;
  return p;
}

void GatherPicture(const FigureInput& input, std::span<const double> samples,
                   const plot::PictureSpectrum& spectrum, PictureParts& parts) {
  const ResampledSeries& series = *input.series;
  const double u = input.unit->unitsPerSecond;
  plot::PictureData& d = parts.data;
  d.title = input.title;
  d.unit = input.unit->name;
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
  d.resampled.values = samples;
  d.resampled.start = series.Instant(0) / u;
  d.resampled.step = samples.size() > 1 ? (series.Instant(samples.size() - 1) - series.Instant(0)) /
                                              static_cast<double>(samples.size() - 1) / u
                                        : 0.0;
  d.spectrum = spectrum;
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

// Lays the picture out, draws it (SVG here; PNG with the renderer of
// plot_loader.h) and only then writes the file, whole or not at all.
bool WritePlot(const FigureInput& input, const Request& request, std::span<const double> samples,
               const plot::PictureSpectrum& spectrum, std::ostream& standardOutput,
               Diagnostics& diagnostics) {
  const std::string& path = request.plotPath;
  PictureParts parts;
  GatherPicture(input, samples, spectrum, parts);
  if (const std::string_view problem = plot::PictureProblem(parts.data); !problem.empty()) {
    diagnostics.Say(input.where, "cannot draw " + path + ": " + std::string(problem));
    return false;
  }
  const plot::DisplayList list =
      plot::LayOut(parts.data, request.plotSize.width, request.plotSize.height);
  std::string bytes, error;
  if (request.plotFormat == PictureFormat::Svg) {
    bytes = plot::SvgText(list, plot::CleanText(input.title));
  } else if (!DrawPng(list, bytes, error)) {
    diagnostics.Say(input.where, "cannot draw " + path + ": " + error);
    return false;
  }
  const bool written = WriteWhole(
      path, "the picture", request.durability, standardOutput,
      [&bytes](std::ostream& out) {
        return static_cast<bool>(
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
      },
      error);
  if (!written) diagnostics.Say(input.where, error);
  return written;
}
#endif

}  // namespace

bool WriteFigures(const FigureInput& input, const Request& request, std::ostream& standardOutput,
                  Diagnostics& diagnostics) {
  // The whole series, from the fit that the result was written from, and
  // the beats in seconds for Lomb-Scargle.
  std::vector<double> series(input.series->size());
  input.series->Evaluate(0, series);
  std::vector<double> beatSeconds;
  if (request.spectrum.method == Method::Lomb) {
    const std::span<const double> beats = input.series->BeatTimes();
    beatSeconds.resize(beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
      beatSeconds[i] = beats[i] / input.unit->unitsPerSecond;
    }
  }

  Spectrum s;
  const double rate = input.rate;
  SpectrumInput in;
  in.samples = series;
  in.rate = rate;
  in.beatTimes = beatSeconds;
  in.intervals = input.intervals;
  switch (EstimateSpectrum(in, request.spectrum, s)) {
    case SpectrumOutcome::Computed: break;
    case SpectrumOutcome::TooShort: {
      std::string seconds;
      AppendNumber(seconds, static_cast<double>(series.size()) / rate);
      diagnostics.Say(input.where, "the resampled series lasts " + seconds +
                                       " s, too short for a spectrum (more than 25 s needed)");
      return false;
    }
    case SpectrumOutcome::OrderTooHigh:
      diagnostics.Say(input.where, "--order " + std::to_string(request.spectrum.order) +
                                       " is not below the " + std::to_string(series.size()) +
                                       " samples of the resampled series");
      return false;
  }
  if (s.wholeSeries) {
    diagnostics.Say(
        input.where,
        "the series is shorter than one " +
            std::to_string(static_cast<int>(std::lround(request.spectrum.segmentSeconds))) +
            " s segment; the spectrum is of the whole series as one segment");
  }
  const BandFigures bands = ComputeBands(s);

  bool ok = true;
  if (!request.spectrumPath.empty()) {
    const std::string& path = request.spectrumPath;
    std::string error;
    const std::string text = SpectrumJson(s, bands, input.unit->name, input.hrv);
    ok = WriteWhole(
        path, "the spectrum", request.durability, standardOutput,
        [&text](std::ostream& out) { return static_cast<bool>(out << text); }, error);
    if (ok) {
      diagnostics.Say(input.where, "wrote the spectrum to " + ShownOutput(path));
    } else {
      diagnostics.Say(input.where, error);
    }
  }
#if VESK_HAVE_PLOT
  if (!request.plotPath.empty()) {
    // The names as the picture writes them: "Burg AR(16) spectrum, detrend
    // smoothness priors λ = 500".
    const std::string method = MethodLabel(s.settings);
    const std::string detrend = DetrendLabel(s.settings);
    const bool drawn =
        WritePlot(input, request, series, PictureSpectrumOf(s, bands, method, detrend),
                  standardOutput, diagnostics);
    if (drawn) diagnostics.Say(input.where, "drew " + request.plotPath);
    ok = drawn && ok;
  }
#endif
  return ok;
}

}  // namespace vesk
