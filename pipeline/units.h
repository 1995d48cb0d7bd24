// The units an R-R series can be in, and the choice of one for an input:
// the unit the file states, the one --unit names, or the one the values
// look like.

#ifndef VESK_PIPELINE_UNITS_H_
#define VESK_PIPELINE_UNITS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pipeline/diagnostics.h"
#include "pipeline/request.h"

namespace vesk {

struct Unit {
  const char* name;  // as --unit spells it: "s", "cs", "ms"
  const char* text;  // in messages: "seconds", ...
  std::int32_t unitsPerSecond;
};

inline constexpr Unit kSeconds{"s", "seconds", 1};
inline constexpr Unit kCentiseconds{"cs", "1/100 seconds", 100};
inline constexpr Unit kMilliseconds{"ms", "milliseconds", 1000};

// The unit that intervals around `median` are in, as the dialog's help text
// teaches (formats/recording.h, UnitsPerSecondForMedian): 0.XXX are
// seconds, XX are 1/100 seconds, XXX are milliseconds.
const Unit& UnitForMedian(double median);

// The median of `values` (the upper one of an even count). Requires
// values.size() >= 1.
double Median(std::span<const double> values);

// Whether the unit a file states (statedUnitsPerSecond 1, 100 or 1000; 0
// for none) can be taken for its intervals `rr`. If not, says why about
// `where` and returns false:
//  - an explicit --unit names another unit (the message names both);
//  - the median interval in the stated unit lies outside the plausible
//    intervals of `rules` (--range, 250 to 2500 ms by default); the message
//    names the unit the values look like (UnitForMedian).
bool CheckStatedUnit(std::span<const double> rr, std::int32_t statedUnitsPerSecond,
                     UnitChoice choice, const FlagRules& rules, std::string_view where,
                     Diagnostics& diagnostics);

// Whether the unit --unit names (`choice`, not auto) can be taken for the
// intervals `rr` of a file that states none: the median interval in that
// unit must lie within the plausible intervals of `rules` (--range). If
// not, says so about `where` and returns false, naming the unit the values
// look like (UnitForMedian) when the median is plausible in it: "the median
// 1066 s is no plausible interval; the values look like milliseconds: give
// --unit ms or --unit auto". True for auto and for no values.
bool CheckGivenUnit(std::span<const double> rr, UnitChoice choice, const FlagRules& rules,
                    std::string_view where, Diagnostics& diagnostics);

// The unit of the intervals `rr` of input `where`:
//  - the unit the file states (statedUnitsPerSecond 1, 100 or 1000), which
//    --unit auto takes too (an input whose stated unit CheckStatedUnit
//    refuses is not loaded);
//  - otherwise the unit --unit names;
//  - with --unit auto, UnitForMedian of the values, which is noted.
const Unit& ChooseUnit(std::span<const double> rr, std::int32_t statedUnitsPerSecond,
                       UnitChoice choice, std::string_view where, Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_UNITS_H_
