// The beat-by-beat scorer of the detector's tests, on cases small enough
// to count by hand (a match window of 10 samples).

#include "tests/support/beat_scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vesk::test_support {
namespace {

constexpr std::int64_t kWindow = 10;
constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::min();

TEST(BeatScoring, MatchesEachBeatOnceWithTheNearestDetection) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> reference, detected;
    std::int64_t scoredFrom;
    std::size_t tp, fn, fp;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
  };
  const Case cases[] = {
      {"within the window either side", {100, 200, 300}, {100, 210, 290}, kAll, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}}},
      {"one beyond it: a beat missed and a false detection", {100}, {111}, kAll, 0, 1, 1, {}},
      {"one detection for two beats", {100, 108}, {104}, kAll, 1, 1, 0, {{0, 0}}},
      {"two detections for one beat: the nearer", {100}, {95, 99}, kAll, 1, 0, 1, {{0, 1}}},
      {"the next detection nearer the beat", {100, 200}, {92, 103, 205}, kAll, 2, 0, 1, {{0, 1}, {1, 2}}},
      {"the next beat nearer the detection", {100, 112}, {110}, kAll, 1, 1, 0, {{1, 0}}},
      {"no detections", {100, 200}, {}, kAll, 0, 2, 0, {}},
      {"no beats", {}, {100, 200}, kAll, 0, 0, 2, {}},
      // Matched across the edge of the scored stretch, counted where the
      // beat lies (199 counts, its detection at 195 does not decide it);
      // 100 and 95 match outside and count for nothing.
      {"a stretch scored from 197", {100, 199, 300}, {95, 195, 400}, 197, 1, 1, 1, {{0, 0}, {1, 1}}},
      {"a false detection before the stretch", {300}, {150, 300}, 200, 1, 0, 0, {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BeatScore s = ScoreBeats(c.reference, c.detected, kWindow, c.scoredFrom);
    EXPECT_EQ(s.truePositives, c.tp);
    EXPECT_EQ(s.falseNegatives, c.fn);
    EXPECT_EQ(s.falsePositives, c.fp);
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    for (const BeatMatch& m : s.matches) matches.emplace_back(m.reference, m.detection);
    EXPECT_EQ(matches, c.matches);
  }
}

TEST(BeatScoring, ScoresOnlyUpToTheEndOfTheStretch) {
  const std::vector<std::int64_t> reference = {100, 200, 300}, detected = {100, 250, 300};
  const BeatScore s = ScoreBeats(reference, detected, kWindow, 0, 260);
  EXPECT_EQ(s.truePositives, 1u);
  EXPECT_EQ(s.falseNegatives, 1u);  // 200
  EXPECT_EQ(s.falsePositives, 1u);  // 250; 300 lies beyond
}

TEST(BeatScoring, SensitivityAndPositivePredictivity) {
  BeatScore s;
  s.truePositives = 3;
  s.falseNegatives = 1;
  s.falsePositives = 2;
  EXPECT_DOUBLE_EQ(s.Sensitivity(), 0.75);
  EXPECT_DOUBLE_EQ(s.PositivePredictivity(), 0.6);
}

TEST(BeatScoring, IntervalErrorsOnlyBetweenConsecutiveMatchedBeats) {
  const std::vector<std::int64_t> reference = {0, 100, 200, 300, 400, 500};
  // 400 missed (no detection within 10); a false detection at 150 between
  // two matched beats changes nothing.
  const std::vector<std::int64_t> detected = {2, 101, 150, 210, 300, 500};
  const BeatScore s = ScoreBeats(reference, detected, kWindow);
  EXPECT_EQ(MatchedIntervalErrors(reference, detected, s), (std::vector<std::int64_t>{-1, 9, -10}));
  EXPECT_EQ(MatchedIntervalErrors(reference, detected, s, 100), (std::vector<std::int64_t>{9, -10}));
}

TEST(BeatScoring, RootMeanSquare) {
  const std::vector<double> values = {3, -4};
  EXPECT_DOUBLE_EQ(RootMeanSquare(values), std::sqrt(12.5));
  EXPECT_TRUE(std::isnan(RootMeanSquare({})));
}

}  // namespace
}  // namespace vesk::test_support
