// The run command's decision and its refusals.

#include "model/app_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/tests/legacy_spline.h"

namespace vesk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<AppState> MakeState(const std::vector<double>& rr, int u, int f) {
  auto state = std::make_unique<AppState>();
  for (std::size_t i = 0; i < rr.size(); ++i) state->rrValues[i] = rr[i];
  state->valueCount = static_cast<int>(rr.size());
  state->unitsPerSecond = u;
  state->sampleRateHz = f;
  return state;
}

struct OutcomeCase {
  const char* name;
  std::vector<double> rr;
  int u, f;
  RunOutcome expected;
  friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class RunOutcomeTable : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcomeTable, DecidesAndRefusedRunsWriteNothing) {
  const OutcomeCase& c = GetParam();
  auto state = MakeState(c.rr, c.u, c.f);
  // Leave a sentinel in every computed series: a refusal must not touch it.
  constexpr double kSentinel = -12345.0;
  state->beatTimes.fill(kSentinel);
  state->sampleTimes.fill(kSentinel);
  state->slopes.fill(kSentinel);
  state->resampled.fill(kSentinel);
  state->sampleCount = 77;

  EXPECT_EQ(RunResampling(*state), c.expected);
  if (c.expected != RunOutcome::Computed) {
    EXPECT_EQ(state->sampleCount, 77);
    for (const auto* series :
         {&state->beatTimes, &state->sampleTimes, &state->slopes, &state->resampled}) {
      for (double v : *series) ASSERT_EQ(v, kSentinel);
    }
  }
}

const std::vector<double> kExample = {88, 85, 92, 80, 76};

INSTANTIATE_TEST_SUITE_P(
    Decisions, RunOutcomeTable,
    ::testing::Values(
        OutcomeCase{"start_nothing_chosen", {}, 0, 0, RunOutcome::NoData},
        OutcomeCase{"nothing_loaded_both_chosen", {}, 100, 4, RunOutcome::NoData},
        OutcomeCase{"loaded_nothing_chosen", kExample, 0, 0, RunOutcome::NeedUnitAndRate},
        OutcomeCase{"loaded_only_unit", kExample, 100, 0, RunOutcome::NeedUnitAndRate},
        OutcomeCase{"loaded_only_rate", kExample, 0, 4, RunOutcome::NeedUnitAndRate},
        OutcomeCase{"first_value_zero", {0, 85, 92}, 100, 4, RunOutcome::NoData},
        OutcomeCase{"first_value_negative_zero", {-0.0, 85, 92}, 100, 4, RunOutcome::NoData},
        OutcomeCase{"first_value_nan_is_data", {kNaN, 85, 92}, 0, 4, RunOutcome::NeedUnitAndRate},
        OutcomeCase{"loaded_both_chosen", kExample, 100, 4, RunOutcome::Computed},
        // The first value is also the first knot's value: negative or not
        // finite is refused like any interval.
        OutcomeCase{"negative_first_value", {-5000, 850, 920}, 1000, 4, RunOutcome::BadInterval},
        OutcomeCase{"infinite_first_value", {kInf, 85, 92}, 100, 4, RunOutcome::BadInterval},
        // The refusals that go beyond the two selection tests.
        OutcomeCase{"one_value", {88}, 100, 4, RunOutcome::TooFewValues},
        OutcomeCase{"zero_interval", {88, 85, 0, 80}, 100, 4, RunOutcome::BadInterval},
        OutcomeCase{"negative_interval", {88, 85, -92, 80}, 100, 4, RunOutcome::BadInterval},
        OutcomeCase{"infinite_interval", {88, kInf, 92}, 100, 4, RunOutcome::BadInterval},
        OutcomeCase{"nan_interval", {88, 85, kNaN}, 100, 4, RunOutcome::BadInterval},
        OutcomeCase{"nan_first_value_span", {kNaN, 85, 92}, 100, 4, RunOutcome::BadInterval},
        OutcomeCase{"overflowing_span", {800, 1e308, 1e308}, 1000, 4, RunOutcome::SpanTooLarge},
        // Positive intervals that do not move the beat time on: the knots
        // would coincide.
        OutcomeCase{"interval_lost_in_the_sum", {1e20, 800, 800}, 1000, 4, RunOutcome::BadInterval},
        OutcomeCase{"tiny_interval", {880, 1e-14, 850, 920}, 1000, 4, RunOutcome::BadInterval},
        // Finite knots whose spline is not: w * w underflows to 0.
        OutcomeCase{
            "result_not_finite", {1e-300, 1e-300, 2000}, 1000, 4, RunOutcome::ResultNotFinite},
        // A double detection 5 ms after a beat: the spline swings below 0.
        OutcomeCase{"result_below_zero",
                    {800, 810, 5, 795, 800, 790},
                    1000,
                    4,
                    RunOutcome::ResultNotPositive},
        OutcomeCase{"span_below_one_sample", {800, 999}, 1000, 1, RunOutcome::NoSamples},
        OutcomeCase{"exactly_capacity", {1000, 6250000}, 1000, 4, RunOutcome::Computed},
        OutcomeCase{"one_past_capacity", {1000, 6250250}, 1000, 4, RunOutcome::TooManySamples},
        // 1e12 ms at 4 Hz is 4e9 samples: refused, not wrapped around.
        OutcomeCase{"huge_span_does_not_wrap", {1000, 1e12}, 1000, 4, RunOutcome::TooManySamples}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunResampling, SecondRunWithAnotherRateRecomputesFromTheSameInput) {
  auto state = MakeState(kExample, 100, 4);
  ASSERT_EQ(RunResampling(*state), RunOutcome::Computed);
  EXPECT_EQ(state->sampleCount, 13);
  EXPECT_EQ(state->sampleTimes[1], 115.75);

  state->sampleRateHz = 1;
  ASSERT_EQ(RunResampling(*state), RunOutcome::Computed);
  EXPECT_EQ(state->sampleCount, 3);
  EXPECT_EQ(state->sampleTimes[1], 254.5);  // 333 / 2 + 88
  EXPECT_EQ(state->resampled[0], 88.0);
  EXPECT_EQ(state->resampled[2], 76.0);
  // Entries beyond the new count keep what the earlier run left there.
  EXPECT_EQ(state->sampleTimes[12], 421.0);
}

TEST(RunResampling, FillsEveryComputedSeries) {
  auto state = MakeState(kExample, 100, 4);
  ASSERT_EQ(RunResampling(*state), RunOutcome::Computed);
  EXPECT_EQ(state->beatTimes[4], 421.0);
  EXPECT_EQ(state->sampleTimes[12], 421.0);
  EXPECT_EQ(state->slopes[4], -1.0);
  EXPECT_EQ(state->resampled[12], 76.0);
}

// Whole-millisecond intervals around 800 ms.
std::vector<double> Recording(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> ms(450, 1150);
  std::vector<double> rr(n);
  for (double& v : rr) v = ms(rng);
  return rr;
}

struct LegacyCase {
  const char* name;
  std::vector<double> rr;
  int u, f;
  friend void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }
};

class LegacyBits : public ::testing::TestWithParam<LegacyCase> {};

// Every computed series holds the legacy resampler's numbers to the bit,
// up to the capacity.
TEST_P(LegacyBits, EveryComputedSeriesIsTheLegacyResamplers) {
  const LegacyCase& c = GetParam();
  auto state = MakeState(c.rr, c.u, c.f);
  ASSERT_EQ(RunResampling(*state), RunOutcome::Computed);
  const legacy::Arrays want = legacy::Resample(c.rr, c.u, c.f);
  ASSERT_EQ(state->sampleCount, static_cast<std::int32_t>(want.resampled.size()));
  const auto expectBits = [](const auto& got, const std::vector<double>& expected,
                             const char* what) {
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(expected[k]))
          << what << " " << k;
    }
  };
  expectBits(state->beatTimes, want.beatTimes, "beat time");
  expectBits(state->slopes, want.slopes, "slope");
  expectBits(state->sampleTimes, want.sampleTimes, "instant");
  expectBits(state->resampled, want.resampled, "sample");
}

INSTANTIATE_TEST_SUITE_P(
    Series, LegacyBits,
    ::testing::Values(LegacyCase{"help_example_cs_4Hz", kExample, 100, 4},
                      LegacyCase{"short_last_instant", {870, 885, 1068, 1073}, 1000, 4},
                      LegacyCase{"one_sample", {88, 85}, 100, 2},
                      // 25000 values at 1 Hz (about 20000 samples), and about
                      // 25000 samples at 4 Hz.
                      LegacyCase{"capacity_values_1Hz", Recording(kSeriesCapacity, 1), 1000, 1},
                      LegacyCase{"capacity_samples_4Hz", Recording(7700, 2), 1000, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
