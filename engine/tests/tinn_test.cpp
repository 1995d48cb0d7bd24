// TINN's triangle: against every pair of feet by the definition's own sum,
// exactly, on seeded histograms; a triangle met exactly; the rules for
// ties; and a far outlier, which must cost no time. The figure of real
// recordings is checked against numpy in tests/scipy_oracle.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/hrv_figures.h"
#include "engine/tinn.h"

namespace vesk {
namespace {

__extension__ typedef __int128 Int128;

// The sum of (count - q(centre))^2 over every bin from the edge 0 to the
// highest, for feet n w and m w, as a fraction over (2 (p - n) + 1)^2
// (2 (m - p) - 1)^2, with q in integers: no rounding anywhere.
struct Fraction {
  Int128 num, den;
};

Fraction Sum(const std::vector<std::uint64_t>& counts, std::int64_t p, std::int64_t n,
             std::int64_t m) {
  const Int128 y = counts[static_cast<std::size_t>(p)];
  const Int128 left = 2 * (p - n) + 1, right = 2 * (m - p) - 1;
  const Int128 den = left * left * right * right;
  Int128 num = 0;
  for (std::int64_t b = 0; b < static_cast<std::int64_t>(counts.size()); ++b) {
    const Int128 c = counts[static_cast<std::size_t>(b)];
    // q = Y (2 b + 1 - 2 n) / left below X, Y (2 m - 2 b - 1) / right
    // above; scaled by left * right, so c - q = (c left right - e) / (left right).
    Int128 e = 0;
    if (b < p && b >= n) e = y * (2 * b + 1 - 2 * n) * right;
    if (b == p) e = y * left * right;
    if (b > p && b < m) e = y * (2 * m - 2 * b - 1) * left;
    const Int128 diff = c * left * right - e;
    num += diff * diff;
  }
  return {num, den};
}

bool Less(const Fraction& a, const Fraction& b) { return a.num * b.den < b.num * a.den; }
bool Equal(const Fraction& a, const Fraction& b) { return a.num * b.den == b.num * a.den; }

// Every pair of feet, the narrowest of the least sums. M has no upper
// limit; the pairs end where every wider triangle has a sum above the one
// that leaves the bins above X out (T, their squares): d bins under it of
// which at least d - K are empty (K the bins above X that hold a value)
// add at least Y^2 (d - K)^3 / (2 d + 1)^2.
TinnTriangle BruteForce(std::vector<std::uint64_t> counts) {
  std::int64_t p = 0;
  for (std::int64_t b = 0; b < static_cast<std::int64_t>(counts.size()); ++b) {
    if (counts[static_cast<std::size_t>(b)] > counts[static_cast<std::size_t>(p)]) p = b;
  }
  const Int128 y = counts[static_cast<std::size_t>(p)];
  Int128 t = 0, k = 0;
  for (std::size_t b = static_cast<std::size_t>(p) + 1; b < counts.size(); ++b) {
    t += Int128{counts[b]} * counts[b];
    k += counts[b] > 0 ? 1 : 0;
  }
  Int128 d = k + 1;
  while (y * y * (d - k) * (d - k) * (d - k) <= t * (2 * d + 1) * (2 * d + 1)) ++d;
  const auto top = p + 1 + static_cast<std::int64_t>(d);
  counts.resize(static_cast<std::size_t>(top) + 1, 0);
  std::int64_t bestN = p, bestM = p + 1;
  Fraction best = Sum(counts, p, p, p + 1);
  for (std::int64_t n = p; n >= 0; --n) {
    for (std::int64_t m = p + 1; m <= top; ++m) {
      const Fraction s = Sum(counts, p, n, m);
      if (Less(s, best) || (Equal(s, best) && m - n < bestM - bestN)) {
        best = s;
        bestN = n;
        bestM = m;
      }
    }
  }
  return {static_cast<double>(bestN), static_cast<double>(bestM)};
}

std::vector<HistogramBin> BinsOf(const std::vector<std::uint64_t>& counts) {
  std::vector<HistogramBin> bins;
  for (std::size_t b = 0; b < counts.size(); ++b) {
    if (counts[b] > 0) bins.push_back({static_cast<std::int64_t>(b), counts[b]});
  }
  return bins;
}

TEST(Tinn, EveryPairOfFeetOnSeededHistograms) {
  std::mt19937_64 random(20260101);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    // Up to 40 bins, some empty, counts up to a peak somewhere, the last
    // bin holding a value.
    const std::size_t size = 1 + random() % 40;
    std::vector<std::uint64_t> counts(size);
    const std::uint64_t peak = 1 + random() % 60;
    for (std::uint64_t& c : counts) c = random() % 3 == 0 ? 0 : random() % (peak + 1);
    counts[random() % size] = peak;
    counts.back() = std::max<std::uint64_t>(counts.back(), 1);
    const std::optional<TinnTriangle> fit = FitTinnTriangle(BinsOf(counts), 1.0);
    ASSERT_TRUE(fit);
    const TinnTriangle want = BruteForce(counts);
    EXPECT_EQ(fit->n, want.n);
    EXPECT_EQ(fit->m, want.m);
  }
}

TEST(Tinn, ATriangleMetExactly) {
  // Y = 45 at bin 10; four bins below at 35, 25, 15, 5 (feet at the edge
  // 6) and two above at 27, 9 (feet at the edge 13): every bin on q.
  std::vector<std::uint64_t> counts(14, 0);
  const std::uint64_t shape[] = {5, 15, 25, 35, 45, 27, 9};
  for (std::size_t k = 0; k < 7; ++k) counts[6 + k] = shape[k];
  const std::optional<TinnTriangle> fit = FitTinnTriangle(BinsOf(counts), 1000.0 / 128.0);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->n, 6 * 7.8125);
  EXPECT_EQ(fit->m, 13 * 7.8125);
}

TEST(Tinn, TiesAndTheSmallestHistograms) {
  struct Case {
    const char* name;
    std::vector<HistogramBin> bins;
    double n, m;
  };
  const Case cases[] = {
      // One bin: its own edges.
      {"one bin", {{100, 7}}, 100, 101},
      // Two bins as tall: X is the lower one's centre, and the other is met
      // best by a triangle that reaches a bin beyond the histogram (q = 1.2
      // and 0.4 there: a sum of 0.8, against 16/9 with M at the highest
      // bin's upper edge and 4 with the bin left out).
      {"two as tall", {{100, 2}, {101, 2}}, 100, 103},
      // A bin alone far below: leaving it out (1) beats every triangle
      // that reaches it, so N stays at X's edge.
      {"a lone bin far below", {{20, 1}, {100, 9}}, 100, 101},
      // Values below 0 have bins below 0, and N may reach the lowest
      // one's lower edge (q = 2 there: 1 against 9 left out).
      {"below 0", {{-2, 3}, {-1, 6}}, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TinnTriangle> fit = FitTinnTriangle(c.bins, 1.0);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->n, c.n);
    EXPECT_EQ(fit->m, c.m);
  }
  EXPECT_FALSE(FitTinnTriangle({}, 1.0));
}

// One interval of a day among a recording's: its bin lies 10^7 bins above
// the others. The triangle does not reach it, and finding that takes a few
// steps, not one for each bin between.
TEST(Tinn, AFarOutlierIsLeftOutAtOnce) {
  std::vector<double> x;
  for (int i = 0; i < 2000; ++i) x.push_back(700 + (i * 37) % 200);
  const std::optional<double> without = ComputeHrv(x).time.tinn;
  x.push_back(86'400'000.0);
  const std::optional<double> with = ComputeHrv(x).time.tinn;
  ASSERT_TRUE(without && with);
  EXPECT_EQ(*with, *without);
}

}  // namespace
}  // namespace vesk
