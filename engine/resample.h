// Resampling of a series of any length.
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

#include "engine/spline.h"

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
  NotFinite,          // (never from CheckSeries: see FirstNotFinite)
                      // resampled value `index` came out infinite or not a
                      // number: the values are beyond what double
                      // arithmetic can carry through the spline
  NotPositive,        // (never from CheckSeries: see FirstNotPositive)
                      // resampled value `index` came out 0 or below, which
                      // no interval is: the spline swings through an
                      // artefact (a double detection beside long intervals)
};

// What CheckSeries found. Fields beyond the verdict's own are 0.
struct SeriesCheck {
  SeriesVerdict verdict = SeriesVerdict::Ok;
  std::size_t index = 0;         // BadInterval, BeatsDoNotAdvance: the first
                                 // offending value; NotFinite, NotPositive:
                                 // the sample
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

// The resampled series of a series that CheckSeries passes: the cubic
// spline of spline.h through the beats (T[i], rr[i]), evaluated at the m
// instants S[j] of the even grid of sample_grid.h. Fit keeps the beat times
// and the knot slopes (2n doubles, and no more while it works); the instants
// and the samples are computed on demand, any range at a time, so that the m
// samples need never be held at once. The dialog's model copies every array
// into its fixed state; the windowless command writes the samples as they
// are evaluated.
//
// The arrays, bit for bit:
//   T[i]  the running sum rr[0] + ... + rr[i], in file order (BuildBeatTimes)
//   d[i]  the knot slopes of SplineSlopes with the ends given to Fit
//         (kLegacy: d[n-1] = -1)
//   S[j]  j * step + T[0], step = (T[n-1] - T[0]) / (m - 1), not accumulated,
//         as BuildSampleGrid computes them (with m = 1: not a number)
//   Y[j]  for j = m - 1: rr[n-1], whatever S[m-1] is (rounding can leave it
//         just short of the last knot). Otherwise the SplineInterval of
//         [T[i], T[i+1]] at S[j], for the first i with T[i+1] > S[j], so an
//         instant exactly on a knot is evaluated in the interval that starts
//         there; 0.0 where there is no such i (an instant on or after the
//         last knot).
// This is the order of the legacy resampler, which solved the whole system
// with four arrays and walked every instant in turn; the engine's tests
// hold a copy of it and compare every bit.
//
// Every const member may be called from several threads at once.
class ResampledSeries {
 public:
  // CheckSeries, then on Ok fits the spline with the given ends (the
  // legacy ones for every written result; natural ones for figures that
  // must not see the legacy end's swing); returns what CheckSeries found.
  // `rr` must outlive the use of this object. On a refusal the object is
  // left as it was. NotFinite is FirstNotFinite's to find.
  SeriesCheck Fit(std::span<const double> rr, std::int32_t u, std::int32_t f,
                  std::int64_t maxSamples, SplineEnd end = SplineEnd::kLegacy);

  // m, the number of samples; 0 before a successful Fit.
  std::size_t size() const { return samples_; }

  // T[0 .. n-1] and d[0 .. n-1]; empty before a successful Fit. Valid until
  // the next successful Fit or the end of this object.
  std::span<const double> BeatTimes() const { return {beatTimes_.get(), rr_.size()}; }
  std::span<const double> Slopes() const { return {slopes_.get(), rr_.size()}; }

  // The instant S[j]. Requires j < size().
  double Instant(std::size_t j) const;

  // Writes instants first .. first + out.size() - 1 to out. Requires
  // first + out.size() <= size().
  void Instants(std::size_t first, std::span<double> out) const;

  // Writes samples first .. first + out.size() - 1 to out. Requires
  // first + out.size() <= size().
  void Evaluate(std::size_t first, std::span<double> out) const;

  // The first sample that is not finite (an infinite or not-a-number Y[j]),
  // or size() when every one is. Decided from bounds on the polynomials
  // where they allow it (as they do for any real recording), by evaluating
  // every sample where they do not.
  std::size_t FirstNotFinite() const;

  // The first sample that is not above 0 (Y[j] <= 0, or not a number), or
  // size() when every one is. Requires every sample to be finite
  // (FirstNotFinite). Each interval's polynomial is bounded below by its
  // Bernstein coefficients, y0, y0 + p w / 3, y1 - q w / 3 and y1 (the
  // polynomial lies in their convex hull); only the samples of an interval
  // whose smallest coefficient is not clearly above 0 are evaluated.
  std::size_t FirstNotPositive() const;

 private:
  std::span<const double> rr_;
  std::unique_ptr<double[]> beatTimes_;  // rr_.size() entries
  std::unique_ptr<double[]> slopes_;     // rr_.size() entries
  double step_ = 0.0;
  std::size_t samples_ = 0;
};

// A convenience over ResampledSeries for callers that want the four arrays
// whole (the command's spectrum and picture, for now): they are exactly
// ResampledSeries' T, S, d and Y.
struct Resampling {
  std::vector<double> beatTimes;    // n entries
  std::vector<double> sampleTimes;  // m entries
  std::vector<double> slopes;       // n entries
  std::vector<double> resampled;    // m entries
};

// Fits a ResampledSeries with the given ends; on Ok, and when every sample
// is finite (else NotFinite with the first sample that is not) and above 0
// (else NotPositive, likewise), fills `out` (resized to n and m) with its
// arrays. On a refusal the contents of `out` are unspecified. Returns what
// Fit found, NotFinite or NotPositive.
SeriesCheck Resample(std::span<const double> rr, std::int32_t u, std::int32_t f,
                     std::int64_t maxSamples, Resampling& out,
                     SplineEnd end = SplineEnd::kLegacy);

}  // namespace vesk

#endif  // VESK_ENGINE_RESAMPLE_H_
