// The parser: the grammar, text mode, the places of errors, streaming in
// blocks, and the decimal conversion corpus.

#include "files/series_parser.h"
#include "tests/support/public_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <initializer_list>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace vesk {
namespace {

using namespace std::string_literals;

struct ParseCase {
  const char* name;
  std::string text;
  ParseStatus status;
  std::vector<double> values;  // the values read (before the failure)
  std::int64_t line;           // place and text of the failure
  std::int64_t column;
  std::string errorText;
  ParseCase(const char* n, std::string t, ParseStatus s, std::vector<double> v, std::int64_t l = 0,
            std::int64_t c = 0, std::string e = "")
      : name(n),
        text(std::move(t)),
        status(s),
        values(std::move(v)),
        line(l),
        column(c),
        errorText(std::move(e)) {}
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

void ExpectSameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual[i]), std::bit_cast<std::uint64_t>(expected[i]))
        << "value " << i << ": " << actual[i] << " != " << expected[i];
  }
}

void ExpectSameResult(const ParseResult& a, const ParseResult& b) {
  EXPECT_EQ(a.status, b.status);
  ExpectSameValues(a.values, b.values);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.text, b.text);
}

// Parsing `text` in pieces on each of `threads` gives the stream parser's
// result, the line of every value included.
void ExpectPiecesMatchStream(const std::string& text, ParseOptions options,
                             std::initializer_list<unsigned> threads) {
  options.recordLines = true;
  std::istringstream in(text);
  const ParseResult streamed = ParseSeries(in, options);
  for (const unsigned count : threads) {
    SCOPED_TRACE("threads " + std::to_string(count));
    options.threads = count;
    const ParseResult pieces = ParseSeries(text, options);
    ExpectSameResult(pieces, streamed);
    EXPECT_EQ(pieces.lines, streamed.lines);
  }
}

const std::vector<ParseCase>& Cases() {
  static const std::vector<ParseCase> cases = {
      // The loads of the help text's example, with and without a final break.
      {"HelpExample", "88\n85\n92\n80\n76", ParseStatus::Ok, {88, 85, 92, 80, 76}},
      {"FinalLineBreakAccepted", "88\n85\n92\n80\n76\n", ParseStatus::Ok, {88, 85, 92, 80, 76}},
      {"TrailingBlankLinesAndSpaces", "88\r\n85\r\n\r\n  \t", ParseStatus::Ok, {88, 85}},
      {"ThreeOnOneLine", "88 85 92", ParseStatus::Ok, {88, 85, 92}},
      {"BlankLinesBetween", "\n\n 1\n\n\n2 \n", ParseStatus::Ok, {1, 2}},
      {"AllSixSpaces", " \t1\v\f2\r3\n", ParseStatus::Ok, {1, 2, 3}},
      // Reads that stop where the number cannot go on.
      {"TwoPoints", "1.2.3", ParseStatus::Ok, {1.2, 0.3}},
      {"MinusSplits", "1-2", ParseStatus::Ok, {1, -2}},
      {"PlusSplits", "1+2", ParseStatus::Ok, {1, 2}},
      {"DoublePointSplits", "1..2", ParseStatus::Ok, {1.0, 0.2}},
      {"ExponentThenPoint", "1e5.5", ParseStatus::Ok, {1e5, 0.5}},
      {"LettersAfterNumber", "88abc\n85", ParseStatus::NotANumber, {88}, 1, 1, "88abc"},
      {"DecimalComma", "1,5", ParseStatus::NotANumber, {1}, 1, 1, "1,5"},
      {"HexPrefix", "0x10", ParseStatus::NotANumber, {0}, 1, 1, "0x10"},
      // The grammar's edge forms.
      {"PointForms", ".5 5. -.5 +5. 0.", ParseStatus::Ok, {0.5, 5, -0.5, 5, 0}},
      {"Signs", "+1 -1 -0 +0", ParseStatus::Ok, {1, -1, -0.0, 0}},
      {"Exponents", "1e5 1E-2 2.5e+3 .5e1 5.e1 7e0", ParseStatus::Ok, {1e5, 1e-2, 2.5e3, 5, 50, 7}},
      {"LeadingZeros", "007 000.0100 0e0", ParseStatus::Ok, {7, 0.01, 0}},
      {"ExponentWithoutDigits", "1e", ParseStatus::NotANumber, {}, 1, 1, "1e"},
      {"ExponentSignWithoutDigits", "2 1e+", ParseStatus::NotANumber, {2}, 1, 3, "1e+"},
      {"ExponentSignThenSpace", "1E- 5", ParseStatus::NotANumber, {}, 1, 1, "1E-"},
      {"ExponentAlone", "e5", ParseStatus::NotANumber, {}, 1, 1, "e5"},
      {"PointAlone", "1 . 2", ParseStatus::NotANumber, {1}, 1, 3, "."},
      {"SignAlone", "-", ParseStatus::NotANumber, {}, 1, 1, "-"},
      {"TwoSigns", "+-1", ParseStatus::NotANumber, {}, 1, 1, "+-1"},
      {"Infinity", "inf", ParseStatus::NotANumber, {}, 1, 1, "inf"},
      {"NotANumberText", "1\nnan", ParseStatus::NotANumber, {1}, 2, 1, "nan"},
      {"DigitGrouping", "1 000", ParseStatus::Ok, {1, 0}},
      {"Apostrophe", "1'000", ParseStatus::NotANumber, {1}, 1, 1, "1'000"},
      // Overflow and underflow fail; zero and subnormals do not.
      {"Overflow", "1\n1e400", ParseStatus::OutOfRange, {1}, 2, 1, "1e400"},
      {"NegativeOverflow", "-1e400", ParseStatus::OutOfRange, {}, 1, 1, "-1e400"},
      {"JustBelowOverflow", "1.7976931348623158e308", ParseStatus::Ok, {1.7976931348623157e308}},
      {"Underflow", "1e-400", ParseStatus::OutOfRange, {}, 1, 1, "1e-400"},
      {"UnderflowAfterNumber", "5-1e-400", ParseStatus::OutOfRange, {5}, 1, 1, "5-1e-400"},
      {"SmallestSubnormal",
       "4.9406564584124654e-324",
       ParseStatus::Ok,
       {std::numeric_limits<double>::denorm_min()}},
      {"ZeroWithHugeExponent", "0e-400 0.000e999", ParseStatus::Ok, {0, 0}},
      // Text mode: CR LF is one break, a lone CR is white space, Ctrl-Z ends.
      {"CrLfLines", "1\r\n2\r\nx", ParseStatus::NotANumber, {1, 2}, 3, 1, "x"},
      {"LoneCrStaysInLine", "1\r2 x", ParseStatus::NotANumber, {1, 2}, 1, 5, "x"},
      {"CtrlZAfterNumber", "1\n2\x1A", ParseStatus::Ok, {1, 2}},
      {"CtrlZAfterLineBreak", "1\n2\n\x1A", ParseStatus::Ok, {1, 2}},
      {"CtrlZEndsData",
       "12\x1A"
       "3 abc",
       ParseStatus::Ok,
       {12}},
      {"CtrlZFirst",
       "\x1A"
       "1",
       ParseStatus::NoNumbers,
       {},
       1,
       1,
       ""},
      // Bytes that are not white space.
      {"Nul", "1\0 2"s, ParseStatus::NotANumber, {1}, 1, 1, "1\0"s},
      {"ByteOrderMark",
       "\xEF\xBB\xBF"
       "1\n",
       ParseStatus::NotANumber,
       {},
       1,
       1,
       "\xEF\xBB\xBF"
       "1"},
      {"IdeographicSpace",
       "1\xE3\x80\x80"
       "2",
       ParseStatus::NotANumber,
       {1},
       1,
       1,
       "1\xE3\x80\x80"
       "2"},
      {"NoBreakSpace",
       "1\xA0"
       "2",
       ParseStatus::NotANumber,
       {1},
       1,
       1,
       "1\xA0"
       "2"},
      {"HeaderLine", "RR\n812\n", ParseStatus::NotANumber, {}, 1, 1, "RR"},
      {"PlaceInLaterLine", "88\n85\n 9x2 7", ParseStatus::NotANumber, {88, 85, 9}, 3, 2, "9x2"},
      {"LongRunCut",
       "1 "s + std::string(100, 'a'),
       ParseStatus::NotANumber,
       {1},
       1,
       3,
       std::string(kMaxErrorText, 'a') + "..."},
      // No number at all.
      {"Empty", "", ParseStatus::NoNumbers, {}, 1, 1, ""},
      {"WhiteSpaceOnly", " \r\n\t\n", ParseStatus::NoNumbers, {}, 3, 1, ""},
  };
  return cases;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReadsAndFailsWhereExpected) {
  const ParseCase& c = GetParam();
  const ParseResult r = ParseSeries(c.text);
  EXPECT_EQ(r.status, c.status) << ParseStatusText(r.status);
  ExpectSameValues(r.values, c.values);
  if (c.status != ParseStatus::Ok) {
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.column, c.column);
    EXPECT_EQ(r.text, c.errorText);
  }
}

// The stream parser cuts the data into blocks; every cut must give the
// result of the whole text, including runs that straddle two blocks.
TEST_P(ParseTable, StreamInBlocksGivesTheSameResult) {
  const ParseCase& c = GetParam();
  const ParseResult whole = ParseSeries(c.text);
  for (const std::size_t block : {1, 2, 3, 5, 8, 64}) {
    SCOPED_TRACE("block " + std::to_string(block));
    std::istringstream in(c.text);
    ParseOptions options;
    options.blockSize = block;
    ExpectSameResult(ParseSeries(in, options), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole text is cut after line breaks into one piece per thread; every
// cut must give the result of the stream parser, which parses on one.
TEST_P(ParseTable, PiecesOnThreadsGiveTheSameResult) {
  ExpectPiecesMatchStream(GetParam().text, ParseOptions{}, {1u, 2u, 3u, 5u, 8u});
}

// The same for a recording of some thousand lines, with a failure or the
// limit in a late piece, and pieces of white space only.
TEST(ParseSeries, LongTextInPiecesGivesTheSameResult) {
  std::string recording;
  for (int i = 0; i < 3000; ++i)
    recording += std::to_string(700 + i % 200) + (i % 3 ? "\r\n" : "\n");
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxCount;
  };
  const Case cases[] = {
      {"whole", recording, 3000},
      {"failure late", recording + "88abc\n812\n", 5000},
      {"out of range late", recording + "1e400\n", 5000},
      {"limit", recording, 2999},
      {"blank first half", std::string(20000, '\n') + recording, 3000},
      {"blank only", std::string(20000, '\n') + " \r\n", 3000},
      {"several a line", recording + "1 2\r3\t4\n", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOptions options;
    options.maxCount = c.maxCount;
    ExpectPiecesMatchStream(c.text, options, {0u, 2u, 7u});
  }
}

TEST(ParseSeries, StopsAtTheFirstNumberBeyondTheLimit) {
  ParseOptions options;
  options.maxCount = 2;
  const ParseResult over = ParseSeries("1 2 3 4", options);
  EXPECT_EQ(over.status, ParseStatus::TooManyValues);
  ExpectSameValues(over.values, {1, 2});
  EXPECT_EQ(over.column, 5);

  options.maxCount = 3;
  EXPECT_EQ(ParseSeries("1 2 3\n", options).status, ParseStatus::Ok);
  // A failed read beyond the limit is reported as what it is.
  options.maxCount = 2;
  EXPECT_EQ(ParseSeries("1 2 x", options).status, ParseStatus::NotANumber);

  // The usual number is read by a fast path when enough bytes follow it:
  // blank lines after the last value let it run up to the limit too.
  const std::string blanks(24, '\n');
  options.maxCount = 3;
  const ParseResult atLimit = ParseSeries("700\n800\n900\n" + blanks, options);
  EXPECT_EQ(atLimit.status, ParseStatus::Ok);
  ExpectSameValues(atLimit.values, {700, 800, 900});
  options.maxCount = 2;
  const ParseResult pastLimit = ParseSeries("700\n800\n900\n" + blanks, options);
  EXPECT_EQ(pastLimit.status, ParseStatus::TooManyValues);
  ExpectSameValues(pastLimit.values, {700, 800});
  EXPECT_EQ(pastLimit.line, 3);
  EXPECT_EQ(pastLimit.column, 1);
}

TEST(ParseSeries, RecordsTheLineOfEveryNumber) {
  ParseOptions options;
  options.recordLines = true;
  const std::string text = "1\n\n2 3\r\n4\r5\n";
  const ParseResult whole = ParseSeries(text, options);
  EXPECT_EQ(whole.lines, (std::vector<std::int64_t>{1, 3, 3, 4, 4}));
  options.blockSize = 1;
  std::istringstream in(text);
  EXPECT_EQ(ParseSeries(in, options).lines, whole.lines);
}

// A stream buffer that hands out its text and then fails like a disk.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("device error"); }

 private:
  std::string text_;
};

TEST(ParseSeries, StreamFailureIsAReadErrorNotTheEnd) {
  FailingBuffer buffer("1\n2\n");
  std::istream in(&buffer);
  ParseOptions options;
  options.blockSize = 3;
  EXPECT_EQ(ParseSeries(in, options).status, ParseStatus::ReadError);

  std::ifstream missing("/nonexistent/vesk/input.txt", std::ios::binary);
  EXPECT_EQ(ParseSeries(missing).status, ParseStatus::ReadError);
}

// The conversion corpus: every text gives the bit pattern of its nearest
// double, or fails when that overflows or underflows to zero.
struct CorpusLine {
  std::uint64_t bits;
  std::string text;
};

std::vector<CorpusLine> ReadCorpus(const std::string& name) {
  std::ifstream in(test_support::PublicData("number-parsing/" + name));
  std::vector<CorpusLine> lines;
  std::string f16, f32, f64, text;
  while (in >> f16 >> f32 >> f64 >> text) lines.push_back({std::stoull(f64, nullptr, 16), text});
  return lines;
}

bool NonzeroBeforeExponent(const std::string& text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

class Corpus : public ::testing::TestWithParam<const char*> {};

TEST_P(Corpus, EveryTextConvertsToItsBitPattern) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::vector<CorpusLine> corpus = ReadCorpus(GetParam());
  ASSERT_GT(corpus.size(), 3000u);
  std::string inRange;  // every convertible text, one per line
  std::vector<double> expected;
  int outOfRange = 0;
  for (const CorpusLine& line : corpus) {
    SCOPED_TRACE(line.text);
    const ParseResult r = ParseSeries(line.text);
    const bool overflows = line.bits == 0x7FF0000000000000u;
    const bool underflows = line.bits == 0 && NonzeroBeforeExponent(line.text);
    if (overflows || underflows) {
      ++outOfRange;
      EXPECT_EQ(r.status, ParseStatus::OutOfRange);
      continue;
    }
    ASSERT_EQ(r.status, ParseStatus::Ok);
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.values[0]), line.bits);
    inRange += line.text + "\r\n";
    expected.push_back(std::bit_cast<double>(line.bits));
  }
  EXPECT_GT(outOfRange, 0);

  // The same texts as one file, streamed in blocks that cut through them.
  std::istringstream in(inRange);
  ParseOptions options;
  options.blockSize = 97;
  const ParseResult all = ParseSeries(in, options);
  EXPECT_EQ(all.status, ParseStatus::Ok);
  ExpectSameValues(all.values, expected);
}

// Numbers of up to 15 digits without an exponent are converted without
// from_chars; they must give its bits: random digits with the point
// anywhere, 15 and 16 digits (the limit), signs and leading zeros.
TEST(ParseSeries, ShortNumbersConvertLikeFromChars) {
  std::mt19937_64 rng(15);
  std::string text;
  std::vector<double> expected;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t length = 1 + rng() % 16;
    std::string digits;
    for (std::size_t k = 0; k < length; ++k) digits += static_cast<char>('0' + rng() % 10);
    const std::size_t point = rng() % (length + 2);  // length + 1: no point
    if (point <= length) digits.insert(point, ".");
    static const char* const kSigns[] = {"", "", "-", "+"};
    const std::string number = kSigns[rng() % 4] + digits;
    double v = 0;
    const char* first = number[0] == '+' ? number.data() + 1 : number.data();
    ASSERT_EQ(std::from_chars(first, number.data() + number.size(), v).ec, std::errc{}) << number;
    text += number + "\r\n";
    expected.push_back(v);
  }
  ParseOptions options;
  options.threads = 1;
  const ParseResult r = ParseSeries(text, options);
  ASSERT_EQ(r.status, ParseStatus::Ok);
  ExpectSameValues(r.values, expected);
}

INSTANTIATE_TEST_SUITE_P(NumberParsing, Corpus,
                         ::testing::Values("lemire-fast-float.txt", "tencent-rapidjson.txt"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('-'));
                         });

}  // namespace
}  // namespace vesk
