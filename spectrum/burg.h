// The autoregressive spectrum of an evenly sampled series by Burg's method.
//
// J. P. Burg, "Maximum entropy spectral analysis", Proceedings of the 37th
// Meeting of the Society of Exploration Geophysicists (1967); the
// recursion as in S. M. Kay and S. L. Marple, "Spectrum analysis - a modern
// perspective", Proceedings of the IEEE 69 (1981) 1380-1419. For orders
// m = 1 .. P, with the forward and backward prediction errors f and b of
// order m-1 (both x itself at order 0), over t = m .. N-1:
//     k_m = -2 sum f[t] b[t-1] / sum (f[t]^2 + b[t-1]^2)
//     f'[t] = f[t] + k_m b[t-1],   b'[t] = b[t-1] + k_m f[t]
//     a_i = a_i + k_m a_{m-i} (i < m),   a_m = k_m   (Levinson's step)
// and the variance of the driving noise is the mean of the squared errors
// of order P, sigma^2 = sum over t = P .. N-1 of (f^2 + b^2) / (2 (N - P)).
// (A sum of squares of 0, a series of zeros, gives k_m = 0.)
// The model is x[t] + a_1 x[t-1] + ... + a_P x[t-P] = e[t], so a_k = -rho_k
// for x[t] = sum rho_k x[t-k] + e[t]. Its one-sided density at f hertz is
//     P(f) = c sigma^2 dt / |1 + sum_k a_k exp(-i 2 pi f k dt)|^2,
// dt = 1 / rate, c = 2 but 1 at 0 and rate/2, on kArPoints frequencies
// j * rate / (2 (kArPoints - 1)), j = 0 .. kArPoints - 1.
// The series is taken as given: the caller detrends it first.

#ifndef VESK_SPECTRUM_BURG_H_
#define VESK_SPECTRUM_BURG_H_

#include <span>
#include <vector>

namespace vesk {

struct ArModel {
  std::vector<double> a;  // a_1 .. a_P
  double variance = 0.0;  // sigma^2, in the series' unit squared
};

// Burg's estimate of order `order` from x. Requires 1 <= order < x.size().
ArModel BurgAr(std::span<const double> x, int order);

// The density of `model` at `rate` hertz on the kArPoints frequencies,
// into frequency and power (resized). A model of variance 0, which
// predicts its series exactly (a constant series without detrending), has
// no power anywhere, also where its polynomial vanishes (0 / 0 there).
void ArDensity(const ArModel& model, double rate, std::vector<double>& frequency,
               std::vector<double>& power);

}  // namespace vesk

#endif  // VESK_SPECTRUM_BURG_H_
