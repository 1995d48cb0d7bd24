// The spectrum's JSON file. See spectrum_json.h.

#include "writers/spectrum_json.h"

#include <array>
#include <optional>

#include "engine/dfa.h"
#include "engine/sample_entropy.h"

namespace vesk {
namespace {

// The detrend and, for smoothness priors, its lambda and cut-off.
void DetrendMembers(JsonWriter& json, const Spectrum& s) {
  json.Text("detrend", DetrendName(s.settings.detrend));
  // Lambda and the cut-off appear only with smoothness priors, so under another detrend the two
  // members are left out, not null. The cut-off is not a stored setting: it is worked out here
  // from lambda and the spectrum's rate.
  if (s.settings.detrend == Detrend::Smoothness) {
    json.Number("lambda", s.settings.lambda);
    json.Number("cutoff_hz", SmoothnessCutoff(s.settings.lambda, s.rate));
  }
}

// The ends of the spline the resampled series of the figures is fitted
// with (pipeline/figures.h): natural at both, not the legacy end of the
// written result, whose last seconds swing.
constexpr std::string_view kFigureSplineEnds = "natural";

// Welch's members come first in the order they always had.
void SettingsMembers(JsonWriter& json, const Spectrum& s, std::string_view unitName) {
  json.Open("settings");
  switch (s.settings.method) {
    case Method::Welch:
      // The segment actually used: the whole series when it is shorter.
      json.Text("window", WindowName(s.settings.window));
      // The length comes from the samples really used, not from the requested setting: 1024
      // samples at a rate of 4 give 256 seconds.
      json.Number("segment_seconds", static_cast<double>(s.segmentSamples) / s.rate);
      json.Number("overlap", s.settings.overlap);
      DetrendMembers(json, s);
      json.Number("rate", s.rate);
      json.Number("segment_samples", static_cast<double>(s.segmentSamples));
      json.Number("overlap_samples", static_cast<double>(s.overlapSamples));
      json.Number("segments", static_cast<double>(s.segmentCount));
      json.Bool("whole_series", s.wholeSeries);
      json.Text("spline_ends", kFigureSplineEnds);
      break;
    case Method::Lomb:
      // There are no rate, segment or spline_ends members here: this method reports its beats and
      // their mean spacing instead.
      DetrendMembers(json, s);
      json.Number("beats", static_cast<double>(s.beats));
      json.Number("mean_spacing", s.meanSpacing);
      json.Number("frequency_step", s.frequencyStep);
      json.Number("highest_frequency", s.highestFrequency);
      break;
    case Method::Ar:
      json.Number("order", s.settings.order);
      DetrendMembers(json, s);
      json.Number("rate", s.rate);
      json.Number("samples", static_cast<double>(s.samples));
      // This is the length of the frequency array, so it matches the number of entries under
      // "psd".
      json.Number("points", static_cast<double>(s.frequency.size()));
      json.Text("spline_ends", kFigureSplineEnds);
      break;
  }
  json.Text("unit", unitName);
  json.Text("method", MethodName(s.settings.method));
  json.Close();
}

}  // namespace

// Both objects go into whatever object the caller has open, and End() is left to the caller, so
// they can stand between other members. Each Open needs its Close before the next one, or
// "nonlinear" would end up inside "time".
void WriteHrvMembers(JsonWriter& json, const HrvFigures& f) {
  const TimeDomainFigures& t = f.time;
  json.Open("time");
  json.Count("intervals", t.intervals);
  json.Number("mean_rr_ms", t.meanRr);
  json.Number("sdnn_ms", t.sdnn);
  json.Number("rmssd_ms", t.rmssd);
  json.Number("sdsd_ms", t.sdsd);
  json.Count("nn50", t.nn50);
  json.Number("pnn50_pct", t.pnn50);
  json.Count("nn20", t.nn20);
  json.Number("pnn20_pct", t.pnn20);
  json.Number("median_rr_ms", t.medianRr);
  json.Number("iqr_rr_ms", t.iqrRr);
  json.Number("cvnn", t.cvnn);
  json.Number("mean_hr_bpm", t.meanHr);
  json.Number("sd_hr_bpm", t.sdHr);
  json.Number("min_hr_bpm", t.minHr);
  json.Number("max_hr_bpm", t.maxHr);
  json.Number("hti", t.hti);
  json.Close();
  const NonlinearFigures& n = f.nonlinear;
  json.Open("nonlinear");
  json.Number("sd1_ms", n.sd1);
  json.Number("sd2_ms", n.sd2);
  json.Number("sd2_sd1", n.sd2Sd1);
  json.Number("sampen", n.sampen);
  json.Count("sampen_m", kSampleEntropyDimension);
  json.Number("sampen_r_ms", n.sampenTolerance);
  json.Number("dfa_alpha1", n.dfaAlpha1);
  // A range of box sizes goes out as a two-element array, the first size and then the last, in the
  // form [4, 16].
  json.Counts("dfa_alpha1_n", std::array<std::size_t, 2>{kDfaAlpha1.first, kDfaAlpha1.last});
  json.Number("dfa_alpha2", n.dfaAlpha2);
  json.Counts("dfa_alpha2_n", std::array<std::size_t, 2>{kDfaAlpha2.first, kDfaAlpha2.last});
  json.Close();
}

// The writer appends to `out` as the members are written, so their order in the file is the order
// of the calls here.
std::string SpectrumJson(const Spectrum& s, const BandFigures& b, std::string_view unitName,
                         const HrvFigures* hrv) {
  std::string out;
  JsonWriter json(out);
  SettingsMembers(json, s, unitName);
  if (s.settings.method == Method::Ar) {
    json.Open("ar");
    json.Numbers("coefficients", s.arCoefficients);
    json.Number("variance", s.arVariance);
    json.Close();
  }
  json.Open("bands");
  json.Number("vlf", b.vlf);
  json.Number("lf", b.lf);
  json.Number("hf", b.hf);
  json.Number("total", b.total);
  json.Number("lf_hf", b.lfHf);
  json.Number("lf_nu", b.lfNu);
  json.Number("hf_nu", b.hfNu);
  json.Number("vlf_peak", b.vlfPeak);
  json.Number("lf_peak", b.lfPeak);
  json.Number("hf_peak", b.hfPeak);
  json.Close();
  // Without HRV figures the members "time" and "nonlinear" are missing altogether; a single empty
  // figure inside them is null instead.
  if (hrv != nullptr) WriteHrvMembers(json, *hrv);
  json.Open("psd");
  // Frequency and power are parallel arrays, paired by index. A power that is not finite is
  // written as null and keeps its place, so the pairs stay aligned.
  json.Numbers("frequency", s.frequency);
  json.Numbers("power", s.power);
  json.Close();
  // This closes the outermost object, which no Open here began, so it must come after the last
  // Close and before the text is returned.
  json.End();
  return out;
}

}  // namespace vesk
