// The picture's numbers as text, and the ticks of its axes.
//
// Every number is written from exactly rounded operations only (to_chars,
// products of exact powers of ten, integer digits), never from library
// mathematics, so that the same value gives the same text on every
// platform, and the layout that measures the text puts it at the same
// place.

#ifndef VESK_PLOT_AXIS_TEXT_H_
#define VESK_PLOT_AXIS_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::plot {

// `value` with `decimals` decimals, without the sign of a negative zero
// ("-0.0" is "0.0").
std::string FixedText(double value, int decimals);

// n as decimal digits.
std::string IntegerText(std::size_t n);

// A power as people read it: whole numbers from 100, three significant
// digits below, three digits times a power of ten from 10^5 ("1.23×10⁶").
std::string PowerText(double value);

// The shortest text of `value` in at most six significant digits ("4",
// "2.5"): a rate in hertz.
std::string RateText(double value);

// An axis title with the factor its labels are divided by, and the unit:
// "Power spectral density (10⁶ ms²/Hz)".
std::string Titled(std::string_view name, const std::string& factor, std::string_view unit);

// The ticks of an axis over [lo, hi] (lo < hi): about `count` of them, at
// whole multiples of 1, 2, 2.5 or 5 times a power of ten. When the values
// reach 10^4 or stay below 10^-2 they are written divided by a power of a
// thousand, which `factor` names ("10⁶", "10⁻³"; "" otherwise), so that no
// label grows longer than five digits and a sign.
struct AxisTicks {
  std::vector<double> values;
  std::vector<std::string> labels;  // one per value
  std::string factor;
};
AxisTicks TicksFor(double lo, double hi, int count);

// The unit of a time axis over a span of `seconds`: seconds up to 5
// minutes (300 s included), minutes up to 3 hours, hours beyond.
struct TimeUnit {
  double seconds;    // per axis unit
  const char* name;  // "s", "min", "h"
};
TimeUnit TimeUnitFor(double seconds);

}  // namespace vesk::plot

#endif  // VESK_PLOT_AXIS_TEXT_H_
