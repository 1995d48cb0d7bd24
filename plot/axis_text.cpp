// Numbers as text and axis ticks. See axis_text.h.

#include "plot/axis_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace vesk::plot {
namespace {

// 10^e, from exact powers: the same double everywhere.
double Pow10(int e) {
  double p = 1.0;
  for (int k = 0; k < (e < 0 ? -e : e); ++k) p *= 10.0;
  return e < 0 ? 1.0 / p : p;
}

std::string Superscript(long n) {
  static constexpr const char* kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string digits = std::to_string(n < 0 ? -n : n), out = n < 0 ? "⁻" : "";
  for (const char d : digits) out += kDigits[d - '0'];
  return out;
}

int DecimalDigits(std::int64_t n) {
  int d = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
  return d;
}

long FloorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The text of n * 10^shift.
std::string ScaledText(std::int64_t n, int shift) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -n : n);
  if (shift >= 0) {
    if (n != 0) digits.append(static_cast<std::size_t>(shift), '0');
  } else {
    const auto decimals = static_cast<std::size_t>(-shift);
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (negative && n != 0 ? "−" : "") + digits;
}

std::string GeneralText(double value, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FixedText(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string IntegerText(std::size_t n) { return std::to_string(n); }

std::string PowerText(double value) {
  if (std::fabs(value) >= 1e5) {
    int e = 0;
    double m = std::fabs(value);
    while (m >= 10.0) m /= 10.0, ++e;
    // The mantissa rounded to three digits may reach 10.
    if (std::stod(FixedText(m, 2)) >= 10.0) m /= 10.0, ++e;
    return (value < 0 ? "−" : "") + FixedText(m, 2) + "×10" + Superscript(e);
  }
  if (std::fabs(value) >= 100.0) return FixedText(value, 0);
  return GeneralText(value, 3);
}

std::string RateText(double value) { return GeneralText(value, 6); }

std::string Titled(std::string_view name, const std::string& factor, std::string_view unit) {
  std::string t(name);
  t += " (";
  if (!factor.empty()) t += factor + " ";
  t += unit;
  t += ")";
  return t;
}

AxisTicks TicksFor(double lo, double hi, int count) {
  AxisTicks out;
  const double raw = (hi - lo) / count;
  // raw lies in (10^e, 10^(e+1)]; the step is the first of 1, 2, 2.5, 5
  // and 10 times 10^e that reaches it, as m * 10^shift with m in tenths.
  int e = 0;
  while (Pow10(e + 1) < raw && e < 300) ++e;
  while (Pow10(e) >= raw && e > -300) --e;
  int shift = e - 1;
  std::int64_t m = 100;
  for (const std::int64_t c : {10, 20, 25, 50, 100}) {
    if (static_cast<double>(c) * Pow10(shift) >= raw) {
      m = c;
      break;
    }
  }
  if (m == 100) m = 10, ++shift;
  const double step = static_cast<double>(m) * Pow10(shift);
  const auto kLo = static_cast<std::int64_t>(std::ceil(lo / step - 1e-9));
  const auto kHi = static_cast<std::int64_t>(std::floor(hi / step + 1e-9));
  std::vector<std::int64_t> n;
  for (std::int64_t k = kLo; k <= kHi; ++k) {
    out.values.push_back(static_cast<double>(k) * step);
    n.push_back(k * m);
  }
  // Written divided by 10^(3q) when the largest reaches 10^4 or stays
  // below 10^-2.
  std::int64_t largest = 0;
  for (const std::int64_t v : n) largest = std::max(largest, v < 0 ? -v : v);
  const long order = DecimalDigits(largest) - 1 + shift;
  long factor = 0;
  if (largest != 0 && (order >= 4 || order < -2)) factor = 3 * FloorDiv(order, 3);
  if (factor != 0) out.factor = "10" + Superscript(factor);
  // The decimals the labels need: the zeros all of them end in dropped.
  int common = 18;
  for (const std::int64_t v : n) {
    if (v == 0) continue;
    int z = 0;
    for (std::int64_t w = v; w % 10 == 0 && z < 18; w /= 10) ++z;
    common = std::min(common, z);
  }
  if (common == 18) common = 0;
  std::int64_t divide = 1;
  for (int k = 0; k < common; ++k) divide *= 10;
  for (const std::int64_t v : n) {
    out.labels.push_back(ScaledText(v / divide, shift + common - static_cast<int>(factor)));
  }
  return out;
}

TimeUnit TimeUnitFor(double seconds) {
  if (seconds <= 300.0) return {1.0, "s"};
  if (seconds <= 3.0 * 3600.0) return {60.0, "min"};
  return {3600.0, "h"};
}

}  // namespace vesk::plot
