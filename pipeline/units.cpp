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

bool CheckGivenUnit(std::span<const double> rr, UnitChoice choice, const FlagRules& rules,
                    std::string_view where, Diagnostics& diagnostics) {
  if (choice == UnitChoice::Auto || rr.empty()) return true;
  const Unit& given = UnitOf(choice);
  // The median (the upper one, index n / 2 in order) lies within the range
  // when no more values lie below it than lie before that index, and no
  // more above it than after: counted in one pass, without the order (the
  // median of a day's intervals takes a millisecond; the counts a tenth).
  // In ms by one exact factor (1000, 10 or 1), so one rounding, for the
  // counts and the median alike.
  const auto ms = [](double value, const Unit& unit) {
    return value * (1000.0 / unit.unitsPerSecond);
  };
  std::size_t below = 0, above = 0;
  for (const double v : rr) {
    below += ms(v, given) >= rules.minMs ? 0 : 1;
    above += ms(v, given) <= rules.maxMs ? 0 : 1;
  }
  const std::size_t k = rr.size() / 2;
  if (below <= k && above <= rr.size() - 1 - k) return true;
  const double median = Median(rr);
  const auto plausible = [&](const Unit& unit) {
    return ms(median, unit) >= rules.minMs && ms(median, unit) <= rules.maxMs;
  };
  const Unit& looks = UnitForMedian(median);
  std::string text = "the median " + FormatNumber(median) + " " + given.name +
                     " is no plausible interval";
  if (&looks != &given && plausible(looks)) {
    text += std::string("; the values look like ") + looks.text + ": give --unit " + looks.name +
            " or --unit auto";
  } else {
    text += ", outside " + FormatNumber(rules.minMs) + "-" + FormatNumber(rules.maxMs) +
            " ms (--range), in every unit: give --range to take such intervals";
  }
  diagnostics.Say(where, text);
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
