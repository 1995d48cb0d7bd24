// The correction: the three steps of auto in their order with the indices
// kept, the support of the interpolation and its line, the merges of extra
// detections, the passes, the threshold method's levels, and the
// refusals.

#include "engine/beat_correction.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Intervals around 360 ms (a fast heart, little variability), with `count`
// repeated values of 454 ms from interval 150 on, as a chest strap holds a
// value it lost: the classes find the first; each correction shows the
// next beside it.
std::vector<double> WithRepeatedValues(int count) {
  std::vector<double> rr;
  for (int i = 0; i < 300; ++i) rr.push_back(std::round(360.0 + 2.0 * std::sin(i * 0.9)));
  for (int i = 150; i < 150 + count; ++i) rr[static_cast<std::size_t>(i)] = 454.0;
  return rr;
}

// Intervals around 800 ms with a breath's rhythm and a slow one, in ms.
std::vector<double> Breathing(std::size_t n) {
  std::vector<double> rr;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i);
    rr.push_back(std::round(800.0 + 40.0 * std::sin(k * 0.9) + 15.0 * std::sin(k * 0.13)));
  }
  return rr;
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
  // Kept intervals of 800 and 900 on either side make the line between
  // them, so interpolated values are known.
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

// The support of an interpolation is the intervals that no rule flags and
// no class marks; an interval out of range is corrected whether classed or
// not, and the line between the supports cannot overshoot them (the spline
// this replaced put 4634.66 ms between neighbours of 391 to 404 ms, and
// swung below 0 between 10 and 100 ms).
TEST(AutoCorrection, InterpolatesOnlyThroughWhatNoRuleFlagsAndNoClassMarks) {
  const std::vector<double> rr = {800, 810, 4634, 500, 820, 800};
  std::vector<BeatFlag> flags = Classes(rr.size(), "...s..");
  flags[2].outOfRange = flags[2].suddenChange = true;  // not classed
  flags[3].suddenChange = true;
  flags[4].suddenChange = true;  // 820 after 500: flagged, kept, no support
  const Correction r = CorrectIntervals(rr, flags, 1000, Auto());
  ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
  EXPECT_EQ(r.actions, (std::vector<A>{A::Kept, A::Kept, A::Interpolated, A::Interpolated,
                                       A::Kept, A::Kept}));
  // The line from 810 at t = 1610 to 800 at t = 8364 (interval 5: 820 is
  // no support), at the beat times as read.
  const double slope = (800.0 - 810.0) / (8364.0 - 1610.0);
  EXPECT_EQ(r.intervals[2], slope * (6244.0 - 1610.0) + 810.0);
  EXPECT_EQ(r.intervals[3], slope * (6744.0 - 1610.0) + 810.0);
  EXPECT_EQ(r.intervals[4], 820.0);

  const std::vector<double> swing = {2400, 260, 1000, 300, 1000, 2400};
  const Correction s = CorrectIntervals(swing, Classes(6, "..s..."), 1000, Auto());
  ASSERT_EQ(s.verdict, CorrectionVerdict::Ok);
  EXPECT_GE(s.intervals[2], 260.0);
  EXPECT_LE(s.intervals[2], 300.0);
}

// Extra detections that add up to one interval are merged into it, as one
// group, whatever the classes say of them: a burst of 1 ms detections
// (the classes found one, and correcting it alone let the series fall to
// -16667 ms), and a detection in every tenth interval at 0.4 of it (the
// classes called the halves short and long: both were interpolated, 100
// beats invented).
TEST(AutoCorrection, MergesExtraDetectionsThatAddUpToOneInterval) {
  struct Case {
    const char* what;
    std::vector<double> rr, clean;
    double within;  // ms: which side of a beat the detections join is the groups' choice
  };
  std::vector<double> burst = Breathing(120);
  const std::vector<double> clean = burst;
  burst[60] -= 3.0;
  burst.insert(burst.begin() + 61, {1.0, 1.0, 1.0});
  std::vector<double> split;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    if (i % 10 == 5) {
      split.push_back(0.4 * clean[i]);
      split.push_back(0.6 * clean[i]);
    } else {
      split.push_back(clean[i]);
    }
  }
  const Case cases[] = {{"a burst of three 1 ms detections", burst, clean, 3.0},
                        {"a detection in every tenth interval", split, clean, 1e-9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Correction r = CorrectIntervals(c.rr, FlagBeats(c.rr, 1000, {}), 1000, Auto());
    ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
    ASSERT_EQ(r.intervals.size(), c.clean.size());
    EXPECT_EQ(r.interpolated, 0u);
    for (std::size_t i = 0; i < c.clean.size(); ++i) {
      EXPECT_NEAR(r.intervals[i], c.clean[i], c.within) << i;
    }
    EXPECT_EQ(r.merged, c.rr.size() - c.clean.size() +
                            static_cast<std::size_t>(std::count_if(
                                r.source.begin(), r.source.end(), [&](std::size_t first) {
                                  return r.actions[first] == A::Merged;
                                })));
  }
}

// A place classed again is corrected again: a run of four repeated values
// shows one more to the classes after each correction, and every one of
// them ends on the line through the supports left (none of the run).
TEST(AutoCorrection, APlaceClassedAgainIsCorrectedAgain) {
  const std::vector<double> rr = WithRepeatedValues(4);
  const Correction r = CorrectIntervals(rr, FlagBeats(rr, 1000, {}), 1000, Auto());
  ASSERT_EQ(r.verdict, CorrectionVerdict::Ok);
  EXPECT_EQ(r.passes, 4);
  for (std::size_t i = 150; i < 154; ++i) {
    EXPECT_EQ(r.actions[i], A::Interpolated) << i;
    EXPECT_GE(r.intervals[i], std::min(rr[149], rr[154])) << i;
    EXPECT_LE(r.intervals[i], std::max(rr[149], rr[154])) << i;
  }
  EXPECT_EQ(r.changed, 4u);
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

  // Out of --range, it is replaced too, whatever its median.
  std::vector<BeatFlag> flags(rr.size());
  flags[20].outOfRange = true;
  const Correction ranged = CorrectIntervals(rr, flags, 1000, s);
  ASSERT_EQ(ranged.verdict, CorrectionVerdict::Ok);
  EXPECT_EQ(ranged.actions[20], A::Interpolated);
  EXPECT_EQ(ranged.intervals[20], 800.0);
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
  // Places classed again after every pass allowed: the run of repeated
  // values of APlaceClassedAgainIsCorrectedAgain takes four.
  CorrectionSettings twice = Auto();
  twice.maxPasses = 2;
  const std::vector<double> run = WithRepeatedValues(4);
  const Correction r = CorrectIntervals(run, FlagBeats(run, 1000, {}), 1000, twice);
  EXPECT_EQ(r.verdict, CorrectionVerdict::NotSettled);
  EXPECT_EQ(r.index, 152u);  // the third of the run, classed after the second pass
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
