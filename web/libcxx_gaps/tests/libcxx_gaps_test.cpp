// The page's stand-ins for what its libc++ lacks (libcxx_gaps.h), checked
// here against this build's own standard library (libstdc++), which has
// them all: the same text for every double, the same double, end and
// error for every text.

#include "web/libcxx_gaps/libcxx_gaps.h"

#include <gtest/gtest.h>

#include "tests/support/public_data.h"

#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::libcxx_gaps {
namespace {

std::string Text(std::to_chars_result r, char* first) {
  return r.ec == std::errc() ? std::string(first, r.ptr) : "error";
}

std::string StdShortest(double v) {
  char buf[400];
  return Text(std::to_chars(buf, buf + sizeof buf, v), buf);
}
std::string OurShortest(double v) {
  char buf[400];
  return Text(ShortestToChars(buf, buf + sizeof buf, v), buf);
}
std::string StdPrecision(double v, std::chars_format f, int p) {
  char buf[400];
  return Text(std::to_chars(buf, buf + sizeof buf, v, f, p), buf);
}
std::string OurPrecision(double v, std::chars_format f, int p) {
  char buf[400];
  return Text(PrecisionToChars(buf, buf + sizeof buf, v, f, p), buf);
}

// Doubles of every kind: edges, whole numbers around 2^53 and 10^k, and
// random bit patterns (any exponent) and random decimals of a few digits.
std::vector<double> Doubles() {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                0.5,
                                1e22,
                                1e23,
                                1e21,
                                123456789012345680000.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                1e15,
                                1e16,
                                1e17,
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                5e-324,
                                -5e-324,
                                2.2250738585072009e-308,
                                0.001,
                                0.0001,
                                1e-5,
                                1e-7,
                                123.456,
                                1066.0,
                                812.5,
                                3.0000000000000004,
                                0.30000000000000004,
                                299792458.0,
                                1.5e300,
                                4.9406564584124654e-324};
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
  }
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<std::int64_t> mantissa(0, 99999999);
  for (int i = 0; i < 200000; ++i) {
    values.push_back(static_cast<double>(mantissa(random)) * std::pow(10.0, exponent(random)));
  }
  for (int k = -20; k <= 25; ++k) {
    const double p = std::pow(10.0, k);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
  }
  return values;
}

TEST(LibcxxGaps, ShortestTextOfEveryDoubleIsTheStandardLibrarys) {
  int differ = 0;
  for (const double v : Doubles()) {
    const std::string ours = OurShortest(v), theirs = StdShortest(v);
    if (ours != theirs && ++differ <= 10) ADD_FAILURE() << theirs << " written as " << ours;
  }
  EXPECT_EQ(differ, 0);
  for (const double v :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(OurShortest(v), StdShortest(v));
  }
}

TEST(LibcxxGaps, TextWithAPrecisionIsTheStandardLibrarys) {
  struct Case {
    std::chars_format format;
    int lowest, highest;
  };
  const Case cases[] = {{std::chars_format::fixed, 0, 20},
                        {std::chars_format::scientific, 0, 17},
                        {std::chars_format::general, 1, 17}};
  const std::vector<double> values = Doubles();
  for (const Case& c : cases) {
    int differ = 0;
    for (std::size_t i = 0; i < values.size(); i += 7) {
      const double v = values[i];
      if (c.format == std::chars_format::fixed && std::fabs(v) > 1e300)
        continue;  // beyond the buffer
      const int p = c.lowest + static_cast<int>(i % (c.highest - c.lowest + 1));
      const std::string ours = OurPrecision(v, c.format, p), theirs = StdPrecision(v, c.format, p);
      if (ours != theirs && ++differ <= 10) ADD_FAILURE() << theirs << " written as " << ours;
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST(LibcxxGaps, ShortTextIsRefusedAsTheStandardLibraryRefusesIt) {
  char buf[4];
  const std::to_chars_result ours = ShortestToChars(buf, buf + sizeof buf, 123.25);
  const std::to_chars_result theirs = std::to_chars(buf, buf + sizeof buf, 123.25);
  EXPECT_EQ(ours.ec, theirs.ec);
  EXPECT_EQ(ours.ptr, theirs.ptr);
}

struct Parsed {
  std::errc ec;
  std::ptrdiff_t used;
  std::uint64_t bits;
  bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parsed& p) {
  return out << "ec " << static_cast<int>(p.ec) << ", " << p.used << " chars, bits " << std::hex
             << p.bits << std::dec;
}

// The value is set to a sentinel first, so that "left alone" shows.
template <class Parse>
Parsed Run(std::string_view text, std::chars_format format, Parse parse) {
  double value = -12345.5;
  const std::from_chars_result r = parse(text.data(), text.data() + text.size(), value, format);
  return {r.ec, r.ptr - text.data(), std::bit_cast<std::uint64_t>(value)};
}

Parsed Ours(std::string_view text, std::chars_format format = std::chars_format::general) {
  return Run(text, format, FromChars);
}
Parsed Theirs(std::string_view text, std::chars_format format = std::chars_format::general) {
  return Run(text, format, [](const char* f, const char* l, double& v, std::chars_format fm) {
    return std::from_chars(f, l, v, fm);
  });
}

TEST(LibcxxGaps, EdgesOfTheGrammarAndOfTheRangeReadAsTheStandardLibraryReadsThem) {
  const char* texts[] = {"",
                         "-",
                         "+1",
                         ".5",
                         "5.",
                         "-.5",
                         "1e",
                         "1e+",
                         "1e-",
                         "1e5x",
                         "1.5.2",
                         "00012",
                         "-0",
                         "0e999",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "-1e-400",
                         "4e-324",
                         "2e-324",
                         "3e-324",
                         "2.4703282292062328e-324",
                         "2.4703282292062327e-324",
                         "1e-320",
                         "2.2250738585072011e-308",
                         "1.7976931348623157e308",
                         "1.7976931348623159e308",
                         "inf",
                         "-inf",
                         "infinity",
                         "INF",
                         "infinit",
                         "nan",
                         "-nan",
                         "nan(123)",
                         "nanx",
                         "0x1p3",
                         "1,5",
                         " 1",
                         "1 ",
                         "9007199254740993",
                         "0.1",
                         "1066",
                         "772",
                         "0.000000000000000000000000000000000000000000001e300",
                         "123456789012345678901234567890e-20",
                         "1E5",
                         "e5",
                         ".",
                         "-."};
  for (const char* text : texts) {
    for (const std::chars_format format :
         {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
      EXPECT_EQ(Ours(text, format), Theirs(text, format))
          << '"' << text << "\" format " << static_cast<int>(format);
    }
  }
}

TEST(LibcxxGaps, TheTextOfEveryDoubleReadsBackAsTheStandardLibraryReadsIt) {
  int differ = 0;
  const std::vector<double> values = Doubles();
  for (std::size_t i = 0; i < values.size(); i += 3) {
    // The shortest text, and texts of fewer and more digits than it needs.
    for (const std::string& text :
         {StdShortest(values[i]), StdPrecision(values[i], std::chars_format::scientific, 12),
          StdPrecision(values[i], std::chars_format::scientific, 25)}) {
      if (Ours(text) != Theirs(text) && ++differ <= 10) ADD_FAILURE() << text;
    }
  }
  EXPECT_EQ(differ, 0);
}

// The public decimal corpus: each text reads as the bit pattern beside it,
// or is out of range where that pattern overflows or underflows to zero.
TEST(LibcxxGaps, TheDecimalCorpusReadsAsItsBitPatterns) {
  VESK_NEEDS_PUBLIC_DATA();
  for (const char* name : {"lemire-fast-float.txt", "tencent-rapidjson.txt"}) {
    std::ifstream in(test_support::PublicData(std::string("number-parsing/") + name));
    std::string f16, f32, f64, text;
    int lines = 0;
    while (in >> f16 >> f32 >> f64 >> text) {
      ++lines;
      const std::uint64_t bits = std::stoull(f64, nullptr, 16);
      const Parsed ours = Ours(text);
      EXPECT_EQ(ours, Theirs(text)) << text;
      if (ours.ec == std::errc()) {
        EXPECT_EQ(ours.bits, bits) << text;
      }
    }
    EXPECT_GT(lines, 3000) << name;
  }
}

}  // namespace
}  // namespace vesk::libcxx_gaps
