// The fit and its refusals. See fit.h.

#include "pipeline/fit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/number_format.h"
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

// Intervals on either side of a sample of 0 or below that its message
// names: a swing of the spline fades by about a quarter a knot away from
// the artefact that makes it, so the first sample below 0 lies within a
// few knots of it.
constexpr std::size_t kAround = 3;
// Beats on either side where the shortest interval, the likeliest cause, is
// looked for when the intervals named are not it (a burst of detections a
// millisecond apart swings the spline several beats before it).
constexpr std::size_t kCauseSought = 10;

// The place of value k without the input's name: "line 12", "sample 300".
std::string PlaceOf(const LoadedInput& input, std::size_t k) {
  std::string place = input.At(k).substr(input.where.size());
  if (place.starts_with(": ")) return place.substr(2);
  return "line " + place.substr(place.starts_with(':') ? 1 : 0);
}

// Says where the resampled `fitted` first falls to 0 or below (sample
// check.index) and the intervals the spline swings through there: those of
// the kAround beats on either side of the sample.
void SayNotPositive(const Fitted& fitted, const SeriesCheck& check, const LoadedInput& input,
                    const Unit& unit, Diagnostics& diagnostics) {
  const ResampledSeries& series = fitted.series;
  const std::span<const double> beats = series.BeatTimes();
  const std::size_t n = beats.size();
  const std::size_t j = check.index;
  const double instant = series.Instant(j);
  double value = 0.0;
  series.Evaluate(j, {&value, 1});
  // The sample lies between beats i and i + 1, as the resampler chooses.
  const auto above = std::upper_bound(beats.begin() + 1, beats.end(), instant);
  const std::size_t i = std::min(static_cast<std::size_t>(above - (beats.begin() + 1)), n - 2);
  const std::size_t first = i + 1 >= kAround ? i + 1 - kAround : 0;
  const std::size_t end = std::min(n, i + 1 + kAround);
  const auto inputIndex = [&fitted](std::size_t k) {
    return k < fitted.source.size() ? fitted.source[k] : k;
  };
  std::string around;
  for (std::size_t k = first; k < end; ++k) {
    around += (k == first ? "" : k + 1 == end ? " and " : ", ") +
              FormatNumber(fitted.intervals[k]) + " (" + PlaceOf(input, inputIndex(k)) + ")";
  }
  const std::size_t from = i >= kCauseSought ? i - kCauseSought : 0;
  const std::size_t to = std::min(n, i + 1 + kCauseSought);
  const std::size_t shortest = static_cast<std::size_t>(
      std::min_element(fitted.intervals.begin() + static_cast<std::ptrdiff_t>(from),
                       fitted.intervals.begin() + static_cast<std::ptrdiff_t>(to)) -
      fitted.intervals.begin());
  if (shortest < first || shortest >= end) {
    around += ", the shortest within " + std::to_string(kCauseSought) + " beats being " +
              FormatNumber(fitted.intervals[shortest]) + " (" +
              PlaceOf(input, inputIndex(shortest)) + ")";
  }
  diagnostics.Say(input.At(inputIndex(i + 1)),
                  "resampled value " + std::to_string(j + 1) + ", " +
                      FormatNumber((instant - beats[0]) / unit.unitsPerSecond) +
                      " s after the first beat, is " + FormatNumber(value) + " " + unit.name +
                      ", no interval: the spline swings through the intervals " + around +
                      "; --correct auto corrects such artefacts");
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
    case SeriesVerdict::NotPositive:  // SayNotPositive's
    case SeriesVerdict::Ok: return;
  }
}

}  // namespace

void FitIntervals(std::span<const double> intervals, std::int32_t unitsPerSecond,
                  std::int32_t rate, const Correction* correction, Fitted& out) {
  out.intervals = intervals;
  out.check = out.series.Fit(intervals, unitsPerSecond, rate, kMaxSamples);
  if (correction != nullptr) {
    out.source = correction->source;
    out.check = InInputTerms(out.check, *correction);
  }
}

bool FitIsWhole(Fitted& fitted, const LoadedInput& input, std::int32_t rate,
                Diagnostics& diagnostics) {
  SeriesCheck& check = fitted.check;
  if (check.verdict == SeriesVerdict::Ok) {
    if (const std::size_t j = fitted.series.FirstNotFinite(); j < fitted.series.size()) {
      check.verdict = SeriesVerdict::NotFinite;
      check.index = j;
    } else if (const std::size_t k = fitted.series.FirstNotPositive(); k < fitted.series.size()) {
      check.verdict = SeriesVerdict::NotPositive;
      check.index = k;
    }
  }
  if (check.verdict == SeriesVerdict::Ok) return true;
  if (check.verdict == SeriesVerdict::NotPositive) {
    SayNotPositive(fitted, check, input, *input.unit, diagnostics);
  } else {
    SayRefusal(check, input, *input.unit, rate, diagnostics);
  }
  return false;
}

}  // namespace vesk
