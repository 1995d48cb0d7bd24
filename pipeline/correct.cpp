// --correct for one input. See correct.h.

#include "pipeline/correct.h"

#include <cmath>
#include <string>

#include "engine/resample.h"
#include "pipeline/message_text.h"
#include "pipeline/fit.h"

namespace vesk {
namespace {

std::string MethodText(const LoadedInput& input, const Unit& unit, const Request& request) {
  const CorrectionSettings& s = request.correction;
  if (s.method == CorrectionMethod::Auto) return "--correct auto";
  // The threshold in ms, as scaled with this recording's heart rate.
  const double limit = CorrectionThreshold(input.recording.intervals, unit.unitsPerSecond, s);
  const double ms = std::round(limit * 1000.0 / unit.unitsPerSecond * 10.0) / 10.0;
  return "--correct threshold (" + Shortest(ms) + " ms from the median of 11)";
}

std::string Percent(std::size_t part, std::size_t whole) {
  const double p = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
  return Shortest(std::round(p * 10.0) / 10.0) + " %";
}

}  // namespace

std::optional<Correction> CorrectInput(const LoadedInput& input, const Flagged& flagged,
                                       const Request& request) {
  if (!request.Correcting()) return std::nullopt;
  const std::vector<double>& rr = input.recording.intervals;
  const std::int32_t u = input.unit->unitsPerSecond;
  if (CheckSeries(rr, u, request.rate, kMaxSamples).verdict != SeriesVerdict::Ok) {
    return std::nullopt;
  }
  return CorrectIntervals(rr, flagged.flags, u, request.correction, request.rules);
}

bool SayCorrection(const Correction& c, const LoadedInput& input, const Request& request,
                   Diagnostics& diagnostics) {
  const std::size_t n = input.recording.intervals.size();
  const std::string method = MethodText(input, *input.unit, request);
  switch (c.verdict) {
    case CorrectionVerdict::Ok: {
      if (c.changed == 0) {
        diagnostics.Note(input.where, method + " changed no interval");
        return true;
      }
      std::string what;
      const auto add = [&what](std::size_t count, const char* name) {
        if (count > 0) what += (what.empty() ? "" : ", ") + std::to_string(count) + " " + name;
      };
      add(c.merged, "merged");
      add(c.split, "split");
      add(c.interpolated, "interpolated");
      diagnostics.Note(input.where,
                      method + " changed " + std::to_string(c.changed) + " of " +
                          std::to_string(n) + " intervals (" + what + "); " +
                          std::to_string(c.intervals.size()) + " resampled" +
                          (c.passes > 1 ? ", in " + std::to_string(c.passes) + " passes" : ""));
      return true;
    }
    case CorrectionVerdict::TooManyChanged:
      diagnostics.Say(input.where, "not corrected: " + method + " would change " +
                                       std::to_string(c.changed) + " of " + std::to_string(n) +
                                       " intervals (" + Percent(c.changed, n) + "), more than " +
                                       Percent(static_cast<std::size_t>(std::lround(
                                                   request.correction.maxChangedShare * 1000)),
                                               1000) +
                                       " of them; that would be more invented than recorded");
      return false;
    case CorrectionVerdict::TooFewIntervals:
      diagnostics.Say(input.where, "not corrected: " + method +
                                       " would leave fewer than two intervals, or none that no "
                                       "rule flags to interpolate from");
      return false;
    case CorrectionVerdict::NotSettled:
      diagnostics.Say(input.At(c.index),
                      "not corrected: " + method + " still finds an artefact here after " +
                          std::to_string(request.correction.maxPasses) +
                          " passes, each correction showing another beside it: more than the "
                          "beat classes can tell from the rhythm");
      return false;
    case CorrectionVerdict::NotPositive:
      diagnostics.Say(input.At(c.index), "not corrected: " + method + " would put an interval of " +
                                             Shortest(c.values[c.index]) +
                                             " here, which is no interval");
      return false;
  }
  return false;
}

}  // namespace vesk
