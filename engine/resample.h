// Resampling of a series of any length into growable arrays.
//
// CheckSeries decides, before anything is computed, whether a series of R-R
// intervals can be resampled, and says what it found: the first value that
// is not an interval, the span of the beats and the sample count. The
// dialog's run command applies it with the capacity of its fixed series,
// the windowless command with whatever limit memory allows.

#ifndef VESK_ENGINE_RESAMPLE_H_
#define VESK_ENGINE_RESAMPLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vesk {

enum class SeriesVerdict {
  Ok,                 // can be resampled; sampleCount holds m
  TooFewValues,       // fewer than 2 values: a spline needs two knots
  BadInterval,        // value `index` is not finite, or is negative (the
                      // first) or <= 0 (any other)
  BeatsDoNotAdvance,  // value `index` is so small against the beat time
                      // before it that the sum stays the same
  SpanNotFinite,      // the sum of the intervals overflows a double
  NoSamples,          // the span is too short for the unit and rate: m < 1
  TooManySamples,     // m is above the limit
  NotFinite,          // (Resample only) resampled value `index` came out
                      // infinite or not a number: the values are beyond
                      // what double arithmetic can carry through the spline
};

// What CheckSeries found. Fields beyond the verdict's own are 0.
struct SeriesCheck {
  SeriesVerdict verdict = SeriesVerdict::Ok;
  std::size_t index = 0;         // BadInterval, BeatsDoNotAdvance: the first
                                 // offending value; NotFinite: the sample
  double span = 0.0;             // from NoSamples on: T[n-1] - T[0]
  std::int64_t sampleCount = 0;  // Ok, TooManySamples: m (INT64_MAX when it
                                 // saturates); NoSamples: m <= 0
};

// Decides whether `rr` can be resampled with u units per second at f hertz
// into at most `maxSamples` values. The checks, in this order:
//   TooFewValues       rr.size() < 2
//   BadInterval        the first value is negative or not finite, or an
//                      interval after it is <= 0 or not finite
//   SpanNotFinite      a beat time (running sum) overflows
//   BeatsDoNotAdvance  a beat time is not above the one before it
//   NoSamples          the sample count is below 1
//   TooManySamples     the sample count is above maxSamples
//   Ok                 otherwise
// The first value is the first beat's time and the first knot's value: 0
// is allowed here (the dialog's rules call it no data). The beat times are
// the running sum that BuildSampleGrid computes, so a series that passes
// gives strictly increasing knots. One pass over the values; nothing is
// computed beyond the span.
// Requires u >= 1 and f >= 1.
SeriesCheck CheckSeries(std::span<const double> rr, std::int32_t u, std::int32_t f,
                        std::int64_t maxSamples);

struct Resampling {
  std::vector<double> beatTimes;    // n entries
  std::vector<double> sampleTimes;  // m entries
  std::vector<double> slopes;       // n entries
  std::vector<double> resampled;    // m entries
};

// CheckSeries, then on Ok fills `out` (resized to n and m) with the beat
// times, instants, knot slopes and resampled values, by the same arithmetic
// as BuildSampleGrid and SplineResample. A resampled value that is not
// finite refuses the whole result (NotFinite). On a refusal the contents of
// `out` are unspecified. Returns what CheckSeries found, or NotFinite.
SeriesCheck Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                     std::int64_t maxSamples, Resampling& out);

// The same resampled series, computed a range of samples at a time, so that
// the m samples (and their instants) need never be held at once. Fit keeps
// the beat times and knot slopes (2n doubles, and no more while it works);
// Evaluate then gives any range of Resampling::resampled, bit for bit.
class ResampledSeries {
 public:
  // CheckSeries, then on Ok fits the spline; returns what CheckSeries
  // found. `rr` must outlive the use of this object. On a refusal the
  // object is left as it was. NotFinite is FirstNotFinite's to find.
  SeriesCheck Fit(std::span<const double> rr, std::int32_t u, std::int32_t f,
                  std::int64_t maxSamples);

  // m, the number of samples; 0 before a successful Fit.
  std::size_t size() const { return samples_; }

  // Writes samples first .. first + out.size() - 1 to out. Safe to call
  // from several threads at once. Requires first + out.size() <= size().
  void Evaluate(std::size_t first, std::span<double> out) const;

  // The first sample that is not finite, or size() when every one is: the
  // index of Resample's NotFinite. Decided from bounds on the polynomials
  // where they allow it (as they do for any real recording), by evaluating
  // every sample where they do not.
  std::size_t FirstNotFinite() const;

 private:
  std::span<const double> rr_;
  std::unique_ptr<double[]> beatTimes_;  // rr_.size() entries
  std::unique_ptr<double[]> slopes_;     // rr_.size() entries
  double step_ = 0.0;
  std::size_t samples_ = 0;
};

}  // namespace vesk

#endif  // VESK_ENGINE_RESAMPLE_H_
