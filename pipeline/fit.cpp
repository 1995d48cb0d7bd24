// The fit and its refusals. See fit.h.

#include "pipeline/fit.h"

#include <string>
#include <vector>

#include "pipeline/message_text.h"
#include "pipeline/units.h"

namespace vesk {
namespace {

// A check of the corrected series with the interval it names taken back to
// the input interval it came from.
SeriesCheck InInputTerms(SeriesCheck check, const Correction& correction) {
  switch (check.verdict) {
    case SeriesVerdict::BadInterval:
    case SeriesVerdict::BeatsDoNotAdvance:
    case SeriesVerdict::SpanNotFinite:
      if (check.index < correction.source.size()) check.index = correction.source[check.index];
      break;
    default: break;
  }
  return check;
}

// Says why `input` cannot be resampled in `unit` at `rate` hertz, for a
// check whose verdict is not Ok.
void SayRefusal(const SeriesCheck& check, const LoadedInput& input, const Unit& unit,
                std::int32_t rate, Diagnostics& diagnostics) {
  const std::vector<double>& rr = input.recording.intervals;
  const std::string& where = input.where;
  const std::string value = "value " + std::to_string(check.index + 1);
  switch (check.verdict) {
    case SeriesVerdict::TooFewValues:
      diagnostics.Say(where, "only one value; the spline needs at least two");
      return;
    case SeriesVerdict::BadInterval:
      if (check.index == 0) {
        diagnostics.Say(input.At(0),
                        "the first value is the first beat's time and must be a positive "
                        "number: " +
                            Shortest(rr[0]));
      } else {
        // The place and the interval in words, so that neither number is
        // taken for the other (line 772 holds the interval 0).
        const SourceKind kind = check.index < input.recording.sources.size()
                                    ? input.recording.sourceKind
                                    : SourceKind::Line;
        const char* at = kind == SourceKind::Line     ? "on "
                          : kind == SourceKind::Sample ? "ending at "
                          : kind == SourceKind::Index  ? "at "
                                                       : "in the message at ";
        diagnostics.Say(input.At(check.index),
                        "the interval " + std::string(at) + input.Place(check.index) + " is " +
                            Shortest(rr[check.index]) + " " + unit.text +
                            ", and an R-R interval must be more than 0 (" + value +
                            " of the series)");
      }
      return;
    case SeriesVerdict::BeatsDoNotAdvance: {
      double beat = rr[0];
      for (std::size_t i = 1; i < check.index; ++i) beat += rr[i];
      diagnostics.Say(input.At(check.index), value + " (" + Shortest(rr[check.index]) +
                                                 ") is too small to move the beat time on from " +
                                                 Shortest(beat));
      return;
    }
    case SeriesVerdict::SpanNotFinite:
      diagnostics.Say(input.At(check.index),
                      "the sum of the intervals up to " + value + " is too large for a double");
      return;
    case SeriesVerdict::NoSamples: {
      const std::int32_t needed = (unit.unitsPerSecond + rate - 1) / rate;
      diagnostics.Say(where, "the beats span " + Shortest(check.span) + " " + unit.text +
                                 ", too short for one sample at " + std::to_string(rate) +
                                 " Hz (at least " + std::to_string(needed) + " needed)");
      return;
    }
    case SeriesVerdict::TooManySamples:
      diagnostics.Say(where,
                      "would give " +
                          (check.sampleCount == INT64_MAX ? std::string("too many")
                                                          : std::to_string(check.sampleCount)) +
                          " samples, more than the limit of " + std::to_string(kMaxSamples));
      return;
    case SeriesVerdict::NotFinite:
      diagnostics.Say(where, "resampled " + value +
                                 " is not a finite number: the values are too large or too "
                                 "small for the spline");
      return;
    case SeriesVerdict::Ok: return;
  }
}

}  // namespace

void FitIntervals(std::span<const double> intervals, std::int32_t unitsPerSecond,
                  std::int32_t rate, const Correction* correction, Fitted& out) {
  out.intervals = intervals;
  out.check = out.series.Fit(intervals, unitsPerSecond, rate, kMaxSamples);
  if (correction != nullptr) out.check = InInputTerms(out.check, *correction);
}

bool FitIsWhole(Fitted& fitted, const LoadedInput& input, std::int32_t rate,
                Diagnostics& diagnostics) {
  SeriesCheck& check = fitted.check;
  if (check.verdict == SeriesVerdict::Ok) {
    if (const std::size_t j = fitted.series.FirstNotFinite(); j < fitted.series.size()) {
      check.verdict = SeriesVerdict::NotFinite;
      check.index = j;
    }
  }
  if (check.verdict == SeriesVerdict::Ok) return true;
  SayRefusal(check, input, *input.unit, rate, diagnostics);
  return false;
}

}  // namespace vesk
