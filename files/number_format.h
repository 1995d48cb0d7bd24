// Numbers as text in the general form of the legacy C runtime's "%g".
//
// The value is first written with 17 significant digits (the nearest
// decimal of that length), then rounded to the requested number of
// significant digits, half away from zero, from those 17 digits. With X the
// decimal exponent after rounding and P the digits, X < -4 or X >= P gives
// the exponent form ("1.23457e+006": one digit, a point and the rest,
// "e", a sign and at least three exponent digits), anything else the plain
// form ("812.346", "0.0001"). Trailing zeros of the fraction and a bare
// point are dropped. Negative zero is "-0". The point is "." and there is no
// digit grouping, whatever the locale says.
//
// Non-finite values are written as that runtime writes them: "1.#INF" and
// "-1.#INF"; "-1.#IND" for the not-a-number that invalid operations make
// (sign bit set, quiet, no payload); "1.#QNAN", or "-1.#QNAN" with the sign
// bit set, for every other not-a-number. These texts do not depend on P.
//
// Note the double rounding: 100.0025 (stored as 100.002499999999997...) is
// 100.00250000000000 in 17 digits and so becomes "100.003" with six.

#ifndef VESK_FILES_NUMBER_FORMAT_H_
#define VESK_FILES_NUMBER_FORMAT_H_

#include <cstddef>
#include <string>

namespace vesk {

inline constexpr int kDefaultDigits = 6;
inline constexpr int kMaxDigits = 17;

// Room enough for every text FormatNumber writes (the longest has 24 bytes).
inline constexpr std::size_t kMaxFormattedLength = 32;

// Writes `value` with `digits` significant digits to out[0 .. n-1] and
// returns n. Nothing is terminated, and the bytes after the text, up to
// out[kMaxFormattedLength-1], may be overwritten. At 17 digits the text
// converts back to the same double.
// Preconditions: 1 <= digits <= kMaxDigits; `out` has room for
// kMaxFormattedLength bytes.
std::size_t FormatNumber(double value, int digits, char* out);

// The same, as a string.
std::string FormatNumber(double value, int digits = kDefaultDigits);

}  // namespace vesk

#endif  // VESK_FILES_NUMBER_FORMAT_H_
