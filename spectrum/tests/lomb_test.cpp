// Lomb-Scargle: the fast sums against the direct ones of the definition,
// the frequencies, and a sine's power. Real recordings are compared with
// scipy.signal.lombscargle in tests/scipy_oracle.

#include "spectrum/lomb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vesk {
namespace {

struct Beats {
  std::vector<double> t, x;
};

// n beats about `spacing` s apart with jitter, intervals around 800 with a
// sine of `amplitude` at `hz` and noise.
Beats Jittered(std::size_t n, double spacing, double hz, double amplitude, double noise) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> jitter(-0.15, 0.15);
  std::normal_distribution<double> white(0.0, 1.0);
  Beats b;
  double t = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    t += spacing * (1.0 + jitter(rng));
    b.t.push_back(t);
    b.x.push_back(800.0 + amplitude * std::sin(2.0 * std::numbers::pi * hz * t) +
                  noise * white(rng));
  }
  return b;
}

// P(w) by its definition, one frequency at a time.
double DirectDensity(const Beats& b, double f, double delta) {
  double mean = 0.0;
  for (const double v : b.x) mean += v;
  mean /= static_cast<double>(b.x.size());
  const double w = 2.0 * std::numbers::pi * f;
  double s2 = 0.0, c2 = 0.0;
  for (const double t : b.t) {
    s2 += std::sin(2.0 * w * t);
    c2 += std::cos(2.0 * w * t);
  }
  const double tau = std::atan2(s2, c2) / (2.0 * w);
  double yc = 0.0, ys = 0.0, cc = 0.0, ss = 0.0;
  for (std::size_t i = 0; i < b.t.size(); ++i) {
    const double c = std::cos(w * (b.t[i] - tau)), s = std::sin(w * (b.t[i] - tau));
    yc += (b.x[i] - mean) * c;
    ys += (b.x[i] - mean) * s;
    cc += c * c;
    ss += s * s;
  }
  return 2.0 * delta * 0.5 * (yc * yc / cc + ys * ys / ss);
}

TEST(LombTest, FastSumsEqualTheDirectOnes) {
  for (const std::size_t n : {40u, 300u, 1001u}) {
    SCOPED_TRACE(n);
    const Beats b = Jittered(n, 0.8, 0.11, 30.0, 20.0);
    const LombResult r = LombScargleDensity(b.t, b.x);
    ASSERT_FALSE(r.frequency.empty());
    double peak = 0.0;
    for (const double d : r.density) peak = std::max(peak, d);
    for (std::size_t k = 0; k < r.frequency.size(); ++k) {
      const double want = DirectDensity(b, r.frequency[k], r.meanSpacing);
      ASSERT_NEAR(r.density[k], want, 1e-10 * std::max(want, 1e-6 * peak)) << k;
    }
  }
}

struct GridCase {
  double spacing;
  double highest;  // min(0.5, 1 / (2 delta))
};

// f_k = k / (N delta) for k = 1 .. while f_k <= highest.
TEST(LombTest, FrequenciesAreMultiplesOfOneOverTheSpan) {
  const GridCase cases[] = {{0.8, 0.5}, {1.25, 0.4}, {0.5, 0.5}};
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.spacing);
    Beats b;
    for (int i = 0; i < 200; ++i) {
      b.t.push_back(c.spacing * i);
      b.x.push_back(800.0 + (i * 37) % 11);
    }
    const LombResult r = LombScargleDensity(b.t, b.x);
    const double period = 200.0 * r.meanSpacing;
    EXPECT_DOUBLE_EQ(r.meanSpacing, c.spacing);
    ASSERT_FALSE(r.frequency.empty());
    for (std::size_t k = 0; k < r.frequency.size(); ++k) {
      EXPECT_EQ(r.frequency[k], static_cast<double>(k + 1) / period);
    }
    EXPECT_LE(r.frequency.back(), c.highest);
    EXPECT_GT(static_cast<double>(r.frequency.size() + 1) / period, c.highest);
  }
}

// Beats slower than one a second end at 1 / (2 delta), which is k = N / 2
// exactly: kept where floor(N delta / (2 delta)) rounds one low (14 beats
// 1.3 s apart) and where N / 2 over N delta comes out an ulp above
// 1 / (2 delta) (10, 22 and 38 beats); an odd N ends at (N - 1) / 2.
TEST(LombTest, SlowBeatsKeepTheirNyquistFrequency) {
  const struct {
    int beats;
    double spacing;
  } cases[] = {{14, 1.3}, {10, 1.3}, {22, 1.01}, {38, 1.05}, {11, 1.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beats << " beats " << c.spacing << " s apart");
    Beats b;
    for (int i = 0; i < c.beats; ++i) {
      b.t.push_back(c.spacing * i);
      b.x.push_back(800.0 + (i * 37) % 11);
    }
    const LombResult r = LombScargleDensity(b.t, b.x);
    ASSERT_EQ(r.frequency.size(), static_cast<std::size_t>(c.beats / 2));
    EXPECT_EQ(r.density.size(), r.frequency.size());
    EXPECT_EQ(r.frequency.back(), static_cast<double>(c.beats / 2) / (c.beats * r.meanSpacing));
  }
}

// A sine of amplitude A carries A^2 / 2: its band holds it, at its peak.
TEST(LombTest, SineShowsWithItsPower) {
  const Beats b = Jittered(2000, 0.8, 0.1, 30.0, 0.0);
  const LombResult r = LombScargleDensity(b.t, b.x);
  double power = 0.0, best = 0.0, at = 0.0;
  for (std::size_t k = 1; k < r.frequency.size(); ++k) {
    if (r.frequency[k] >= 0.04 && r.frequency[k] < 0.15) {
      power += (r.frequency[k] - r.frequency[k - 1]) * (r.density[k] + r.density[k - 1]) / 2;
    }
    if (r.density[k] > best) {
      best = r.density[k];
      at = r.frequency[k];
    }
  }
  EXPECT_NEAR(power, 450.0, 450.0 * 0.05);
  EXPECT_NEAR(at, 0.1, 1.0 / (2000 * 0.8));
}

// Equal values have no variation: 0 everywhere, never 0 / 0.
TEST(LombTest, ConstantValuesGiveZero) {
  Beats b = Jittered(100, 0.8, 0.1, 0.0, 0.0);
  std::fill(b.x.begin(), b.x.end(), 800.0);
  for (const double d : LombScargleDensity(b.t, b.x).density) EXPECT_EQ(d, 0.0);
}

// Evenly spaced beats more than 1 s apart reach their Nyquist frequency,
// where every sin w(t - tau) is 0: that term is 0 / 0 and counts as 0, and
// the density is the periodogram's there (not doubled), delta |X|^2 / N.
TEST(LombTest, EvenBeatsAtTheirNyquistFrequency) {
  for (const int n : {64, 800, 1000}) {
    SCOPED_TRACE(n);
    Beats flat, alternating;
    for (int i = 0; i < n; ++i) {
      flat.t.push_back(1.25 * (i + 1));
      flat.x.push_back(1250.0);
      alternating.t.push_back(1.25 * (i + 1));
      alternating.x.push_back(i % 2 == 0 ? 1240.0 : 1260.0);
    }
    const LombResult zero = LombScargleDensity(flat.t, flat.x);
    for (const double d : zero.density) ASSERT_EQ(d, 0.0);
    const LombResult r = LombScargleDensity(alternating.t, alternating.x);
    ASSERT_EQ(r.frequency.back(), 0.4);
    const double want = 1.25 * (10.0 * n) * (10.0 * n) / n;
    EXPECT_NEAR(r.density.back(), want, 1e-9 * want);
  }
}

}  // namespace
}  // namespace vesk
