// Units and their choice. See units.h.

#include "pipeline/units.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/number_format.h"
#include "formats/recording.h"

namespace vesk {
namespace {

const Unit& UnitOf(UnitChoice choice) {
  switch (choice) {
    case UnitChoice::Seconds: return kSeconds;
    case UnitChoice::Centiseconds: return kCentiseconds;
    case UnitChoice::Milliseconds:
    case UnitChoice::Auto: break;
  }
  return kMilliseconds;
}

const Unit& Stated(std::int32_t unitsPerSecond) {
  return unitsPerSecond == 1000 ? kMilliseconds : unitsPerSecond == 100 ? kCentiseconds : kSeconds;
}

}  // namespace

const Unit& UnitForMedian(double median) {
  switch (UnitsPerSecondForMedian(median)) {
    case 1: return kSeconds;
    case 100: return kCentiseconds;
    default: return kMilliseconds;
  }
}

double Median(std::span<const double> values) {
  std::vector<double> copy(values.begin(), values.end());
  const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
  std::nth_element(copy.begin(), middle, copy.end());
  return *middle;
}

bool CheckStatedUnit(std::span<const double> rr, std::int32_t statedUnitsPerSecond,
                     UnitChoice choice, const FlagRules& rules, std::string_view where,
                     Diagnostics& diagnostics) {
  if (statedUnitsPerSecond == 0) return true;
  const Unit& stated = Stated(statedUnitsPerSecond);
  if (choice != UnitChoice::Auto && &UnitOf(choice) != &stated) {
    diagnostics.Say(where, std::string("the file states its unit, ") + stated.text +
                               ", and --unit " + UnitOf(choice).name + " names " +
                               UnitOf(choice).text + ": give --unit " + stated.name +
                               " or --unit auto");
    return false;
  }
  if (rr.empty()) return true;
  const double median = Median(rr);
  const double ms = median * 1000.0 / stated.unitsPerSecond;
  if (ms >= rules.minMs && ms <= rules.maxMs) return true;
  const Unit& looks = UnitForMedian(median);
  diagnostics.Say(where, std::string("the file states its unit, ") + stated.text + ", which puts the median " +
         "interval at " + FormatNumber(median) + " " + stated.name + ", outside " +
         FormatNumber(rules.minMs) + "-" + FormatNumber(rules.maxMs) + " ms (--range)" +
         (&looks != &stated ? std::string("; the values look like ") + looks.text : "") +
         ": correct the unit the file states (for WFDB annotations, the header's sampling "
         "frequency)");
  return false;
}

const Unit& ChooseUnit(std::span<const double> rr, std::int32_t statedUnitsPerSecond,
                       UnitChoice choice, std::string_view where, Diagnostics& diagnostics) {
  if (statedUnitsPerSecond != 0) return Stated(statedUnitsPerSecond);
  if (choice != UnitChoice::Auto) return UnitOf(choice);
  const double median = Median(rr);
  const Unit& unit = UnitForMedian(median);
  diagnostics.Note(where, std::string("--unit auto chose ") + unit.name + " (" + unit.text +
                             "), median value " + FormatNumber(median));
  return unit;
}

}  // namespace vesk
