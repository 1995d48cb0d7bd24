// Burg's AR estimate and its density. See burg.h.

#include "spectrum/burg.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "maths/elementary.h"
#include "spectrum/spectrum_settings.h"

namespace vesk {

ArModel BurgAr(std::span<const double> x, int order) {
  const std::size_t n = x.size();
  const auto p = static_cast<std::size_t>(order);
  assert(order >= 1 && p < n);
  std::vector<double> f(x.begin(), x.end()), b(x.begin(), x.end());
  ArModel model;
  model.a.assign(p, 0.0);
  std::vector<double> previous(p, 0.0);
  for (std::size_t m = 1; m <= p; ++m) {
    double num = 0.0, den = 0.0;
    for (std::size_t t = m; t < n; ++t) {
      num += f[t] * b[t - 1];
      den += f[t] * f[t] + b[t - 1] * b[t - 1];
    }
    const double k = den > 0.0 ? -2.0 * num / den : 0.0;
    // Downwards, so that b[t-1] is still of order m-1 when b[t] is made.
    for (std::size_t t = n - 1; t >= m; --t) {
      const double ft = f[t], bt = b[t - 1];
      f[t] = ft + k * bt;
      b[t] = bt + k * ft;
    }
    previous = model.a;
    for (std::size_t i = 1; i < m; ++i) model.a[i - 1] = previous[i - 1] + k * previous[m - i - 1];
    model.a[m - 1] = k;
  }
  double sum = 0.0;
  for (std::size_t t = p; t < n; ++t) sum += f[t] * f[t] + b[t] * b[t];
  model.variance = sum / (2.0 * static_cast<double>(n - p));
  return model;
}

void ArDensity(const ArModel& model, double rate, std::vector<double>& frequency,
               std::vector<double>& power) {
  // The phase 2 pi f_j k dt is pi j k / (L - 1): its cosine and sine are
  // those of pi m / (L - 1) for m = j k mod 2 (L - 1), one table.
  const std::size_t points = kArPoints, turn = 2 * (points - 1);
  std::vector<double> cosine(turn), sine(turn);
  for (std::size_t m = 0; m < turn; ++m) {
    const double phase =
        std::numbers::pi * static_cast<double>(m) / static_cast<double>(points - 1);
    const maths::SinCosPair turn = maths::SinCos(phase);
    cosine[m] = turn.cos;
    sine[m] = turn.sin;
  }
  const double dt = 1.0 / rate;
  frequency.resize(points);
  power.resize(points);
  for (std::size_t j = 0; j < points; ++j) {
    double re = 1.0, im = 0.0;
    for (std::size_t k = 1; k <= model.a.size(); ++k) {
      const std::size_t m = j * k % turn;
      re += model.a[k - 1] * cosine[m];
      im -= model.a[k - 1] * sine[m];
    }
    const double side = j == 0 || j == points - 1 ? 1.0 : 2.0;
    frequency[j] = static_cast<double>(j) * rate / static_cast<double>(turn);
    power[j] = model.variance == 0.0 ? 0.0 : side * model.variance * dt / (re * re + im * im);
  }
}

}  // namespace vesk
