// Pieces of the decimal form shared by the number formatter and the line
// writer.
//
// Internal to files/: the fast rounding of number_format.cpp and the
// four-at-a-time one of number_lines.cpp must take the same decimal
// exponent and multiply by the same powers, or their texts could differ;
// both write the exponent form's exponent the same way.

#ifndef VESK_FILES_DECIMAL_PARTS_H_
#define VESK_FILES_DECIMAL_PARTS_H_

namespace vesk::decimal {

// The decimal exponents of the fast rounding and the doubles nearest their
// powers of ten: kPow10[x - kFastMinExponent] is 10^x, for x from -5 to 16.
// The negative powers are not exact, which the range checks of the fast
// rounding absorb.
inline constexpr int kFastMinExponent = -5;
inline constexpr int kFastMaxExponent = 15;
inline constexpr double kPow10[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2,
                                    1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9, 1e10,
                                    1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// 10^0 .. 10^22, all exact doubles.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// floor(e2 * log10(2)) for the binary exponents of the fast range: the
// decimal exponent of 2^e2, and of any double below 2^(e2+1) one less
// than its own or equal to it.
inline constexpr int DecimalExponentOfPowerOfTwo(int e2) { return (e2 * 78913) >> 18; }

// Writes the exponent of the exponent form, "e", its sign and three digits,
// to p[0 .. 4] and returns p + 5. Requires -999 <= x <= 999.
inline char* WriteExponent(char* p, int x) {
  const int e = x < 0 ? -x : x;
  p[0] = 'e';
  p[1] = x < 0 ? '-' : '+';
  p[2] = static_cast<char>('0' + e / 100);
  p[3] = static_cast<char>('0' + e / 10 % 10);
  p[4] = static_cast<char>('0' + e % 10);
  return p + 5;
}

}  // namespace vesk::decimal

#endif  // VESK_FILES_DECIMAL_PARTS_H_
