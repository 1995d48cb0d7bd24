// The conversions of libcxx_gaps.h, from two header-only libraries that
// Debian ships: the shortest digits from fmt (Dragonbox), the parse from
// fast_float; printf's forms from the C library, whose conversions are
// exact (musl's in the page, glibc's in the dev build's test).

#define FMT_HEADER_ONLY
#include "web/libcxx_gaps/libcxx_gaps.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace vesk::libcxx_gaps {
namespace {

std::to_chars_result Put(char* first, char* last, const char* text, std::size_t size) {
  if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
  std::memcpy(first, text, size);
  return {first + size, std::errc()};
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  return Put(first, last, text.data(), text.size());
}

std::string Printf(const char* format, int precision, double value) {
  const int size = std::snprintf(nullptr, 0, format, precision, value);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, value);
  text.pop_back();
  return text;
}

}  // namespace

std::to_chars_result ShortestToChars(char* first, char* last, double value) {
  if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf");

  // Phase 1: the shortest digits d1 d2 ... dn that read back as `value`
  // (the closest of them), and the exponent E of d1.d2...dn x 10^E, from
  // fmt's shortest text in whichever layout it chose ("1e+22", "0.001",
  // "1000", "1.5e-07").
  const std::string shortest = fmt::format("{}", value);
  const bool negative = shortest[0] == '-';
  const std::size_t ePos = std::min(shortest.find('e'), shortest.size());
  std::string digits;
  long pointAfter = -1;  // digits before the point, leading zeros included
  for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
    if (shortest[i] == '.') {
      pointAfter = static_cast<long>(digits.size());
    } else {
      digits += shortest[i];
    }
  }
  if (pointAfter < 0) pointAfter = static_cast<long>(digits.size());
  long e = (ePos < shortest.size() ? std::stol(shortest.substr(ePos + 1)) : 0) + pointAfter - 1;
  const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  digits.erase(0, lead);
  e -= static_cast<long>(lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const long n = static_cast<long>(digits.size());
  std::string scientific = negative ? "-" : "";
  scientific += digits[0];
  if (n > 1) scientific += '.' + digits.substr(1);
  scientific += e < 0 ? "e-" : "e+";
  if (std::labs(e) < 10) scientific += '0';
  scientific += std::to_string(std::labs(e));

  // Phase 2: the fixed form's length, against the scientific one's.
  const long fixedLength = (negative ? 1 : 0) + (e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e);
  if (fixedLength > static_cast<long>(scientific.size())) return Put(first, last, scientific);

  // Phase 3: the fixed form. A whole number is written exactly (the
  // nearest of the texts of its length is the value itself).
  if (e >= n - 1) return Put(first, last, Printf("%.*f", 0, value));
  std::string fixed = negative ? "-" : "";
  if (e >= 0) {
    fixed += digits.substr(0, static_cast<std::size_t>(e + 1));
    fixed += '.';
    fixed += digits.substr(static_cast<std::size_t>(e + 1));
  } else {
    fixed += "0.";
    fixed.append(static_cast<std::size_t>(-e - 1), '0');
    fixed += digits;
  }
  return Put(first, last, fixed);
}

std::to_chars_result PrecisionToChars(char* first, char* last, double value,
                                      std::chars_format format, int precision) {
  if (precision < 0) precision = 6;  // as the standard says
  const char* conversion = format == std::chars_format::fixed        ? "%.*f"
                           : format == std::chars_format::scientific ? "%.*e"
                           : format == std::chars_format::hex        ? "%.*a"
                                                                     : "%.*g";
  return Put(first, last, Printf(conversion, precision, value));
}

std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format) {
  fast_float::chars_format how = fast_float::chars_format::general;
  if (format == std::chars_format::fixed) how = fast_float::chars_format::fixed;
  if (format == std::chars_format::scientific) how = fast_float::chars_format::scientific;
  double parsed = 0.0;
  const fast_float::from_chars_result r = fast_float::from_chars(first, last, parsed, how);
  if (r.ec != std::errc()) return {r.ptr, r.ec};
  // fast_float rounds a number too large to infinity and one too small to
  // zero; the standard calls both out of range and leaves `value` alone.
  const char* p = first + (first != last && *first == '-' ? 1 : 0);
  const bool numeral = p != last && (*p == '.' || (*p >= '0' && *p <= '9'));
  if (numeral && std::isinf(parsed)) return {r.ptr, std::errc::result_out_of_range};
  if (numeral && parsed == 0.0) {
    for (; p != r.ptr && *p != 'e' && *p != 'E'; ++p) {
      if (*p >= '1' && *p <= '9') return {r.ptr, std::errc::result_out_of_range};
    }
  }
  value = parsed;
  return {r.ptr, std::errc()};
}

}  // namespace vesk::libcxx_gaps
