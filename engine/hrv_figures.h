// The heart-rate-variability figures of a series of R-R intervals in
// milliseconds: the time domain, the Poincare plot, sample entropy and
// detrended fluctuation analysis. The band powers are the spectrum's
// (spectrum/welch.h).
//
// x_1 .. x_N are the intervals in ms, d_i = x_{i+1} - x_i the N - 1
// successive differences, sd(.) the standard deviation with N - 1 in the
// denominator (ddof 1). Each figure, and what it needs (else it is empty):
//   mean_rr      mean of x                                         N >= 1
//   sdnn         sd(x)                                             N >= 2
//   rmssd        sqrt(sum d^2 / (N - 1))                           N >= 2
//   sdsd         sd(d)                                             N >= 3
//   nn50, nn20   #{|d| > 50 ms}, #{|d| > 20 ms}                    N >= 2
//   pnn50, pnn20 100 nn50 / (N - 1), 100 nn20 / (N - 1)            N >= 2
//   median_rr    the middle value, or the mean of the two middle   N >= 1
//   iqr_rr       Q3 - Q1, each the linear interpolation between
//                order statistics at (N - 1) q (numpy's default)   N >= 1
//   cvnn         sdnn / mean_rr                                    N >= 2
//   heart rate   h_i = 60000 / x_i: its mean, sd (N >= 2), minimum
//                and maximum                                       N >= 1, every x_i > 0
//   hti          N / the largest count of a histogram of x with
//                bins of 1000/128 ms from 0 (bin floor(x / 7.8125))  N >= 1
//   tinn         M - N of the least-squares triangle on that
//                histogram (engine/tinn.h)                         N >= 1
//   sd1          sqrt(var(d) / 2), var with ddof 1                 N >= 3
//   sd2          sd((x_i + x_{i+1}) / sqrt 2) over the N - 1 pairs N >= 3
//   sd2_sd1      sd2 / sd1                                         sd1 > 0
//   sampen       sample entropy, m = 2, r = 0.2 sdnn, Chebyshev
//                distance <= r (engine/sample_entropy.h)           A > 0 and B > 0
//   dfa_alpha1   DFA exponent over n = 4 .. 16 (engine/dfa.h)      N >= 64
//   dfa_alpha2   DFA exponent over n = 16 .. 64                    N >= 256
// Of a recording cut into segments (SegmentSpread):
//   sdann        sd of the segments' means                         2 segments
//   sdnni        the mean of the segments' sdnn                    1 segment
// each over the segments that have the figure (a mean: N >= 1, an sdnn:
// N >= 2), each segment's figures as those of its intervals alone.
// Sources: the time domain and the Poincare figures as the standards
// paper of the Task Force of the ESC and NASPE defines them ("Heart rate
// variability: standards of measurement, physiological interpretation and
// clinical use", Circulation 93 (1996) 1043-1065), SD1 and SD2 as M.
// Brennan, M. Palaniswami, P. Kamen, "Do existing measures of Poincare
// plot geometry reflect nonlinear features of heart rate variability?",
// IEEE Transactions on Biomedical Engineering 48 (2001) 1342-1347; sample
// entropy and DFA as their headers say.
//
// Where the peers compute a figure otherwise, the README's table says how,
// with the file and the function of each peer's code it was read from.
//
// Sums are taken in order; a variance is that of the deviations from the
// mean, less the square of their sum over N (what the rounding of the
// mean leaves: a constant series has 0). Nothing here reads or writes
// anything.

#ifndef VESK_ENGINE_HRV_FIGURES_H_
#define VESK_ENGINE_HRV_FIGURES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vesk {

inline constexpr double kHistogramBinMs = 1000.0 / 128.0;  // 7.8125, exactly
inline constexpr double kSampleEntropyTolerance = 0.2;     // r = 0.2 sdnn

struct TimeDomainFigures {
  std::size_t intervals = 0;                        // N
  std::optional<double> meanRr, sdnn, rmssd, sdsd;  // ms
  std::optional<std::size_t> nn50, nn20;
  std::optional<double> pnn50, pnn20;                // %
  std::optional<double> medianRr, iqrRr;             // ms
  std::optional<double> cvnn;                        // a ratio
  std::optional<double> meanHr, sdHr, minHr, maxHr;  // beats a minute
  std::optional<double> hti;
  std::optional<double> tinn;  // ms
};

struct NonlinearFigures {
  std::optional<double> sd1, sd2;  // ms
  std::optional<double> sd2Sd1;
  std::optional<double> sampenTolerance;  // r, ms
  std::optional<double> sampen;
  std::optional<double> dfaAlpha1, dfaAlpha2;
};

struct HrvFigures {
  TimeDomainFigures time;
  NonlinearFigures nonlinear;
};

enum class HrvParts {
  All,
  // The time domain and SD1, SD2 and their ratio, without sample entropy
  // and DFA (what the picture draws, in a fraction of the time).
  TimeAndPoincare,
};

struct PoincareFigures {
  std::optional<double> sd1, sd2, sd2Sd1;
};

// The figures of `ms`, intervals in milliseconds (finite): all of them, and
// the time domain and the Poincare figures alone.
HrvFigures ComputeHrv(std::span<const double> ms, HrvParts parts = HrvParts::All);
TimeDomainFigures TimeDomain(std::span<const double> ms);
PoincareFigures Poincare(std::span<const double> ms);

// The segments of a long recording for SDANN and SDNNi: 5 minutes, as the
// standards paper has them.
inline constexpr double kSdannSegmentSeconds = 300.0;

struct SegmentFigures {
  std::optional<double> sdann, sdnni;  // ms
};

// SDANN and SDNNi of the segments of `ms`: segment s holds ms[bounds[s]]
// .. ms[bounds[s + 1] - 1], so `bounds` (ascending, at most ms.size())
// holds one more entry than there are segments. Which segments (the
// complete ones) is the caller's.
SegmentFigures SegmentSpread(std::span<const double> ms, std::span<const std::size_t> bounds);

// Intervals in a unit of `unitsPerSecond` a second (1, 100 or 1000) in
// milliseconds: each x * (1000 / unitsPerSecond), one rounding (1000 / u
// is exact).
std::vector<double> IntervalsInMs(std::span<const double> intervals, std::int32_t unitsPerSecond);

}  // namespace vesk

#endif  // VESK_ENGINE_HRV_FIGURES_H_
