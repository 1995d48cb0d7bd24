// The correction: the three steps of auto in their order with the indices
// kept, the threshold method's levels, the spline, and the refusals.

#include "engine/beat_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vesk {
namespace {

using A = CorrectionAction;

std::vector<BeatFlag> Classes(std::size_t n, const std::string& marks) {
  // One letter per interval: . normal, e ectopic, l long, s short, m missed, x extra.
  std::vector<BeatFlag> flags(n);
  for (std::size_t i = 0; i < marks.size() && i < n; ++i) {
    flags[i].ectopic = marks[i] == 'e';
    flags[i].longInterval = marks[i] == 'l';
    flags[i].shortInterval = marks[i] == 's';
    flags[i].missed = marks[i] == 'm';
    flags[i].extra = marks[i] == 'x';
  }
  return flags;
}

CorrectionSettings Auto() {
  CorrectionSettings s;
  s.method = CorrectionMethod::Auto;
  s.maxChangedShare = 1.0;
  return s;
}

TEST(AutoCorrection, MergesThenSplitsThenInterpolatesKeepingTheIndices) {
  struct Case {
    const char* what;
    std::vector<double> rr;
    std::string marks;
    std::vector<double> out;
    std::vector<A> actions;
    std::vector<std::size_t> firstOutput;
  };
  // Kept intervals of 800 and 900 at beat times that lie on a line make
  // the natural spline that line, so interpolated values are known.
  const Case cases[] = {
      {"an extra detection",
       {800, 800, 300, 500, 800},
       "..x..",
       {800, 800, 800, 800},
       {A::Kept, A::Kept, A::Merged, A::Merged, A::Kept},
       {0, 1, 2, 2, 3}},
      {"a missed beat",
       {800, 1600, 800, 800},
       ".m..",
       {800, 800, 800, 800, 800},
       {A::Kept, A::Split, A::Kept, A::Kept},
       {0, 1, 3, 4}},
      {"an ectopic pair, on a steady line",
       {800, 800, 600, 1000, 800, 800},
       "..se..",
       {800, 800, 800, 800, 800, 800},
       {A::Kept, A::Kept, A::Interpolated, A::Interpolated, A::Kept, A::Kept},
       {0, 1, 2, 3, 4, 5}},
      {"all three, indices carried through the merge and the split",
       {800, 300, 500, 1600, 800, 1200, 800},
       ".x.m.l.",
       {800, 800, 800, 800, 800, 800, 800},
       {A::Kept, A::Merged, A::Merged, A::Split, A::Kept, A::Interpolated, A::Kept},
       {0, 1, 1, 2, 4, 5, 6}},
      {"two extra in a row: the second is taken up by the first",
       {800, 400, 400, 800},
       ".xx.",
       {800, 800, 800},
       {A::Kept, A::Merged, A::Merged, A::Kept},
       {0, 1, 1, 2}},
      {"at the ends the nearest kept interval stands in",
       {1200, 800, 900, 300},
       "l..s",
       {800, 800, 900, 900},
       {A::Interpolated, A::Kept, A::Kept, A::Interpolated},
       {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Correction r = CorrectIntervals(c.rr, Classes(c.rr.size(), c.marks), 1000, Auto());
    ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
    ASSERT_EQ(r.intervals.size(), c.out.size());
    for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(r.intervals[i], c.out[i], 1e-9);
    EXPECT_EQ(r.actions, c.actions);
    EXPECT_EQ(r.firstOutput, c.firstOutput);
    for (std::size_t k = 0; k < r.source.size(); ++k) {
      EXPECT_EQ(r.firstOutput[r.source[k]] <= k, true);
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < c.rr.size(); ++i) {
      changed += c.actions[i] == A::Kept ? 0 : 1;
      if (c.actions[i] == A::Merged) {
        EXPECT_TRUE(std::isnan(r.values[i]));
      } else {
        EXPECT_EQ(r.values[i], r.intervals[r.firstOutput[i]]);
      }
    }
    EXPECT_EQ(r.changed, changed);
  }
}

TEST(ThresholdCorrection, ScalesTheLevelsWithTheHeartRate) {
  struct Case {
    const char* what;
    double ms;
    bool scaled;
    std::vector<double> rr;
    std::int32_t u;
    double limit;
  };
  const Case cases[] = {
      {"medium at 60 a minute", 250, true, {1000, 1000, 1000}, 1000, 250},
      {"medium at 120 a minute", 250, true, {500, 500, 500}, 1000, 125},
      {"in seconds", 250, true, {0.5, 0.5, 0.5}, 1, 0.125},
      {"a number is not scaled", 120, false, {500, 500}, 1000, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CorrectionSettings s;
    s.method = CorrectionMethod::Threshold;
    s.thresholdMs = c.ms;
    s.scaledWithRate = c.scaled;
    EXPECT_DOUBLE_EQ(CorrectionThreshold(c.rr, c.u, s), c.limit);
  }
}

TEST(ThresholdCorrection, ReplacesWhatLiesBeyondTheThresholdFromItsMedian) {
  // Medians of 11 are 800 everywhere; the mean is 816.7 ms, so medium's
  // 250 ms become 204.2 ms.
  std::vector<double> rr(30, 800.0);
  rr[10] = 1100.0;  // 300 ms beyond its median
  rr[20] = 1000.0;  // 200 ms
  CorrectionSettings s;
  s.method = CorrectionMethod::Threshold;
  const Correction r = CorrectIntervals(rr, {}, 1000, s);
  ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
  EXPECT_EQ(r.actions[10], A::Interpolated);
  EXPECT_EQ(r.actions[20], A::Kept);
  EXPECT_EQ(r.changed, 1u);
}

TEST(Correction, RefusesWhatWouldInventTheRecording) {
  // More than a fifth changed.
  const std::vector<double> rr = {800, 1600, 800, 1600, 800, 1600, 800, 800, 800, 800};
  CorrectionSettings s;
  s.method = CorrectionMethod::Auto;
  EXPECT_EQ(CorrectIntervals(rr, Classes(10, ".m.m.m...."), 1000, s).verdict,
            CorrectionVerdict::TooManyChanged);
  EXPECT_EQ(CorrectIntervals(rr, Classes(10, ".m.m......"), 1000, s).verdict,
            CorrectionVerdict::Ok);  // a fifth exactly is not more than a fifth
  // Fewer than two left.
  EXPECT_EQ(CorrectIntervals(std::vector<double>{300, 500}, Classes(2, "x."), 1000, Auto()).verdict,
            CorrectionVerdict::TooFewIntervals);
  // Nothing kept to interpolate from.
  EXPECT_EQ(CorrectIntervals(std::vector<double>{800, 900}, Classes(2, "ls"), 1000, Auto()).verdict,
            CorrectionVerdict::TooFewIntervals);
  // A spline that swings below zero between wildly different neighbours
  // (scipy's natural CubicSpline gives -8892.5 there).
  const std::vector<double> swing = {3000, 10, 1000, 100, 1000, 3000};
  const Correction r = CorrectIntervals(swing, Classes(6, "..s..."), 1000, Auto());
  EXPECT_EQ(r.verdict, CorrectionVerdict::NotPositive);
  EXPECT_EQ(r.index, 2u);
}

TEST(Correction, KeepsEverythingWithoutAMethod) {
  const std::vector<double> rr = {800, 1600, 800};
  const Correction r = CorrectIntervals(rr, Classes(3, ".m."), 1000, CorrectionSettings{});
  ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
  EXPECT_EQ(r.intervals, rr);
  EXPECT_EQ(r.changed, 0u);
}

}  // namespace
}  // namespace vesk
