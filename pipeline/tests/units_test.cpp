// The unit of an input: the one the values look like (at the edges between
// the units too), the median it is judged by, and the choice among the
// unit a file states, --unit and auto, with what is said about it.

#include "pipeline/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pipeline/diagnostics.h"

namespace vesk {
namespace {

struct MedianCase {
  double median;
  const char* unit;
};

TEST(UnitForMedian, SecondsBelowTenCentisecondsBelow250ThenMilliseconds) {
  const MedianCase cases[] = {
      {0, "s"},
      {0.25, "s"},
      {2.5, "s"},
      {std::nextafter(10.0, 0.0), "s"},
      {10, "cs"},
      {85, "cs"},
      {std::nextafter(250.0, 0.0), "cs"},
      {250, "ms"},
      {2500, "ms"},
      {1e9, "ms"},
  };
  for (const MedianCase& c : cases) {
    SCOPED_TRACE(c.median);
    EXPECT_STREQ(UnitForMedian(c.median).name, c.unit);
  }
}

TEST(Median, TheMiddleValueAndOfAnEvenCountTheUpperOne) {
  const std::pair<std::vector<double>, double> cases[] = {
      {{5}, 5}, {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 3}, {{250, 10, 250, 10}, 250}, {{0.9, 0.8}, 0.9},
  };
  for (const auto& [values, median] : cases) {
    EXPECT_EQ(Median(values), median);
  }
}

struct ChoiceCase {
  const char* name;
  std::vector<double> rr;
  std::int32_t stated;  // units a second the file states; 0: none
  UnitChoice choice;
  const char* unit;
  std::vector<std::string> messages;
};

TEST(ChooseUnit, TheFileOverUnitOverTheValues) {
  const ChoiceCase cases[] = {
      {"stated, auto", {800, 810}, 1000, UnitChoice::Auto, "ms", {}},
      {"stated, the same", {800, 810}, 1000, UnitChoice::Milliseconds, "ms", {}},
      // A --unit that contradicts the file's is refused before (load_test).
      {"--unit over the values", {800, 810}, 0, UnitChoice::Centiseconds, "cs", {}},
      {"auto: seconds",
       {0.8, 0.9, 0.85},
       0,
       UnitChoice::Auto,
       "s",
       {"rec: --unit auto chose s (seconds), median value 0.85"}},
      {"auto: a median of 10",
       {12, 10, 9},
       0,
       UnitChoice::Auto,
       "cs",
       {"rec: --unit auto chose cs (1/100 seconds), median value 10"}},
      {"auto: a median of 250",
       {260, 250, 240},
       0,
       UnitChoice::Auto,
       "ms",
       {"rec: --unit auto chose ms (milliseconds), median value 250"}},
      {"auto: the median shown as output numbers are",
       {812.345678, 812.345678, 900},
       0,
       UnitChoice::Auto,
       "ms",
       {"rec: --unit auto chose ms (milliseconds), median value 812.346"}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CollectedDiagnostics diagnostics;
    EXPECT_STREQ(ChooseUnit(c.rr, c.stated, c.choice, "rec", diagnostics).name, c.unit);
    EXPECT_EQ(diagnostics.lines(), c.messages);
  }
}

struct GivenCase {
  const char* name;
  std::vector<double> rr;
  UnitChoice choice;
  double minMs, maxMs;  // --range
  std::vector<std::string> messages;  // none: taken
};

// The unit --unit names is refused where it makes the median interval
// implausible, naming the unit the values look like when one makes it
// plausible.
TEST(CheckGivenUnit, RefusesAUnitTheValuesContradict) {
  const GivenCase cases[] = {
      {"milliseconds given as seconds",
       {1066, 1070, 1050},
       UnitChoice::Seconds,
       250,
       2500,
       {"rec: the median 1066 s is no plausible interval; the values look like milliseconds: "
        "give --unit ms or --unit auto"}},
      {"seconds given as milliseconds",
       {0.8, 0.81, 0.79},
       UnitChoice::Milliseconds,
       250,
       2500,
       {"rec: the median 0.8 ms is no plausible interval; the values look like seconds: give "
        "--unit s or --unit auto"}},
      {"1/100 seconds given as seconds",
       {88, 85, 92},
       UnitChoice::Seconds,
       250,
       2500,
       {"rec: the median 88 s is no plausible interval; the values look like 1/100 seconds: "
        "give --unit cs or --unit auto"}},
      {"implausible in every unit",
       {5000, 5100, 4900},
       UnitChoice::Milliseconds,
       250,
       2500,
       {"rec: the median 5000 ms is no plausible interval, outside 250-2500 ms (--range), in "
        "every unit: give --range to take such intervals"}},
      {"the range's own edges are plausible", {250, 250, 2500}, UnitChoice::Milliseconds, 250, 2500, {}},
      {"a wider --range takes it", {5000, 5100, 4900}, UnitChoice::Milliseconds, 250, 6000, {}},
      {"the median decides, not every value", {1e9, 800, 810}, UnitChoice::Milliseconds, 250, 2500, {}},
      {"auto is checked by nothing here", {1066, 1070}, UnitChoice::Auto, 250, 2500, {}},
  };
  for (const GivenCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlagRules rules;
    rules.minMs = c.minMs;
    rules.maxMs = c.maxMs;
    CollectedDiagnostics diagnostics;
    EXPECT_EQ(CheckGivenUnit(c.rr, c.choice, rules, "rec", diagnostics), c.messages.empty());
    EXPECT_EQ(diagnostics.lines(), c.messages);
  }
}

}  // namespace
}  // namespace vesk
