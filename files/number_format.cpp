// Numbers in the legacy "%g" form. See number_format.h.

#include "files/number_format.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesk {
namespace {

constexpr std::uint64_t kInvalidNaNBits = 0xFFF8000000000000u;

std::size_t Copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

std::size_t FormatNonFinite(double value, char* out) {
  if (std::isinf(value)) return Copy(value < 0 ? "-1.#INF" : "1.#INF", out);
  if (std::bit_cast<std::uint64_t>(value) == kInvalidNaNBits) return Copy("-1.#IND", out);
  return Copy(std::signbit(value) ? "-1.#QNAN" : "1.#QNAN", out);
}

}  // namespace

std::size_t FormatNumber(double value, int digits, char* out) {
  assert(digits >= 1 && digits <= kMaxDigits);
  if (!std::isfinite(value)) return FormatNonFinite(value, out);

  // Phase 1: the 17 significant digits and the decimal exponent.
  char sci[kMaxFormattedLength];
  const auto conv = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                  std::chars_format::scientific, kMaxDigits - 1);
  assert(conv.ec == std::errc{});
  char d[kMaxDigits];
  d[0] = sci[0];
  std::memcpy(d + 1, sci + 2, kMaxDigits - 1);  // skip the point
  const char* e = sci + 2 + (kMaxDigits - 1);   // at the "e"
  int exponent = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, conv.ptr, exponent);

  // Phase 2: round half away from zero to `digits` digits.
  if (digits < kMaxDigits && d[digits] >= '5') {
    int i = digits - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d[0] = '1';  // 9.99..9 became 10.0..0
      ++exponent;
    }
  }
  int used = digits;  // significant digits left after dropping trailing zeros
  while (used > 1 && d[used - 1] == '0') --used;

  // Phase 3: lay out the plain or the exponent form.
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (exponent < -4 || exponent >= digits) {
    *p++ = d[0];
    if (used > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, static_cast<std::size_t>(used - 1));
      p += used - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
  } else if (exponent >= 0) {
    std::memcpy(p, d, static_cast<std::size_t>(exponent + 1));
    p += exponent + 1;
    if (used > exponent + 1) {
      *p++ = '.';
      std::memcpy(p, d + exponent + 1, static_cast<std::size_t>(used - exponent - 1));
      p += used - exponent - 1;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int z = -1; z > exponent; --z) *p++ = '0';
    std::memcpy(p, d, static_cast<std::size_t>(used));
    p += used;
  }
  return static_cast<std::size_t>(p - out);
}

std::string FormatNumber(double value, int digits) {
  char buf[kMaxFormattedLength];
  return std::string(buf, FormatNumber(value, digits, buf));
}

}  // namespace vesk
