// The legacy "%g" form: fixed cases, then a seeded sweep against a reference
// model that works on the exact decimal expansion of each double.

#include "files/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
namespace {

struct FormatCase {
  double value;
  int digits;
  const char* expected;
  friend void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.expected << " (" << c.digits << " digits)";
  }
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, WritesTheLegacyForm) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatNumber(c.value, c.digits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SixDigits, FormatTable,
    ::testing::Values(
        // Rounded from the 17-digit form, half away from zero.
        FormatCase{100.0025, 6, "100.003"}, FormatCase{2949365, 6, "2.94937e+006"},
        FormatCase{1234567, 6, "1.23457e+006"}, FormatCase{0.0000123, 6, "1.23e-005"},
        FormatCase{999999.5, 6, "1e+006"}, FormatCase{123456.5, 6, "123457"},
        FormatCase{-123456.5, 6, "-123457"}, FormatCase{-0.0, 6, "-0"}, FormatCase{0.0, 6, "0"},
        FormatCase{115.75, 6, "115.75"}, FormatCase{27.123456, 6, "27.1235"},
        FormatCase{812.3456, 6, "812.346"}, FormatCase{100000, 6, "100000"},
        FormatCase{88, 6, "88"}, FormatCase{-85.579123, 6, "-85.5791"},
        // The limits of the plain form.
        FormatCase{0.0001, 6, "0.0001"}, FormatCase{0.00001, 6, "1e-005"},
        FormatCase{0.000123456789, 6, "0.000123457"}, FormatCase{999999.4, 6, "999999"},
        FormatCase{99999.95, 6, "99999.9"}, FormatCase{99999.96, 6, "100000"},
        FormatCase{1e100, 6, "1e+100"}, FormatCase{1.5e308, 6, "1.5e+308"},
        FormatCase{1e-300, 6, "1e-300"},
        FormatCase{std::numeric_limits<double>::denorm_min(), 6, "4.94066e-324"},
        FormatCase{std::numeric_limits<double>::max(), 6, "1.79769e+308"},
        // Non-finite values, whatever the digits.
        FormatCase{std::numeric_limits<double>::infinity(), 6, "1.#INF"},
        FormatCase{-std::numeric_limits<double>::infinity(), 3, "-1.#INF"},
        FormatCase{std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u}), 6, "-1.#IND"},
        FormatCase{std::numeric_limits<double>::quiet_NaN(), 6, "1.#QNAN"},
        FormatCase{std::bit_cast<double>(std::uint64_t{0xFFF8000000000001u}), 6, "-1.#QNAN"},
        FormatCase{std::bit_cast<double>(std::uint64_t{0x7FF0000000000001u}), 17, "1.#QNAN"}));

INSTANTIATE_TEST_SUITE_P(
    OtherDigits, FormatTable,
    ::testing::Values(FormatCase{0.5, 1, "0.5"}, FormatCase{9.5, 1, "1e+001"},
                      FormatCase{0.95, 1, "0.9"}, FormatCase{0.25, 1, "0.3"},
                      FormatCase{-0.25, 1, "-0.3"}, FormatCase{1234567, 17, "1234567"},
                      FormatCase{0.1, 17, "0.10000000000000001"},
                      FormatCase{123456789012345678.0, 17, "1.2345678901234568e+017"},
                      FormatCase{1e16, 17, "10000000000000000"}, FormatCase{1e17, 17, "1e+017"},
                      FormatCase{880.0, 3, "880"}, FormatCase{855.791, 3, "856"},
                      FormatCase{855.791, 2, "8.6e+002"}));

TEST(FormatNumber, InvalidOperationGivesTheMinusIndForm) {
  volatile double zero = 0.0;
  EXPECT_EQ(FormatNumber(zero / zero), "-1.#IND");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity() * zero), "-1.#IND");
}

// ---- The reference model -------------------------------------------------
//
// The exact decimal value of a double, by big-integer arithmetic in base
// 10^9, then the two roundings done on digit strings: to 17 digits as the
// nearest (ties to even, as an exact conversion rounds), then to P digits
// half away from zero.

struct Decimal {
  std::string digits;  // significant digits, no leading zero
  int exponent = 0;    // value = 0.d1d2d3... * 10^(exponent + 1)
};

Decimal ExactDecimal(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int twos = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;

  std::vector<std::uint64_t> limbs = {mantissa % 1000000000u, mantissa / 1000000000u % 1000000000u,
                                      mantissa / 1000000000000000000u};
  auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t x = limb * factor + carry;
      limb = x % 1000000000u;
      carry = x / 1000000000u;
    }
    while (carry != 0) {
      limbs.push_back(carry % 1000000000u);
      carry /= 1000000000u;
    }
  };
  int fractionDigits = 0;
  if (twos >= 0) {
    for (; twos >= 20; twos -= 20) multiply(std::uint64_t{1} << 20);
    multiply(std::uint64_t{1} << twos);
  } else {
    // m * 2^-k = m * 5^k / 10^k
    fractionDigits = -twos;
    int k = -twos;
    for (; k >= 13; k -= 13) multiply(1220703125u);  // 5^13
    std::uint64_t rest = 1;
    while (k-- > 0) rest *= 5;
    multiply(rest);
  }
  std::string text;
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    std::string part = std::to_string(*it);
    text += text.empty() ? part : std::string(9 - part.size(), '0') + part;
  }
  const std::size_t first = text.find_first_not_of('0');
  Decimal d;
  d.digits = text.substr(first);
  d.exponent = static_cast<int>(d.digits.size()) - 1 - fractionDigits;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds d to n digits (pads it with zeros when it has fewer).
void RoundDigits(Decimal& d, std::size_t n, bool tiesToEven) {
  if (d.digits.size() <= n) {
    d.digits.resize(n, '0');
    return;
  }
  const std::string rest = d.digits.substr(n);
  d.digits.resize(n);
  bool up = rest[0] > '5' || (rest[0] == '5' && !tiesToEven);
  if (rest[0] == '5' && tiesToEven) {
    const bool exactTie = rest.find_first_not_of('0', 1) == std::string::npos;
    up = !exactTie || (d.digits.back() - '0') % 2 == 1;
  }
  if (!up) return;
  for (std::size_t i = n; i-- > 0;) {
    if (d.digits[i] != '9') {
      ++d.digits[i];
      return;
    }
    d.digits[i] = '0';
  }
  d.digits.insert(d.digits.begin(), '1');
  d.digits.pop_back();
  ++d.exponent;
}

// The text of d, rounded to p digits, in the legacy layout.
std::string LaidOut(const std::string& sign, const Decimal& d, int p) {
  std::string kept = d.digits;
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  const int x = d.exponent;
  if (x < -4 || x >= p) {
    std::string e = std::to_string(x < 0 ? -x : x);
    e.insert(0, e.size() < 3 ? 3 - e.size() : 0, '0');
    return sign + kept.substr(0, 1) + (kept.size() > 1 ? "." + kept.substr(1) : "") + "e" +
           (x < 0 ? "-" : "+") + e;
  }
  if (x < 0) return sign + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + kept;
  const auto whole = static_cast<std::size_t>(x + 1);
  std::string intPart = d.digits.substr(0, whole);
  std::string frac = kept.size() > whole ? kept.substr(whole) : "";
  return sign + intPart + (frac.empty() ? "" : "." + frac);
}

std::string Reference(double value, int p) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0) return sign + "0";
  Decimal d = ExactDecimal(std::fabs(value));
  RoundDigits(d, 17, /*tiesToEven=*/true);
  RoundDigits(d, static_cast<std::size_t>(p), /*tiesToEven=*/false);
  return LaidOut(sign, d, p);
}

// The same form with the C library's printf for the 17 digits ("%.16e",
// the nearest decimal, ties to even), and the rounding to p digits half
// away from zero from them: a second reference, independent of the model's
// big-integer expansion, that can be run on millions of values.
std::string PrintfReference(double value, int p) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0) return sign + "0";
  char text[40];
  std::snprintf(text, sizeof text, "%.16e", std::fabs(value));
  Decimal d;
  d.digits = std::string(1, text[0]) + std::string(text + 2, 16);
  d.exponent = std::atoi(text + 19);
  RoundDigits(d, static_cast<std::size_t>(p), /*tiesToEven=*/false);
  return LaidOut(sign, d, p);
}

TEST(ReferenceModel, AgreesWithKnownExpansions) {
  EXPECT_EQ(ExactDecimal(0.5).digits, "5");
  EXPECT_EQ(ExactDecimal(0.1).digits, "1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(ExactDecimal(0.1).exponent, -1);
  EXPECT_EQ(ExactDecimal(1e23).digits, "99999999999999991611392");
  EXPECT_EQ(Reference(100.0025, 6), "100.003");
  EXPECT_EQ(Reference(0.0000123, 6), "1.23e-005");
}

// Values that sit on or near the rounding boundaries of every digit count,
// and random bit patterns over the whole finite range.
std::vector<double> SweepValues() {
  std::mt19937_64 rng(20241230);
  std::vector<double> values;
  std::uniform_int_distribution<int> length(1, 17), exponent(-30, 30);
  for (int i = 0; i < 6000; ++i) {
    // A decimal with a "5" (or "49", "51") behind a random number of digits.
    std::string text = std::to_string(rng() % 100000000000000000u);
    text.resize(static_cast<std::size_t>(length(rng)));
    static const char* const kTails[] = {"5", "49999", "50001", "45", "55"};
    text += kTails[rng() % 5];
    text += "e" + std::to_string(exponent(rng));
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    values.push_back(rng() % 2 ? v : -v);
  }
  for (int i = 0; i < 6000; ++i) {
    double v;
    do v = std::bit_cast<double>(rng());
    while (!std::isfinite(v));
    values.push_back(v);
  }
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<double>(rng() % 10000000) / 10000.0);
  return values;
}

TEST(FormatNumber, SweepMatchesTheReferenceAtEveryDigitCount) {
  int mismatches = 0;
  for (const double v : SweepValues()) {
    for (int p = 1; p <= kMaxDigits; ++p) {
      const std::string actual = FormatNumber(v, p);
      const std::string expected = Reference(v, p);
      if (actual != expected && ++mismatches <= 10) {
        ADD_FAILURE() << std::hexfloat << v << " at " << p << " digits: " << actual
                      << " != " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The range the formatter rounds by integer arithmetic, [1e-5, 1e17), with
// the cases that decide it: decimals with a 5 (or next to one) just behind
// each digit count, doubles whose exact expansion ends in a 5 at the 18th
// digit (ties of the rounding to 17 digits), the neighbours of the powers of
// ten (where the decimal exponent changes), and resampled-looking values.
std::vector<double> IntegerRangeValues() {
  std::mt19937_64 rng(20261230);
  std::vector<double> values;
  std::uniform_int_distribution<int> length(1, 17), exponent(-5, 16);
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(rng() % 100000000000000000u);
    const auto digits = static_cast<std::size_t>(length(rng));
    text.resize(std::min(digits, text.size()));
    static const char* const kTails[] = {"5", "49999", "50001", "4999999999", "5000000001"};
    text += kTails[rng() % 5];
    const int x = exponent(rng) - static_cast<int>(text.size()) + 1;
    text += "e" + std::to_string(x);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    values.push_back(v);
  }
  // m * 2^-k with m of 50 to 53 bits: 16 integer digits and a fraction of
  // k bits, so the expansion has 17 to 20 digits and often ends in 5.
  for (int i = 0; i < 20000; ++i) {
    const int bits = 50 + static_cast<int>(rng() % 4);
    const std::uint64_t m = (rng() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
    const int k = 1 + static_cast<int>(rng() % 6);
    values.push_back(std::ldexp(static_cast<double>(m), -k));
  }
  for (int p = -5; p <= 17; ++p) {
    const double power = std::pow(10.0, p);
    double v = power;
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 8; ++step, v = std::nextafter(v, 1e300)) values.push_back(v);
  }
  std::uniform_real_distribution<double> interval(300.0, 2000.0);
  for (int i = 0; i < 5000; ++i) values.push_back(interval(rng));
  return values;
}

TEST(FormatNumber, IntegerRangeMatchesTheReferenceAtEveryDigitCount) {
  int mismatches = 0;
  for (const double v : IntegerRangeValues()) {
    for (int p = 1; p <= kMaxDigits; ++p) {
      for (const double signed_value : {v, -v}) {
        const std::string actual = FormatNumber(signed_value, p);
        const std::string expected = Reference(signed_value, p);
        if (actual != expected && ++mismatches <= 10) {
          ADD_FAILURE() << std::hexfloat << signed_value << " at " << p << " digits: " << actual
                        << " != " << expected;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A million doubles against printf, each at 6, 17 and one digit count in
// turn (the sweeps above take every count on fewer values): random bit
// patterns over the whole finite range (subnormals among them), values
// spread evenly over every decade from 1e-310 to 1e20, the neighbours of
// every power of ten, and resampled-looking values with ties of every
// length behind them.
TEST(FormatNumber, MillionValuesMatchPrintf) {
  std::mt19937_64 rng(20260103);
  std::vector<double> values;
  values.reserve(1'000'000);
  while (values.size() < 300'000) {
    const double v = std::bit_cast<double>(rng());
    if (std::isfinite(v)) values.push_back(v);
  }
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-310, 20);
  while (values.size() < 600'000) {
    values.push_back(mantissa(rng) * std::pow(10.0, decade(rng)));
  }
  for (int x = -323; x <= 308; ++x) {
    double v = std::pow(10.0, x);
    for (int step = 0; step < 8; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 16; ++step, v = std::nextafter(v, HUGE_VAL)) values.push_back(v);
  }
  std::uniform_real_distribution<double> interval(300.0, 2000.0);
  while (values.size() < 1'000'000) {
    // A whole tie (..5) behind 1 to 16 digits, or a plain interval.
    const int digits = 1 + static_cast<int>(rng() % 16);
    const double v = interval(rng);
    const double scale = std::pow(10.0, digits - 4);
    values.push_back(rng() % 2 ? (std::floor(v * scale) + 0.5) / scale : v);
  }
  int mismatches = 0;
  char out[kMaxFormattedLength];
  for (const double v : values) {
    // The default and the longest digit counts, and one other in turn.
    for (const int p : {kDefaultDigits, kMaxDigits, 1 + static_cast<int>(rng() % kMaxDigits)}) {
      const std::size_t n = FormatNumber(v, p, out);
      const std::string expected = PrintfReference(v, p);
      if (std::string_view(out, n) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << std::hexfloat << v << " at " << p << " digits: "
                      << std::string_view(out, n) << " != " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FormatNumber, SeventeenDigitsConvertBackExactly) {
  for (const double v : SweepValues()) {
    const std::string text = FormatNumber(v, kMaxDigits);
    // from_chars takes the exponent form with any number of digits.
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
  }
}

TEST(FormatNumber, FitsTheBufferForTheLongestTexts) {
  for (const double v : {-1.2345678901234567e-308, -0.00012345678901234567, -12345678901234567.0,
                         -std::numeric_limits<double>::denorm_min()}) {
    EXPECT_LE(FormatNumber(v, kMaxDigits).size(), 24u);
  }
}

}  // namespace
}  // namespace vesk
