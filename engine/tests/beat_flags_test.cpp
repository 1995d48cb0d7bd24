// The beat flags: the plausible range in every unit, the 20 % rule on the
// patterns it was published for, and the labels of annotated beats.

#include "engine/beat_flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace {

std::vector<std::size_t> Indices(const std::vector<BeatFlag>& flags, bool BeatFlag::*rule) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].*rule) out.push_back(i);
  }
  return out;
}

TEST(RangeRule, ComparesInMillisecondsWhateverTheUnit) {
  struct Case {
    const char* what;
    std::vector<double> rr;
    std::int32_t u;
    std::vector<std::size_t> flagged;
  };
  const Case cases[] = {
      {"ms, both ends inside", {250, 2500, 249.9, 2500.1}, 1000, {2, 3}},
      {"seconds", {0.25, 2.5, 0.2, 3.0}, 1, {2, 3}},
      {"1/100 seconds", {25, 250, 24, 251}, 100, {2, 3}},
      {"zero and negative", {800, 0, -800}, 1000, {1, 2}},
      {"not a number", {800, std::nan("")}, 1000, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Indices(FlagBeats(c.rr, c.u, {}), &BeatFlag::outOfRange), c.flagged);
  }
}

TEST(RangeRule, TakesTheLimitsGiven) {
  FlagRules rules;
  rules.minMs = 300;
  rules.maxMs = 1500;
  const std::vector<double> rr = {299, 300, 1500, 1501};
  EXPECT_EQ(Indices(FlagBeats(rr, 1000, {}, rules), &BeatFlag::outOfRange),
            (std::vector<std::size_t>{0, 3}));
}

// The patterns the rule was made for: a premature beat shortens one interval
// and lengthens the next (the compensatory pause); a missed detection merges
// two intervals into one twice as long. A rhythm that changes a little at
// every beat is left alone, however far it goes in all.
TEST(ChangeRule, MarksPrematureBeatsAndMissedDetectionsNotDrift) {
  struct Case {
    const char* what;
    std::vector<double> rr;
    std::vector<std::size_t> flagged;
  };
  const Case cases[] = {
      {"premature beat and pause", {800, 800, 800, 520, 1080, 800, 800}, {3, 4, 5}},
      {"missed detection", {800, 800, 1600, 800, 800}, {2, 3}},
      {"extra detection splits a beat", {800, 800, 400, 400, 800}, {2, 4}},
      {"drift of 10 % a beat", {600, 660, 726, 798.6, 878.46, 966.306}, {}},
      {"exactly 20 % is not more than 20 %", {1000, 1200, 960}, {}},
      {"just beyond", {1000, 1200.5, 960}, {1, 2}},
      {"the first interval has no predecessor", {3000, 800}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Indices(FlagBeats(c.rr, 1000, {}), &BeatFlag::suddenChange), c.flagged);
  }
}

TEST(ChangeRule, IsRelativeSoTheUnitDoesNotMatter) {
  const std::vector<double> ms = {800, 800, 520, 1080, 800};
  const std::vector<double> s = {0.8, 0.8, 0.52, 1.08, 0.8};
  EXPECT_EQ(Indices(FlagBeats(ms, 1000, {}), &BeatFlag::suddenChange),
            Indices(FlagBeats(s, 1, {}), &BeatFlag::suddenChange));
}

TEST(AnnotationRule, MarksTheLabelledBeatsAndCountsEachIntervalOnce) {
  const std::vector<double> rr = {800, 800, 790, 800};
  const std::vector<std::uint8_t> notNormal = {0, 1, 0, 1};
  const std::vector<BeatFlag> flags = FlagBeats(rr, 1000, notNormal);
  EXPECT_EQ(Indices(flags, &BeatFlag::annotated), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(CountFlagged(flags), 2u);

  // An interval that breaks several rules is one flagged interval.
  const std::vector<double> both = {800, 3000};
  const std::vector<std::uint8_t> labelled = {0, 1};
  EXPECT_EQ(CountFlagged(FlagBeats(both, 1000, labelled)), 1u);
}

}  // namespace
}  // namespace vesk
