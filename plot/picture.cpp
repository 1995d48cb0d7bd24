// What can be drawn. See picture.h.

#include "plot/picture.h"

#include <algorithm>
#include <cmath>

namespace vesk::plot {
namespace {

bool AllFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

bool Increasing(std::span<const double> v) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!(v[i] >= v[i - 1])) return false;
  }
  return true;
}

}  // namespace

std::string_view PictureProblem(const PictureData& d) {
  if (d.beats.times.size() < 2 || d.beats.values.size() != d.beats.times.size())
    return "fewer than two beats, or not one interval per beat";
  if (!d.marks.empty() && d.marks.size() != d.beats.times.size())
    return "not one mark set per beat";
  if (d.resampled.values.empty() || !(d.rate > 0.0) || !std::isfinite(d.resampled.start) ||
      !std::isfinite(d.resampled.step))
    return "no resampled curve";
  if (d.corrected.values.size() != d.corrected.times.size())
    return "not one corrected interval per beat";
  if (d.spectrum.frequency.size() < 2 || d.spectrum.power.size() != d.spectrum.frequency.size())
    return "no spectrum";
  if (!AllFinite(d.beats.times) || !AllFinite(d.beats.values) || !AllFinite(d.resampled.values) ||
      !AllFinite(d.corrected.times) || !AllFinite(d.corrected.values) ||
      !AllFinite(d.spectrum.frequency) || !AllFinite(d.spectrum.power) ||
      !AllFinite(d.poincare.intervals))
    return "values that are not finite";
  if (!Increasing(d.beats.times) || !Increasing(d.corrected.times) ||
      !Increasing(d.spectrum.frequency))
    return "times or frequencies out of order";
  // The panel shows the spectrum up to 0.5 Hz.
  if (!(d.spectrum.frequency[0] < 0.5)) return "no spectrum below 0.5 Hz";
  if (!(d.histogramBin >= 0.0) || !std::isfinite(d.histogramBin))
    return "a histogram bin that is not a width";
  for (const PictureEcgStrip& s : d.ecg.strips) {
    if (s.samples.values.size() < 2 || !(s.samples.step > 0.0) ||
        !std::isfinite(s.samples.start) || !std::isfinite(s.samples.step))
      return "an ECG strip of fewer than two samples, or not at even instants";
    if (!s.marks.empty() && s.marks.size() != s.beats.size())
      return "not one mark set per beat of an ECG strip";
    if (!AllFinite(s.samples.values) || !AllFinite(s.beats)) return "values that are not finite";
    if (!Increasing(s.beats)) return "times or frequencies out of order";
  }
  return "";
}

}  // namespace vesk::plot
