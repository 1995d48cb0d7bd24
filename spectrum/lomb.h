// The Lomb-Scargle periodogram of the beats themselves, as a density.
//
// N. R. Lomb, "Least-squares frequency analysis of unequally spaced data",
// Astrophysics and Space Science 39 (1976) 447-462; J. D. Scargle, "Studies
// in astronomical time series analysis. II. Statistical aspects of spectral
// analysis of unevenly spaced data", The Astrophysical Journal 263 (1982)
// 835-853. For the N values x_i at the times t_i, with y = x - mean(x):
//     P(w) = 1/2 [ (sum y cos w(t - tau))^2 / sum cos^2 w(t - tau)
//                + (sum y sin w(t - tau))^2 / sum sin^2 w(t - tau) ],
//     tan 2 w tau = sum sin 2wt / sum cos 2wt,
// the arithmetic of scipy.signal.lombscargle(t, y, w). (A term whose
// denominator comes out 0 or below is taken as 0: the times are then in
// phase at 2w, as evenly spaced ones are at their Nyquist frequency, the
// term is 0 / 0, and 0 gives the periodogram's value there.)
// The density is D(f) = 2 delta P(2 pi f), delta = (t_N - t_1) / (N - 1)
// the mean spacing, at f_k = k / (N delta), k = 1, 2, ... up to
// min(0.5 Hz, 1 / (2 delta)); on evenly spaced times it is the one-sided
// periodogram's density at the same frequencies, so that its band powers
// compare with Welch's.
//
// The four sums are taken for every f_k at once by two nonuniform FFTs with
// Gaussian gridding (L. Greengard and J.-Y. Lee, "Accelerating the
// nonuniform fast Fourier transform", SIAM Review 46 (2004) 443-454), the
// way W. H. Press and G. B. Rybicki, "Fast algorithm for spectral analysis
// of unevenly sampled data", The Astrophysical Journal 338 (1989) 277-280,
// take them by extirpolation: sum y e^{-i w_k t} for k <= K and
// sum e^{-i w_m t} for m <= 2K give them all (cos^2 = (1 + cos 2a) / 2,
// cos sin = sin 2a / 2). With x_j = 2 pi (t_j - t_1) / (N delta) the
// phases are k x_j; each value is spread onto a grid of M >= 6 * 2K
// points with the periodic Gaussian exp(-(x - x_j)^2 / (4 tau)) over 31
// points (its 31 weights from three exponentials and products, the
// paper's fast Gaussian gridding), the grid is transformed, and bin k divided by the Gaussian's
// transform sqrt(tau / pi) exp(-k^2 tau). tau balances the Gaussian cut at
// 15 grid steps against the aliasing of the grid: both leave
// exp(-15 pi sqrt(1 - 2 * 2K / M)) < 1e-16 of sum |y|, and the division
// enlarges rounding by at most e^1.6. O(N + K log K) instead of the direct
// sums' O(N K), which for a day (1e5 beats, 4e4 frequencies) would take a
// minute. The shift to t - t_1 leaves P unchanged (tau absorbs it).

#ifndef VESK_SPECTRUM_LOMB_H_
#define VESK_SPECTRUM_LOMB_H_

#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

struct LombResult {
  double meanSpacing = 0.0;       // delta, seconds
  double frequencyStep = 0.0;     // 1 / (N delta), hertz
  double highestFrequency = 0.0;  // min(0.5, 1 / (2 delta)), hertz
  std::vector<double> frequency;  // f_k, hertz
  std::vector<double> density;    // D(f_k), unit^2 / Hz
};

// The Lomb-Scargle density of `values` at `times` (seconds, strictly
// increasing, as many as values, at least 2).
LombResult LombScargleDensity(std::span<const double> times, std::span<const double> values);

}  // namespace vesk

#endif  // VESK_SPECTRUM_LOMB_H_
