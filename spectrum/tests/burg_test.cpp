// Burg's AR estimate: a known process recovered, the density's integral,
// and the degenerate series. Real recordings are compared with statsmodels'
// burg in tests/scipy_oracle.

#include "spectrum/burg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "spectrum/spectrum_settings.h"

namespace vesk {
namespace {

// x[t] = rho1 x[t-1] + rho2 x[t-2] + e[t], e of variance 1, after a run-in.
std::vector<double> Ar2(std::size_t n, double rho1, double rho2) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> x(n + 1000, 0.0);
  for (std::size_t t = 2; t < x.size(); ++t) {
    x[t] = rho1 * x[t - 1] + rho2 * x[t - 2] + noise(rng);
  }
  return {x.begin() + 1000, x.end()};
}

struct Ar2Case {
  double rho1, rho2;
};

// a_k = -rho_k; orders beyond the process's find (almost) nothing more.
TEST(BurgTest, RecoversAnAr2Process) {
  const Ar2Case cases[] = {{1.5, -0.75}, {0.3, 0.4}, {-0.9, -0.2}};
  for (const Ar2Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rho1 << ", " << c.rho2);
    const std::vector<double> x = Ar2(200000, c.rho1, c.rho2);
    const ArModel two = BurgAr(x, 2);
    ASSERT_EQ(two.a.size(), 2u);
    EXPECT_NEAR(two.a[0], -c.rho1, 0.01);
    EXPECT_NEAR(two.a[1], -c.rho2, 0.01);
    EXPECT_NEAR(two.variance, 1.0, 0.01);
    const ArModel six = BurgAr(x, 6);
    EXPECT_NEAR(six.a[0], -c.rho1, 0.01);
    EXPECT_NEAR(six.a[1], -c.rho2, 0.01);
    for (std::size_t k = 2; k < 6; ++k) EXPECT_NEAR(six.a[k], 0.0, 0.01);
  }
}

// The one-sided density integrates to the process's variance: for AR(1),
// sigma^2 / (1 - rho^2). (Its ends are halved, as they are one-sided; the
// trapezoids lose half of each end's interval to that.)
TEST(BurgTest, DensityIntegratesToTheVariance) {
  for (const double rho : {0.0, 0.5, -0.8}) {
    SCOPED_TRACE(rho);
    ArModel model{{-rho}, 3.0};
    std::vector<double> f, p;
    ArDensity(model, 4.0, f, p);
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kArPoints));
    EXPECT_EQ(f.front(), 0.0);
    EXPECT_EQ(f.back(), 2.0);
    EXPECT_EQ(f[1], 4.0 / 4096.0);
    double integral = 0.0;
    for (std::size_t j = 1; j < f.size(); ++j)
      integral += (f[j] - f[j - 1]) * (p[j] + p[j - 1]) / 2;
    integral += f[1] * (p.front() + p.back()) / 2;
    EXPECT_NEAR(integral, 3.0 / (1.0 - rho * rho), 1e-6 * 3.0 / (1.0 - rho * rho));
    // The ends are one-sided: half the density's two-sided sum there.
    const double end = 3.0 / 4.0 / ((1.0 - rho) * (1.0 - rho));
    EXPECT_NEAR(p.front(), end, 1e-12 * end);
  }
}

// A series with nothing to predict (all zeros) is no 0 / 0.
TEST(BurgTest, ZerosGiveAZeroModel) {
  const ArModel model = BurgAr(std::vector<double>(50, 0.0), 4);
  for (const double a : model.a) EXPECT_EQ(a, 0.0);
  EXPECT_EQ(model.variance, 0.0);
  std::vector<double> f, p;
  ArDensity(model, 4.0, f, p);
  for (const double v : p) EXPECT_EQ(v, 0.0);
}

// A constant series, not detrended, is predicted exactly by x[t] = x[t-1]:
// a pole on the unit circle at 0 Hz with no noise, whose density there is
// 0 / 0. A model without noise has no power anywhere (an epoch of a sparse
// recording wrote -nan).
TEST(BurgTest, AConstantSeriesHasNoPowerNotNaN) {
  const ArModel model = BurgAr(std::vector<double>(200, 800.0), 4);
  EXPECT_EQ(model.a[0], -1.0);
  EXPECT_EQ(model.variance, 0.0);
  std::vector<double> f, p;
  ArDensity(model, 4.0, f, p);
  for (const double v : p) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace vesk
