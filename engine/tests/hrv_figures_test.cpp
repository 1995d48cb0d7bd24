// The HRV figures: closed forms, the edge cases where a figure is empty,
// the exact sample-entropy count against every pair, and DFA on a profile
// whose fluctuation is known. The figures of real recordings are checked
// against numpy in tests/scipy_oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/dfa.h"
#include "engine/hrv_figures.h"
#include "engine/sample_entropy.h"
#include "engine/value_order.h"

namespace vesk {
namespace {

TEST(HrvFigures, FourIntervalsInClosedForm) {
  const std::vector<double> x = {800, 810, 790, 805};
  const HrvFigures f = ComputeHrv(x);
  const TimeDomainFigures& t = f.time;
  EXPECT_EQ(t.intervals, 4u);
  // d = 10, -20, 15.
  EXPECT_NEAR(*t.rmssd, 15.545631755148024, 1e-12);
  EXPECT_DOUBLE_EQ(*t.rmssd, std::sqrt(725.0 / 3.0));
  EXPECT_DOUBLE_EQ(*t.meanRr, 801.25);
  EXPECT_DOUBLE_EQ(*t.sdnn, std::sqrt(218.75 / 3.0));
  // d - mean d = 25/3, -65/3, 40/3.
  EXPECT_DOUBLE_EQ(*t.sdsd, std::sqrt(6450.0 / 9.0 / 2.0));
  EXPECT_EQ(*t.nn50, 0u);
  EXPECT_EQ(*t.nn20, 0u);  // |d| = 20 is not more than 20
  EXPECT_DOUBLE_EQ(*t.pnn20, 0.0);
  EXPECT_DOUBLE_EQ(*t.medianRr, 802.5);
  EXPECT_DOUBLE_EQ(*t.iqrRr, 806.25 - 797.5);
  EXPECT_DOUBLE_EQ(*t.cvnn, *t.sdnn / 801.25);
  EXPECT_DOUBLE_EQ(*t.minHr, 60000.0 / 810.0);
  EXPECT_DOUBLE_EQ(*t.maxHr, 60000.0 / 790.0);
  EXPECT_NEAR(*t.meanHr, (75.0 + 60000.0 / 810 + 60000.0 / 790 + 60000.0 / 805) / 4, 1e-12);
  // Bins of 7.8125 ms: 790 in 101, 800 in 102, 805 and 810 in 103.
  EXPECT_DOUBLE_EQ(*t.hti, 2.0);
  // X at 103's centre, Y = 2: the feet at the edges 100 and 104 (the left
  // sum 2/7 at its least, nothing above 103), so four bins.
  EXPECT_DOUBLE_EQ(*t.tinn, 4 * 7.8125);

  const NonlinearFigures& n = f.nonlinear;
  EXPECT_DOUBLE_EQ(*n.sd1, std::sqrt(*t.sdsd * *t.sdsd / 2.0));
  // (x_i + x_{i+1}) / sqrt 2 = (1610, 1600, 1595) / sqrt 2.
  EXPECT_NEAR(*n.sd2,
              std::sqrt((8.0 + 1.0 / 3.0) * (8.0 + 1.0 / 3.0) + (5.0 / 3.0) * (5.0 / 3.0) +
                        (20.0 / 3.0) * (20.0 / 3.0)) /
                  2.0,
              1e-12);
  EXPECT_DOUBLE_EQ(*n.sd2Sd1, *n.sd2 / *n.sd1);
  EXPECT_DOUBLE_EQ(*n.sampenTolerance, 0.2 * *t.sdnn);
  EXPECT_FALSE(n.sampen);  // two templates, 10 ms apart: B = 0
  EXPECT_FALSE(n.dfaAlpha1);
  EXPECT_FALSE(n.dfaAlpha2);
}

// NN50 and NN20 count the differences of more than 50 and 20 ms, strictly:
// a difference of exactly 50 is not one, 50.5 and -51 are.
TEST(HrvFigures, Nn50CountsDifferencesOfMoreThanFiftyStrictly) {
  // d = 50, 50.5, -51, 49.999, 20.
  const std::vector<double> x = {800, 850, 900.5, 849.5, 899.499, 919.499};
  const TimeDomainFigures t = ComputeHrv(x).time;
  EXPECT_EQ(*t.nn50, 2u);
  EXPECT_DOUBLE_EQ(*t.pnn50, 100.0 * 2.0 / 5.0);
  EXPECT_EQ(*t.nn20, 4u);  // all but the 20
}

// The triangular index's bins are 1000 / 128 = 7.8125 ms wide from 0, and a
// value's bin is floor(x / 7.8125): neither the width rounded to 8 ms (all
// four values in [784, 792): HTI 1) nor the index rounded to the nearest
// (bins 100, 101, 101, 101: HTI 4/3).
TEST(HrvFigures, HtiBinsAreNotRounded) {
  // x / 7.8125 = 100.42, 100.86, 101.12, 101.31: bins 100, 100, 101, 101.
  const std::vector<double> x = {784.5, 788.0, 790.0, 791.5};
  EXPECT_DOUBLE_EQ(*ComputeHrv(x).time.hti, 2.0);
  // A value on an edge, 101 * 7.8125 = 789.0625, starts its bin.
  EXPECT_DOUBLE_EQ(*ComputeHrv(std::vector<double>{789.0625, 796.8, 781.25}).time.hti, 1.5);
}

// Which figures a series has, and the values that are fixed by the case.
struct EdgeCase {
  const char* name;
  std::vector<double> x;
  std::function<void(const HrvFigures&)> check;
};

std::vector<double> Repeated(double value, std::size_t n) { return std::vector<double>(n, value); }

// A wandering series of n intervals (random steps around 800 ms).
std::vector<double> Wandering(std::size_t n, unsigned seed = 7) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0.0, 15.0);
  std::vector<double> x(n);
  double level = 800.0;
  for (double& v : x) {
    level += step(rng) - (level - 800.0) * 0.1;
    v = std::round(level);
  }
  return x;
}

TEST(HrvFigures, EmptyWhereTheDefinitionCannotGiveAFigure) {
  const std::vector<EdgeCase> cases = {
      {"no intervals",
       {},
       [](const HrvFigures& f) {
         EXPECT_EQ(f.time.intervals, 0u);
         EXPECT_FALSE(f.time.meanRr);
         EXPECT_FALSE(f.time.medianRr);
         EXPECT_FALSE(f.time.hti);
         EXPECT_FALSE(f.time.tinn);
         EXPECT_FALSE(f.time.meanHr);
         EXPECT_FALSE(f.nonlinear.sd1);
         EXPECT_FALSE(f.nonlinear.sampen);
       }},
      {"one interval",
       {800},
       [](const HrvFigures& f) {
         EXPECT_EQ(*f.time.meanRr, 800);
         EXPECT_EQ(*f.time.medianRr, 800);
         EXPECT_EQ(*f.time.iqrRr, 0);
         EXPECT_EQ(*f.time.hti, 1);
         EXPECT_EQ(*f.time.tinn, 7.8125);  // its own bin's edges
         EXPECT_EQ(*f.time.meanHr, 75);
         EXPECT_EQ(*f.time.minHr, 75);
         EXPECT_FALSE(f.time.sdnn);
         EXPECT_FALSE(f.time.rmssd);
         EXPECT_FALSE(f.time.nn50);
         EXPECT_FALSE(f.time.pnn50);
         EXPECT_FALSE(f.time.cvnn);
         EXPECT_FALSE(f.time.sdHr);
         EXPECT_FALSE(f.nonlinear.sampenTolerance);
       }},
      {"two intervals",
       {800, 900},
       [](const HrvFigures& f) {
         EXPECT_EQ(*f.time.rmssd, 100);
         EXPECT_EQ(*f.time.nn50, 1u);
         EXPECT_EQ(*f.time.pnn50, 100);
         EXPECT_TRUE(f.time.sdHr);
         EXPECT_FALSE(f.time.sdsd);  // one difference
         EXPECT_FALSE(f.nonlinear.sd1);
         EXPECT_FALSE(f.nonlinear.sd2);
         EXPECT_FALSE(f.nonlinear.sampen);
       }},
      {"three intervals",
       {800, 900, 850},
       [](const HrvFigures& f) {
         EXPECT_TRUE(f.time.sdsd);
         EXPECT_TRUE(f.nonlinear.sd1);
         EXPECT_TRUE(f.nonlinear.sd2);
       }},
      {"all intervals equal", Repeated(800, 300),
       [](const HrvFigures& f) {
         EXPECT_EQ(*f.time.sdnn, 0);
         EXPECT_EQ(*f.time.rmssd, 0);
         EXPECT_EQ(*f.time.sdsd, 0);
         EXPECT_EQ(*f.time.pnn50, 0);
         EXPECT_EQ(*f.time.iqrRr, 0);
         EXPECT_EQ(*f.time.hti, 1);
         EXPECT_EQ(*f.time.sdHr, 0);
         EXPECT_EQ(*f.nonlinear.sd1, 0);
         EXPECT_EQ(*f.nonlinear.sd2, 0);
         EXPECT_FALSE(f.nonlinear.sd2Sd1);  // 0 / 0
         // r = 0 and every template equals every other: A = B, -ln 1.
         EXPECT_EQ(*f.nonlinear.sampen, 0);
         EXPECT_FALSE(std::signbit(*f.nonlinear.sampen));
         // A flat profile has no fluctuation: log 0.
         EXPECT_FALSE(f.nonlinear.dfaAlpha1);
         EXPECT_FALSE(f.nonlinear.dfaAlpha2);
       }},
      {"a non-positive interval has no heart rate",
       {0, 800, 810},
       [](const HrvFigures& f) {
         EXPECT_TRUE(f.time.sdnn);
         EXPECT_FALSE(f.time.meanHr);
         EXPECT_FALSE(f.time.minHr);
         EXPECT_FALSE(f.time.maxHr);
       }},
      {"63 intervals: no alpha1", Wandering(63),
       [](const HrvFigures& f) {
         EXPECT_TRUE(f.nonlinear.sampen);
         EXPECT_FALSE(f.nonlinear.dfaAlpha1);
       }},
      {"64 intervals: alpha1, no alpha2", Wandering(64),
       [](const HrvFigures& f) {
         EXPECT_TRUE(f.nonlinear.dfaAlpha1);
         EXPECT_FALSE(f.nonlinear.dfaAlpha2);
       }},
      {"255 intervals: no alpha2", Wandering(255),
       [](const HrvFigures& f) { EXPECT_FALSE(f.nonlinear.dfaAlpha2); }},
      {"256 intervals: both", Wandering(256),
       [](const HrvFigures& f) {
         EXPECT_TRUE(f.nonlinear.dfaAlpha1);
         EXPECT_TRUE(f.nonlinear.dfaAlpha2);
       }},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(ComputeHrv(c.x));
  }
}

TEST(HrvFigures, PictureFiguresWithoutEntropyAndDfa) {
  const std::vector<double> x = Wandering(400);
  const HrvFigures all = ComputeHrv(x);
  const HrvFigures picture = ComputeHrv(x, HrvParts::TimeAndPoincare);
  EXPECT_EQ(*picture.nonlinear.sd1, *all.nonlinear.sd1);
  EXPECT_EQ(*picture.nonlinear.sd2, *all.nonlinear.sd2);
  EXPECT_EQ(*picture.time.meanRr, *all.time.meanRr);
  EXPECT_FALSE(picture.nonlinear.sampen);
  EXPECT_FALSE(picture.nonlinear.dfaAlpha1);
}

// SDANN and SDNNi: each segment's mean and SDNN are those ComputeHrv gives
// its intervals alone, bit for bit; a segment without a mean or an SDNN
// is left out of that figure only.
TEST(HrvFigures, SegmentSpreadOverTheSegmentsThatHaveTheFigure) {
  const std::vector<double> x = Wandering(400);
  const std::vector<std::size_t> bounds = {0, 120, 121, 121, 300};
  const SegmentFigures f = SegmentSpread(x, bounds);
  std::vector<double> means, sdnns;
  for (std::size_t s = 0; s + 1 < bounds.size(); ++s) {
    const TimeDomainFigures t =
        TimeDomain(std::span(x).subspan(bounds[s], bounds[s + 1] - bounds[s]));
    if (t.meanRr) means.push_back(*t.meanRr);
    if (t.sdnn) sdnns.push_back(*t.sdnn);
  }
  ASSERT_EQ(means.size(), 3u);  // the empty segment has none
  ASSERT_EQ(sdnns.size(), 2u);  // nor the one of a single interval
  EXPECT_EQ(*f.sdann, *TimeDomain(means).sdnn);
  EXPECT_EQ(*f.sdnni, (sdnns[0] + sdnns[1]) / 2);

  struct Case {
    const char* name;
    std::vector<std::size_t> bounds;
    bool sdann, sdnni;
  };
  const Case cases[] = {
      {"no segment", {0}, false, false},
      {"one segment", {0, 300}, false, true},
      {"two segments, one of a single interval", {0, 1, 300}, true, true},
      {"two single intervals", {0, 1, 2}, true, false},
      {"one segment and an empty one", {0, 300, 300}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SegmentFigures g = SegmentSpread(x, c.bounds);
    EXPECT_EQ(g.sdann.has_value(), c.sdann);
    EXPECT_EQ(g.sdnni.has_value(), c.sdnni);
  }
}

TEST(HrvFigures, IntervalsInMillisecondsWhateverTheUnit) {
  const std::vector<double> s = {0.8, 0.805}, cs = {80, 80.5}, ms = {800, 805};
  EXPECT_EQ(IntervalsInMs(s, 1), (std::vector<double>{0.8 * 1000, 0.805 * 1000}));
  EXPECT_EQ(IntervalsInMs(cs, 100), (std::vector<double>{800, 805}));
  EXPECT_EQ(IntervalsInMs(ms, 1000), ms);
}

// ---- Sample entropy: the fast count against every pair ----------------

struct CountCase {
  const char* name;
  std::vector<double> x;
  std::vector<double> tolerances;
};

std::vector<double> Gaussian(std::size_t n, double sd, unsigned seed, double quantum = 0.0) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, sd);
  std::vector<double> x(n);
  for (double& v : x) {
    v = 800.0 + noise(rng);
    if (quantum > 0.0) v = std::round(v / quantum) * quantum;
  }
  return x;
}

TEST(SampleEntropy, ExactCountsEqualEveryPair) {
  std::vector<double> twoLevels(700);
  for (std::size_t i = 0; i < twoLevels.size(); ++i) twoLevels[i] = (i * 7919 % 13) < 6 ? 0 : 100;
  std::vector<double> spread = Gaussian(900, 400, 5);  // many cells of r
  for (double& v : spread) v -= 800;                   // negative values too
  const std::vector<CountCase> cases = {
      {"continuous values", Gaussian(1500, 40, 1), {0.0, 1.0, 8.0, 25.0}},
      // Whole milliseconds: many ties, and differences of exactly r, which
      // match (<= r).
      {"whole milliseconds", Gaussian(2000, 30, 2, 1.0), {0.0, 3.0, 6.0, 7.5}},
      {"a wandering series", Wandering(3000, 3), {2.0, 10.0, 30.0}},
      {"two levels, far apart", twoLevels, {0.0, 50.0, 100.0, 99.999}},
      {"values over many cells", spread, {1.0, 20.0}},
      {"all equal", Repeated(800, 400), {0.0, 5.0}},
      {"a tolerance above the spread", Gaussian(500, 10, 4), {1000.0}},
      // Beats at 360 Hz: intervals in steps of 1000/360 ms.
      {"steps of a 360 Hz clock", Gaussian(2500, 60, 6, 1000.0 / 360.0), {0.0, 2.7, 12.0, 50.0}},
  };
  const std::pair<MatchCount, const char*> ways[] = {
      {MatchCount::kChosen, "chosen"}, {MatchCount::kGrid, "grid"}, {MatchCount::kCells, "cells"}};
  for (const CountCase& c : cases) {
    const std::vector<std::uint32_t> order = AscendingOrder(c.x);
    for (const double r : c.tolerances) {
      const TemplateMatches pairs = CountTemplateMatchesByPairs(c.x, r);
      for (const auto& [how, way] : ways) {
        SCOPED_TRACE(std::string(c.name) + ", r = " + std::to_string(r) + ", " + way);
        const TemplateMatches fast = CountTemplateMatches(c.x, r, order, how);
        EXPECT_EQ(fast.b, pairs.b);
        EXPECT_EQ(fast.a, pairs.a);
      }
    }
  }
}

TEST(SampleEntropy, GridCountsAboveSixteenBitsAValue) {
  // Every template matches every other: a grid cell reaches 69997, past
  // what two bytes hold.
  const std::vector<double> x = Repeated(800, 70000);
  const std::uint64_t templates = x.size() - 2, pairs = templates * (templates - 1) / 2;
  const TemplateMatches m = CountTemplateMatches(x, 0.0, AscendingOrder(x), MatchCount::kGrid);
  EXPECT_EQ(m.b, pairs);
  EXPECT_EQ(m.a, pairs);
}

TEST(SampleEntropy, CountsAndEntropyOfASmallSeries) {
  // Templates of 2: (0,0) (0,5) (5,0) (0,0); of 3 the last two differ in
  // the third value by 4.
  const std::vector<double> x = {0, 0, 5, 0, 0, 9};
  const TemplateMatches m = CountTemplateMatchesByPairs(x, 1.0);
  EXPECT_EQ(m.b, 1u);
  EXPECT_EQ(m.a, 0u);
  EXPECT_FALSE(SampleEntropy(x, 1.0));  // A = 0
  EXPECT_EQ(CountTemplateMatchesByPairs(x, 4.0).a, 1u);
  EXPECT_DOUBLE_EQ(*SampleEntropy(x, 4.0),
                   -std::log(1.0 / static_cast<double>(CountTemplateMatchesByPairs(x, 4.0).b)));
  EXPECT_EQ(CountTemplateMatches({}, 1.0).b, 0u);
  EXPECT_EQ(CountTemplateMatches(x, -1.0).b, 0u);
  EXPECT_EQ(CountTemplateMatches(x, std::nan("")).b, 0u);
}

TEST(ValueOrder, AscendingAndStableOverTheRadixThreshold) {
  for (const std::size_t n : {std::size_t{10}, std::size_t{5000}}) {
    SCOPED_TRACE(n);
    std::vector<double> x = Gaussian(n, 200, 9, 5.0);
    for (std::size_t i = 0; i < n; i += 17) x[i] = -x[i];
    x[1] = 0.0;
    x[2] = -0.0;
    x[3] = 1e300;
    x[4] = -1e-300;
    std::vector<std::uint32_t> expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(expected.begin(), expected.end(), [&x](std::uint32_t a, std::uint32_t b) {
      return x[a] < x[b] || (x[a] == x[b] && std::signbit(x[a]) && !std::signbit(x[b]));
    });
    EXPECT_EQ(AscendingOrder(x), expected);
  }
}

// ---- DFA ----------------------------------------------------------------

// A line fitted to k^2 over n consecutive k leaves squared residuals that
// sum to n (n^2 - 1)(n^2 - 4) / 180, wherever the box starts.
double QuadraticFluctuation(double n) { return std::sqrt((n * n - 1) * (n * n - 4) / 180.0); }

TEST(Dfa, FluctuationOfAQuadraticProfile) {
  std::vector<double> profile(1000);
  for (std::size_t k = 0; k < profile.size(); ++k) profile[k] = static_cast<double>(k * k);
  for (const std::size_t n : {4, 5, 16, 17, 64}) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(*DfaFluctuation(profile, n) / QuadraticFluctuation(static_cast<double>(n)), 1.0,
                1e-12);
  }
  EXPECT_FALSE(DfaFluctuation(std::span(profile).first(3), 4));
  std::vector<double> line(100);
  for (std::size_t k = 0; k < line.size(); ++k) line[k] = 3.0 * static_cast<double>(k) - 7.0;
  EXPECT_EQ(*DfaFluctuation(line, 8), 0.0);
}

// x_k = 2k - 1 has the profile k^2 - N k: a quadratic, so both exponents
// are the slopes of ln QuadraticFluctuation(n) against ln n.
TEST(Dfa, ExponentsOverEveryBoxSize) {
  const std::size_t size = 300;
  std::vector<double> x(size);
  for (std::size_t k = 0; k < size; ++k) x[k] = 2.0 * static_cast<double>(k + 1) - 1.0;
  const auto slope = [](std::size_t first, std::size_t last) {
    double su = 0, sv = 0, suu = 0, suv = 0;
    const auto count = static_cast<double>(last - first + 1);
    for (std::size_t n = first; n <= last; ++n) {
      const double u = std::log(static_cast<double>(n));
      const double v = std::log(QuadraticFluctuation(static_cast<double>(n)));
      su += u;
      sv += v;
      suu += u * u;
      suv += u * v;
    }
    return (suv - su * sv / count) / (suu - su * su / count);
  };
  const DfaFigures f = Dfa(x);
  EXPECT_NEAR(*f.alpha1, slope(4, 16), 1e-9);
  EXPECT_NEAR(*f.alpha2, slope(16, 64), 1e-9);
  // A profile of 17 sizes differs from one of 16: every n counts.
  EXPECT_GT(std::fabs(slope(4, 16) - slope(4, 15)), 1e-3);
}

}  // namespace
}  // namespace vesk
