// The level counts of the fast beat classes, on every path the processor
// runs (plain C++ and the x86 vector versions): each kernel against a
// direct count of its definition, and the thresholds the counts give
// against those of sorted windows.

#include "engine/level_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/beat_decision.h"

namespace vesk::classes {
namespace {

std::string PathName(LevelPath path) {
  switch (path) {
    case LevelPath::kPortable: return "portable";
    case LevelPath::kSse2: return "SSE2";
    case LevelPath::kAvx2: return "AVX2";
    case LevelPath::kAvx512: return "AVX-512";
  }
  return "?";
}

// The definition of a value's place: the least level l (0 .. 126) with
// x <= l * w, plus 128 where x is not l * w; above level 126, 127.
unsigned PlaceOf(double x, const LevelScale& scale) {
  for (unsigned l = 0; l < kLevels; ++l) {
    if (x <= scale.Level(l)) return l | (x == scale.Level(l) ? 0u : 128u);
  }
  return kLevels;
}

// The definition of the counts: lane l the values at or below level l, the
// last lane those at or below level 126 and on none.
LevelCounts CountsOf(const double* x, std::size_t count, const LevelScale& scale) {
  LevelCounts c;
  for (std::size_t t = 0; t < count; ++t) {
    for (unsigned l = 0; l < kLevels; ++l) c.lane[l] += x[t] <= scale.Level(l) ? 1 : 0;
    c.lane[kBetweenLane] += PlaceOf(x[t], scale) >= 128 ? 1 : 0;
  }
  return c;
}

// The first level with more than k values at or below it, by looking.
unsigned FirstLevelAbove(const LevelCounts& c, unsigned k) {
  for (unsigned l = 0; l < kLevels; ++l) {
    if (c.At(l) > k) return l;
  }
  return kLevels;
}

// numpy.quantile's linear interpolation on a sorted copy, and the
// threshold of the definition.
double Quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto k = static_cast<std::size_t>(std::floor(h));
  const double t = h - std::floor(h);
  const double a = sorted[k], b = sorted[k + 1];
  return t >= 0.5 ? b - (b - a) * (1.0 - t) : a + (b - a) * t;
}

constexpr double kAlpha = 5.2;

double SortedThreshold(const double* x) {
  std::vector<double> sorted(x, x + kWindow);
  std::sort(sorted.begin(), sorted.end());
  return ThresholdOf(Quantile(sorted, 0.25), Quantile(sorted, 0.75), kAlpha);
}

// The kinds of windows the counts must get right, each a series of
// non-negative values (|dRRs| or |mRRs|) and the spacing of its levels.
struct Kind {
  const char* what;
  int exponent;  // of the levels' spacing
  bool exact;    // every window's threshold exact from its counts
  double (*draw)(std::mt19937_64& rng);
};

const Kind kKinds[] = {
    {"whole numbers at a spacing of 1: every value on a level", 0, true,
     [](std::mt19937_64& rng) {
       return std::min(std::floor(std::fabs(std::normal_distribution<>(0, 45)(rng))), 120.0);
     }},
    {"whole numbers at a spacing of 1, a quarter above the levels (rank 68 about level 126)", 0,
     false,
     [](std::mt19937_64& rng) {
       return std::floor(std::fabs(std::normal_distribution<>(0, 110)(rng)));
     }},
    {"whole numbers at a spacing of 1, a few above the levels", 0, false,
     [](std::mt19937_64& rng) {
       return std::floor(std::fabs(std::normal_distribution<>(0, 70)(rng)));
     }},
    {"whole numbers at a spacing of 2: half of them between", 1, false,
     [](std::mt19937_64& rng) {
       return std::floor(std::fabs(std::normal_distribution<>(0, 80)(rng)));
     }},
    {"unrounded values", -5, false,
     [](std::mt19937_64& rng) { return std::fabs(std::normal_distribution<>(0, 1.0)(rng)); }},
    {"three values only (ties at every quartile)", 0, true,
     [](std::mt19937_64& rng) {
       const auto u = rng() % 10;
       return u < 5 ? 0.0 : u < 8 ? 25.0 : 50.0;
     }},
    {"levels too close: most values above the last", -2, false,
     [](std::mt19937_64& rng) { return std::fabs(std::normal_distribution<>(0, 80)(rng)); }},
    {"levels too far apart: every value at level 0 or 1", 9, false,
     [](std::mt19937_64& rng) { return std::fabs(std::normal_distribution<>(0, 40)(rng)); }},
    {"differences of a millionth or two", -26, false,
     [](std::mt19937_64& rng) { return std::uniform_real_distribution<>(0.0, 2e-6)(rng); }},
};

std::vector<double> Series(const Kind& kind, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> x(n);
  for (double& v : x) v = kind.draw(rng);
  return x;
}

TEST(LevelCounts, PlacesAreThoseOfTheDefinition) {
  LevelScale scale;
  for (const int exponent : {-3, 0, 1, 5}) {
    scale.Set(exponent);
    const double w = scale.Level(1);
    // On each level, just above and below it, between, beyond the last.
    std::vector<double> x = {0.0, w, 126 * w, 126.5 * w, 127 * w, 128 * w, 1e300};
    for (unsigned l = 1; l < kLevels; ++l) {
      x.push_back(l * w);
      x.push_back(std::nextafter(l * w, 0.0));
      x.push_back(std::nextafter(l * w, 1e308));
      x.push_back((l - 0.5) * w);
    }
    for (const LevelPath path : LevelPaths()) {
      SCOPED_TRACE(PathName(path) + ", spacing 2^" + std::to_string(exponent));
      std::vector<std::uint8_t> place(x.size() + 1, 0xEE);
      PlaceAll(scale, x.data(), x.size(), place.data(), path);
      for (std::size_t t = 0; t < x.size(); ++t) {
        const unsigned want = PlaceOf(x[t], scale);
        if (want == kLevels) {
          EXPECT_EQ(place[t] & 127, kLevels) << x[t];  // above them all, either way
        } else {
          EXPECT_EQ(place[t], want) << x[t];
        }
        EXPECT_EQ(place[t], scale.Place(x[t])) << x[t];
      }
      EXPECT_EQ(place[x.size()], 0xEE);  // nothing written beyond
    }
  }
}

// Every window of each kind's series, counted from scratch and slid on
// one value at a time, on every path: the counts of the definition, and
// what the counts tell (the levels of the quartiles, their spread, the
// levels above a count).
TEST(LevelCounts, SlidCountsAreThoseOfEachWindow) {
  for (const Kind& kind : kKinds) {
    const std::vector<double> x = Series(kind, 400, 17);
    LevelScale scale;
    scale.Set(kind.exponent);
    for (const LevelPath path : LevelPaths()) {
      SCOPED_TRACE(std::string(kind.what) + ", " + PathName(path));
      std::vector<std::uint8_t> place(x.size());
      PlaceAll(scale, x.data(), x.size(), place.data(), path);
      const std::size_t windows = x.size() - kWindow + 1;
      LevelCounts slid = CountPlaces(place.data(), kWindow, path);
      std::vector<unsigned> spreads(windows);
      for (std::size_t s = 0; s < windows; ++s) {
        const LevelCounts want = CountsOf(&x[s], kWindow, scale);
        if (s > 0) {
          ASSERT_EQ(Slide(slid, place.data() + s - 1, 1, path), SpreadOf(want, 0, path))
              << "window " << s;
        }
        ASSERT_EQ(slid.lane, want.lane) << "window " << s;
        ASSERT_EQ(CountPlaces(&place[s], kWindow, path).lane, want.lane) << "window " << s;

        const QuartileLevels l = Locate(want, path);
        const unsigned a = FirstLevelAbove(want, 22), b = FirstLevelAbove(want, 23);
        const unsigned q = FirstLevelAbove(want, 67), r = FirstLevelAbove(want, 68);
        ASSERT_EQ(l.a, a) << "window " << s;
        ASSERT_EQ(l.b, b) << "window " << s;
        ASSERT_EQ(l.q, q) << "window " << s;
        ASSERT_EQ(l.r, r) << "window " << s;
        for (const unsigned k : {0u, 22u, 67u, 90u, 91u}) {
          ASSERT_EQ(FirstAbove(want, k, path), FirstLevelAbove(want, k)) << "count " << k;
        }
        const bool exact = want.Between() == 0 && r < kLevels;
        const unsigned spreadWanted = (q + r - a - b) | (exact ? kExact : 0);
        ASSERT_EQ(SpreadOf(want, 0, path), spreadWanted) << "window " << s;
        spreads[s] = q + r - a - b;
      }
      // Many steps at once end where one at a time do.
      LevelCounts far = CountPlaces(place.data(), kWindow, path);
      Slide(far, place.data(), windows - 1, path);
      EXPECT_EQ(far.lane, slid.lane);
      // With a slack, the spread of the ranks moved inward: the definition's
      // sum, and no more than the spread of any window that many away.
      for (const unsigned slack : {1u, 2u, 4u}) {
        for (std::size_t s = 0; s < windows; ++s) {
          const LevelCounts c = CountsOf(&x[s], kWindow, scale);
          const unsigned k1 = 22 + slack, k3 = 67 - slack;
          const unsigned want = FirstLevelAbove(c, k3) + FirstLevelAbove(c, k3 + 1) -
                                FirstLevelAbove(c, k1) - FirstLevelAbove(c, k1 + 1);
          ASSERT_EQ(SpreadOf(c, slack, path), want) << "window " << s << ", slack " << slack;
          for (std::size_t t = s >= slack ? s - slack : 0; t <= std::min(windows - 1, s + slack);
               ++t) {
            ASSERT_LE(want, spreads[t]) << "window " << s << " against " << t;
          }
        }
      }
    }
  }
}

// The slide that tests as it goes, on every path and for every number of
// steps (whole groups of four and the last one short): each step's counts
// those of its window, and the steps it notes those whose value exceeds the
// least threshold of the coarse spread of their group's second window
// (SpreadOf with the slack), which every step beyond its own window's
// threshold does.
TEST(LevelCounts, SlidesTestingNoteTheStepsTheCoarseSpreadsLeaveOpen) {
  for (const Kind& kind : kKinds) {
    const std::vector<double> x = Series(kind, 200, 41);
    LevelScale scale;
    scale.Set(kind.exponent);
    const SpreadThresholds least(scale, kAlpha);
    std::vector<std::uint8_t> place(x.size());
    PlaceAll(scale, x.data(), x.size(), place.data());
    // Values about each window's threshold, some just above and below.
    std::mt19937_64 rng(43);
    std::vector<double> d(x.size());
    for (std::size_t t = 0; t + kWindow < x.size(); ++t) {
      const double th = SortedThreshold(&x[t + 1]);
      d[t] = th * std::uniform_real_distribution<>(0.7, 1.3)(rng);
      if (t % 7 == 0) d[t] = std::nextafter(th, t % 2 ? 0.0 : 1e300);
    }
    // And some exactly at their group's coarse threshold.
    for (std::size_t t = 3; t + kWindow + 2 < x.size(); t += 5) {
      const std::size_t sample = t / kCoarse * kCoarse + 1;
      d[t] = least(SpreadOf(CountsOf(&x[sample + 1], kWindow, scale), kCoarseSlack));
    }
    for (const LevelPath path : LevelPaths()) {
      for (std::size_t steps = 0; steps + kWindow < x.size(); steps += steps < 12 ? 1 : 23) {
        SCOPED_TRACE(std::string(kind.what) + ", " + PathName(path) + ", " + std::to_string(steps) +
                     " steps");
        LevelCounts c = CountPlaces(place.data(), kWindow, path);
        std::vector<LevelCounts> each(steps + 1);
        std::vector<std::uint32_t> maybe(steps + 3, 0xEEEEEEEE);
        maybe.resize(
            SlideTesting(c, place.data(), steps, each.data(), d.data(), least, maybe.data(), path));
        std::vector<std::uint32_t> want;
        for (std::size_t t = 0; t < steps; ++t) {
          ASSERT_EQ(each[t].lane, CountsOf(&x[t + 1], kWindow, scale).lane) << "step " << t;
          const std::size_t g = t / kCoarse * kCoarse;
          const std::size_t sample = std::min(g + 1, steps - 1);
          const double coarse = least(SpreadOf(CountsOf(&x[sample + 1], kWindow, scale),
                                               kCoarseSlack, LevelPath::kPortable));
          if (d[t] > coarse) want.push_back(static_cast<std::uint32_t>(t));
          if (d[t] > SortedThreshold(&x[t + 1])) {
            ASSERT_GT(d[t], coarse) << "step " << t;  // every candidate noted
          }
        }
        ASSERT_EQ(maybe, want);
        if (steps > 0) {
          ASSERT_EQ(c.lane, each[steps - 1].lane);
        }
      }
    }
  }
}

// The thresholds the counts allow hold each window's threshold (and are
// it, where they say they are exact), as does the spread's; the exact
// thresholds from values and from places are its double, bit for bit.
TEST(LevelCounts, ThresholdsBoundAndFindTheSortedWindowsThreshold) {
  for (const Kind& kind : kKinds) {
    const std::vector<double> x = Series(kind, 300, 29);
    const double largest = *std::max_element(x.begin(), x.end());
    LevelScale scale;
    scale.Set(kind.exponent);
    const SpreadThresholds spreadThreshold(scale, kAlpha);
    for (const LevelPath path : LevelPaths()) {
      SCOPED_TRACE(std::string(kind.what) + ", " + PathName(path));
      std::vector<std::uint8_t> place(x.size());
      PlaceAll(scale, x.data(), x.size(), place.data(), path);
      std::size_t exact = 0;
      for (std::size_t s = 0; s + kWindow <= x.size(); ++s) {
        const double want = SortedThreshold(&x[s]);
        const LevelCounts c = CountPlaces(&place[s], kWindow, path);
        const ThresholdRange b = ThresholdBounds(c, scale, largest, kAlpha, path);
        ASSERT_LE(b.lo, want) << "window " << s;
        ASSERT_GE(b.hi, want) << "window " << s;
        const std::uint16_t spread = SpreadOf(c, 0, path);
        if (spread & kExact) {
          ++exact;
          ASSERT_EQ(spreadThreshold(spread), want) << "window " << s;
          ASSERT_EQ(b.lo, b.hi) << "window " << s;
        } else {
          ASSERT_LE(spreadThreshold(spread), want) << "window " << s;
        }
        // The window alone, so that a read beyond it is one beyond the
        // allocation (which the sanitised build stops at).
        const std::vector<double> window(x.begin() + static_cast<std::ptrdiff_t>(s),
                                         x.begin() + static_cast<std::ptrdiff_t>(s + kWindow));
        const std::vector<std::uint8_t> places(
            place.begin() + static_cast<std::ptrdiff_t>(s),
            place.begin() + static_cast<std::ptrdiff_t>(s + kWindow));
        ASSERT_EQ(ExactThreshold(window.data(), c, scale, kAlpha, path), want) << "window " << s;
        ASSERT_EQ(ExactThresholdFromPlaces(places.data(), window.data(), c, kAlpha, path), want)
            << "window " << s;
      }
      // Whole numbers on levels are counted exactly: every window of the
      // kinds that say so, some of the others.
      if (kind.exact) {
        EXPECT_EQ(exact, x.size() - kWindow + 1);
      }
    }
  }
}

// The differences the windows count and the deviations from the medians,
// on every path: those of the plain definitions, at every count (the
// vector loops' tails included).
TEST(LevelCounts, DifferencesAndDeviationsAreThoseOfTheDefinition) {
  std::mt19937_64 rng(31);
  std::vector<double> x(70), med(70);
  for (double& v : x) v = std::floor(std::normal_distribution<>(800, 45)(rng));
  for (double& v : med) v = std::floor(std::normal_distribution<>(800, 10)(rng));
  med[3] = x[3], med[4] = -0.0, x[4] = 0.0;  // differences of 0 and -0
  for (const LevelPath path : LevelPaths()) {
    for (std::size_t count = 0; count < x.size(); ++count) {
      SCOPED_TRACE(PathName(path) + ", " + std::to_string(count) + " values");
      std::vector<double> d(count + 1, 99.0), m(count + 1, 99.0);
      if (count + 1 < x.size()) {
        AbsDifferences(x.data(), count, d.data(), path);
        for (std::size_t t = 0; t < count; ++t) ASSERT_EQ(d[t], std::fabs(x[t + 1] - x[t])) << t;
        EXPECT_EQ(d[count], 99.0);  // nothing written beyond
      }
      AbsDeviations(x.data(), med.data(), count, m.data(), path);
      for (std::size_t t = 0; t < count; ++t) {
        const double e = x[t] - med[t];
        ASSERT_EQ(m[t], std::fabs(e < 0.0 ? 2.0 * e : e)) << t;
        ASSERT_FALSE(std::signbit(m[t])) << t;
      }
      EXPECT_EQ(m[count], 99.0);
    }
  }
}

// The scales follow the value of rank 68, the higher of Q3's two.
TEST(LevelCounts, ScalesPutTheThirdQuartileAmongTheUpperLevels) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    const std::vector<double> x = Series(kind, kWindow, 5);
    std::array<double, kWindow> values;
    std::copy(x.begin(), x.end(), values.begin());
    LevelScale scale = ScaleFor(values, 1.0);
    std::vector<std::uint8_t> place(kWindow);
    PlaceAll(scale, x.data(), kWindow, place.data());
    const unsigned q = FirstAbove(CountPlaces(place.data(), kWindow), kRank3 + 1);
    if (q > 0) {  // a Q3 of 0 leaves every spacing alike
      EXPECT_GT(q, kLevels / 2);
      EXPECT_LT(q, kLevels);
    }
    ScaleTally tally;
    tally.Add(CountPlaces(place.data(), kWindow));
    EXPECT_EQ(tally.Change(scale), 0);
  }
  // Tallies of windows whose Q3 lies at given levels (every value at or
  // below level q from there on, one of them between levels), or where
  // given, only 68 values at level q and the rest above the levels (rank 67
  // at level q, rank 68 above), or every value on a level.
  enum Shape { kOneBetween, kSplit, kOnLevels };
  const auto change = [](std::vector<unsigned> q3Levels, Shape shape = kOneBetween) {
    ScaleTally tally;
    for (const unsigned q : q3Levels) {
      LevelCounts c;
      for (unsigned l = q; l < kLevels; ++l) c.lane[l] = shape == kSplit ? kRank3 + 1 : kWindow;
      c.lane[kBetweenLane] = shape == kOneBetween ? 1 : 0;
      tally.Add(c);
    }
    LevelScale scale;
    scale.Set(0);
    return tally.Change(scale);
  };
  EXPECT_EQ(change({120, 120, 100, 100, 100, 100, 100, 100}, kSplit), 1);
  EXPECT_EQ(change({63, 63, 63, 63, 63, 63, 63, 63}, kOnLevels), 0);  // on the levels already
  EXPECT_EQ(change({127, 127, 100, 100, 100, 100, 100, 100}), 1);     // a quarter above the levels
  EXPECT_EQ(change({127, 100, 100, 100, 100, 100, 100, 100}), 0);     // an eighth: not more
  EXPECT_EQ(change({63, 63, 63, 63, 63, 63, 63, 63}), -1);            // every Q3 low
  EXPECT_EQ(change({63, 63, 63, 64, 63, 63, 63, 63}), 0);
  EXPECT_EQ(change({0, 0, 0, 0, 0, 0, 0, 0}), 0);  // every Q3 0: any spacing
  EXPECT_EQ(change({0, 0, 0, 0, 0, 0, 0, 5}), -1);
}

TEST(LevelCounts, SurveysAgreeOnEveryPath) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> rr;
    bool finite;
    double least, greatest, leastMagnitude;
  };
  const Case cases[] = {
      {"empty", {}, false, inf, -inf, inf},
      {"one value", {800.0}, true, 800.0, 800.0, 800.0},
      {"odd length, the extremes last",
       {3.0, 2.0, 5.0, 4.0, -7.0, 11.0, 6.0},
       true,
       -7.0,
       11.0,
       2.0},
      {"zeros are no magnitude", {0.0, -0.0, 4.0, 0.0}, true, -0.0, 4.0, 4.0},
      {"only zeros", {0.0, 0.0}, true, 0.0, 0.0, inf},
      {"a NaN first", {nan, 1.0, 2.0}, false, 1.0, 2.0, 1.0},
      {"a NaN third, in a vector's upper half",
       {1.0, 2.0, nan, 3.0, 4.0, 5.0},
       false,
       1.0,
       5.0,
       1.0},
      {"a NaN fourth", {1.0, 2.0, 3.0, nan, 4.0, 5.0, 6.0, 7.0}, false, 1.0, 7.0, 1.0},
      {"a NaN last, alone", {1.0, 2.0, 3.0, 4.0, nan}, false, 1.0, 4.0, 1.0},
      {"infinite", {1.0, inf, 2.0, 3.0}, false, 1.0, inf, 1.0},
      {"minus infinite", {1.0, 2.0, -inf, 3.0}, false, -inf, 3.0, 1.0},
  };
  for (const Case& c : cases) {
    for (const LevelPath path : LevelPaths()) {
      SCOPED_TRACE(std::string(c.what) + ", " + PathName(path));
      const SeriesSurvey s = SurveySeries(c.rr, path);
      EXPECT_EQ(s.finite, c.finite);
      EXPECT_EQ(s.least, c.least);
      EXPECT_EQ(s.greatest, c.greatest);
      EXPECT_EQ(s.leastMagnitude, c.leastMagnitude);
    }
  }
}

}  // namespace
}  // namespace vesk::classes
