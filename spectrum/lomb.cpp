// The Lomb-Scargle density by nonuniform FFTs. See lomb.h.

#include "spectrum/lomb.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "maths/elementary.h"
#include "spectrum/fft.h"

namespace vesk {
namespace {

// Grid steps the Gaussian reaches on each side of a value.
constexpr int kSpread = 15;
// A denominator below this fraction of N counts as 0.
constexpr double kDegenerate = 1e-9;

// The smallest n >= target with no prime factor above 5 (a fast FFT).
std::size_t SmoothSize(std::size_t target) {
  for (std::size_t n = std::max<std::size_t>(target, 1);; ++n) {
    std::size_t r = n;
    for (const std::size_t p : {2, 3, 5}) {
      while (r % p == 0) r /= p;
    }
    if (r == 1) return n;
  }
}

}  // namespace

LombResult LombScargleDensity(std::span<const double> times, std::span<const double> values) {
  const std::size_t n = times.size();
  assert(n >= 2 && values.size() == n);
  const double count = static_cast<double>(n);
  double sum = 0.0;
  for (const double v : values) sum += v;
  const double mean = sum / count;

  LombResult out;
  const double delta = (times[n - 1] - times[0]) / static_cast<double>(n - 1);
  out.meanSpacing = delta;
  const double period = count * delta;  // N delta: f_k = k / period
  const double highest = std::min(0.5, 1.0 / (2.0 * delta));
  out.frequencyStep = 1.0 / period;
  out.highestFrequency = highest;
  // The last k with k / (N delta) <= highest. Where 1 / (2 delta) is the
  // bound, that is k = N / 2 whatever delta, counted in whole numbers: N / 2
  // over N delta may come out an ulp above 1 / (2 delta), and a comparison
  // of the two would drop it. Where 0.5 Hz is the bound, the comparison
  // decides, from floor(0.5 N delta) moved to the last k that it keeps.
  std::size_t last = n / 2;
  if (highest < 1.0 / (2.0 * delta)) {
    last = static_cast<std::size_t>(std::max(0.0, std::floor(highest * period)));
    while (static_cast<double>(last + 1) / period <= highest) ++last;
    while (last > 0 && static_cast<double>(last) / period > highest) --last;
  }
  if (last == 0) return out;

  // The grid and its Gaussian: bins up to 2 * last are needed.
  const std::size_t top = 2 * last;
  const std::size_t size = SmoothSize(6 * top + 6);
  const double m = static_cast<double>(size);
  const double h = 2.0 * std::numbers::pi / m;
  const double tau = kSpread * h / (2.0 * std::sqrt(m * (m - 2.0 * static_cast<double>(top))));
  const double exponent = h * h / (4.0 * tau);  // per squared grid step

  // A value's weights from three exponentials (Greengard and Lee's fast
  // Gaussian gridding): with d = frac - l,
  //     e^{-d^2 E} = e^{-frac^2 E} (e^{2 frac E})^l e^{-l^2 E},
  // the last factor the same for every value. The powers are products:
  // a weight l steps away carries e^{2 frac E}'s error l times and l + 2
  // roundings, within 4e-15 of its exponential for l <= 15.
  double square[kSpread + 1];  // e^{-l^2 E}
  for (int l = 0; l <= kSpread; ++l) {
    square[l] = maths::Exp(-static_cast<double>(l * l) * exponent);
  }
  double weight[2 * kSpread + 1];  // of grid steps -kSpread .. kSpread from the nearest

  std::vector<double> gridY(size, 0.0), grid1(size, 0.0);
  const double perSecond = m / period;  // grid steps per second
  const auto wrap = static_cast<std::ptrdiff_t>(size);
  for (std::size_t j = 0; j < n; ++j) {
    const double y = values[j] - mean;
    const double u = (times[j] - times[0]) * perSecond;
    const double nearest = std::floor(u + 0.5);
    const double frac = u - nearest;
    const auto centre = static_cast<std::ptrdiff_t>(nearest);
    const double base = maths::Exp(-(frac * frac) * exponent);
    const double up = maths::Exp(2.0 * frac * exponent), down = 1.0 / up;
    weight[kSpread] = base;
    double rising = base, falling = base;
    for (int l = 1; l <= kSpread; ++l) {
      rising *= up;
      falling *= down;
      weight[kSpread + l] = rising * square[l];
      weight[kSpread - l] = falling * square[l];
    }
    for (int l = -kSpread; l <= kSpread; ++l) {
      const double w = weight[l + kSpread];
      std::ptrdiff_t at = (centre + l) % wrap;
      if (at < 0) at += wrap;
      gridY[static_cast<std::size_t>(at)] += y * w;
      grid1[static_cast<std::size_t>(at)] += w;
    }
  }
  const RealFft fft(size);
  fft.Forward(gridY);
  fft.Forward(grid1);
  // sum v e^{-i k x_j} = sqrt(pi / tau) e^{k^2 tau} / M * (bin k of the grid).
  const double root = std::sqrt(std::numbers::pi / tau) / m;
  const auto unfold = [&](std::size_t k) {
    const double kk = static_cast<double>(k);
    return root * maths::Exp(kk * kk * tau);
  };

  out.frequency.resize(last);
  out.density.resize(last);
  for (std::size_t k = 1; k <= last; ++k) {
    const double cy = unfold(k), c1 = unfold(2 * k);
    const double xc = cy * RealFft::Re(gridY, k);       // sum y cos
    const double xs = -cy * RealFft::Im(gridY, k);      // sum y sin
    const double c2 = c1 * RealFft::Re(grid1, 2 * k);   // sum cos 2wt
    const double s2 = -c1 * RealFft::Im(grid1, 2 * k);  // sum sin 2wt
    const double cc = (count + c2) / 2.0, ss = (count - c2) / 2.0, cs = s2 / 2.0;
    // w tau, and the sums about tau.
    const double phase = maths::Atan2(2.0 * cs, cc - ss) / 2.0;
    const maths::SinCosPair turn = maths::SinCos(phase);
    const double c = turn.cos, s = turn.sin;
    const double c2tau = c * c, s2tau = s * s, cstau = 2.0 * c * s;
    const double cosines = c2tau * cc + cstau * cs + s2tau * ss;
    const double sines = c2tau * ss - cstau * cs + s2tau * cc;
    const double along = c * xc + s * xs, across = c * xs - s * xc;
    double p = 0.0;
    if (cosines >= kDegenerate * count) p += along * along / cosines;
    if (sines >= kDegenerate * count) p += across * across / sines;
    out.frequency[k - 1] = static_cast<double>(k) / period;
    out.density[k - 1] = 2.0 * delta * (0.5 * p);
  }
  return out;
}

}  // namespace vesk
