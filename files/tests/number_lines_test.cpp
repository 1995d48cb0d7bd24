// Lines of numbers: FormatNumber's text and CR LF for every value, however
// the values are grouped. FormatNumber is held to the reference model in
// number_format_test.cpp; here it is the oracle. The values come in runs
// that share their decimal exponent, which is where the lines are
// formatted four or eight at a time, with the hard cases mixed into such
// runs; every way the processor runs is held to the one by one.

#include "files/number_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/line_kernels.h"
#include "files/number_format.h"

namespace vesk {
namespace {

std::string Expected(const std::vector<double>& values, int digits) {
  std::string text;
  for (const double v : values) text += FormatNumber(v, digits) + "\r\n";
  return text;
}

std::string Lines(const std::vector<double>& values, int digits) {
  std::string out(values.size() * kMaxLineLength, '\0');
  out.resize(FormatLines(values, digits, out.data()));
  return out;
}

// Reports the first line that differs, with its value.
void ExpectSameLines(const std::vector<double>& values, int digits) {
  const std::string actual = Lines(values, digits);
  const std::string expected = Expected(values, digits);
  if (actual == expected) return;
  std::size_t line = 0;
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()) && actual[i] == expected[i];
       ++i) {
    if (actual[i] == '\n') ++line;
  }
  ADD_FAILURE() << "at " << digits << " digits, line " << line << " (" << std::hexfloat
                << values[std::min(line, values.size() - 1)] << ") differs";
}

// Values of every decade of the fast range, sorted by magnitude so that
// neighbours share their exponent, with random signs: resampled-looking
// ones, short decimals, and decimals that end in 5 (or just beside it)
// behind 1 to 8 digits, which are the ties and near-ties of the rounding.
std::vector<double> RunsOfOneDecade(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> values;
  for (int x = -7; x <= 17; ++x) {
    const double scale = std::pow(10.0, x);
    for (int i = 0; i < 400; ++i) {
      double v = 0;
      switch (i % 4) {
        case 0: v = std::uniform_real_distribution<double>(1.0, 10.0)(rng) * scale; break;
        case 1: v = static_cast<double>(1000 + rng() % 9000) / 1000.0 * scale; break;
        default: {
          const int kept = 1 + static_cast<int>(rng() % 8);
          const double k = std::floor(std::uniform_real_distribution<double>(1.0, 10.0)(rng) *
                                      std::pow(10.0, kept - 1));
          v = (k + 0.5) * std::pow(10.0, x - kept + 1);
          if (i % 4 == 3) v = std::nextafter(v, rng() % 2 ? 0.0 : 1e300);
        }
      }
      values.push_back(v);
    }
  }
  std::sort(values.begin(), values.end());
  for (double& v : values) {
    if (rng() % 2) v = -v;
  }
  return values;
}

TEST(FormatLines, RunsOfOneDecadeGiveFormatNumbersText) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    const std::vector<double> values = RunsOfOneDecade(seed);
    for (int digits = 1; digits <= kMaxDigits; ++digits) ExpectSameLines(values, digits);
  }
}

// Each case among ordinary values of its decade, at each place of a run of
// eight (two of four), so that the run is formatted together only when the
// case allows it.
TEST(FormatLines, AnOddValueInARunOfFour) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    double neighbour;  // the other three values of the run
  } const cases[] = {
      {100.0025, 100.1234},   // a tie in the 17 digits: 100.003 at six
      {0.95, 0.9123},         // a tie at one digit, rounded down from 17 digits
      {999999.5, 999998.25},  // rounds up into the next decade: 1e+006
      {9.9999995, 9.1},       // the same at seven digits
      {1000.0, 999.9},        // exactly a power of ten, the decade's edge
      {0.001, 0.0012},        // an inexact power of ten
      {std::nextafter(0.001, 0.0), 0.00099},
      {1e-5, 1.5e-5},    // the lower end of the fast range
      {9.9e-6, 9.5e-6},  // below it
      {1e16, 2e16},      // above it
      {123456789.0, 223456789.0},
      {0.0, 0.0},
      {-0.0, 1.0},
      {nan, 800.0},
      {inf, 800.0},
      {-inf, -800.0},
      {std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u}), 800.0},
      {std::numeric_limits<double>::denorm_min(), 1e-310},
      {std::numeric_limits<double>::max(), 1e308},
      {812.0, 812.5},  // no fraction left at six digits
      {800.0, 800.0},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 8; ++at) {
      std::vector<double> values(15, c.neighbour);
      values[at] = c.value;
      for (int digits = 1; digits <= kMaxDigits; ++digits) ExpectSameLines(values, digits);
    }
  }
}

// Fewer than four values, and a remainder after whole runs, take the
// one-by-one way; their text is the same.
TEST(FormatLines, ShortSeriesAndRemainders) {
  for (std::size_t n = 0; n <= 9; ++n) {
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(785.123456789 + static_cast<double>(i));
    ExpectSameLines(values, 6);
  }
}

// Blocks of 1 to 64 values of one random decade (-7 to 17: fractions,
// whole numbers, both exponent forms and the values outside the fast
// range), each block one kind of value: drawn at random, short decimals, or
// ties and their neighbours at a random place, with random signs and now
// and then a tie, a power of ten or the next decade mixed in, so that runs
// of four and of eight are formatted together and interrupted everywhere.
std::vector<double> SweepOfDecades(std::uint64_t seed, std::size_t count) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::vector<double> values;
  values.reserve(count + 64);
  while (values.size() < count) {
    const int x = -7 + static_cast<int>(rng() % 25);
    const double scale = std::pow(10.0, x);
    const std::size_t n = 1 + rng() % 64;
    const int kind = static_cast<int>(rng() % 4);
    const bool mixedSigns = rng() % 2;
    const bool negative = rng() % 2;
    for (std::size_t i = 0; i < n; ++i) {
      double v = mantissa(rng) * scale;
      if (kind == 1) v = static_cast<double>(1 + rng() % 9999999) / 1e6 * scale;
      if (kind >= 2 || rng() % 32 == 0) {
        const int kept = 1 + static_cast<int>(rng() % 8);
        const double k = std::floor(mantissa(rng) * std::pow(10.0, kept - 1));
        v = (k + 0.5) * std::pow(10.0, x - kept + 1);
        if (kind == 3) v = std::nextafter(v, rng() % 2 ? 0.0 : 1e300);
      }
      if (rng() % 128 == 0) v = scale * (rng() % 2 ? 1.0 : 10.0);
      if (mixedSigns ? rng() % 2 : negative) v = -v;
      values.push_back(v);
    }
  }
  return values;
}

// Every way of laying out the lines that this processor runs gives the
// text of the values one by one, at every digit count.
TEST(FormatLines, EveryKernelGivesTheTextOfOneByOne) {
  const std::vector<double> values = SweepOfDecades(34, std::size_t{1} << 17);
  for (const LineKernel kernel : {LineKernel::kFourAtATime, LineKernel::kEightAtATime}) {
    if (!LineKernelRuns(kernel)) continue;
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
      std::string expected(values.size() * kMaxLineLength, '\0');
      expected.resize(FormatLinesWith(LineKernel::kOneByOne, values, digits, expected.data()));
      std::string actual(values.size() * kMaxLineLength, '\0');
      actual.resize(FormatLinesWith(kernel, values, digits, actual.data()));
      if (actual == expected) continue;
      const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(),
                                        expected.end());
      const auto line = static_cast<std::size_t>(std::count(expected.begin(), e, '\n'));
      FAIL() << "kernel " << static_cast<int>(kernel) << ", " << digits << " digits, line "
             << line << " (" << std::hexfloat << values[line] << ") differs";
    }
  }
}

}  // namespace
}  // namespace vesk
