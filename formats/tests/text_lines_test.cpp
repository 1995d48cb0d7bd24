// The lines and numbers the text formats share.

#include "formats/text_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesk::formats {
namespace {

TEST(SplitLines, EveryKindOfLineBreakEndsOneLine) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF, CR LF, lone CR, empty line", "a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
      {"CR at the end", "a\r", {"a"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"byte-order mark", "\xEF\xBB\xBFrr\n1\n", {"rr", "1"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TextLine> lines = SplitLines(c.data);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].number, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(lines[i].text, c.lines[i]);
    }
  }
}

TEST(WithoutEndOfFileMark, ACtrlZEndsTheTextOnlyWhereNothingFollows) {
  EXPECT_EQ(WithoutEndOfFileMark("rr\r\n800\r\n\x1A"), "rr\r\n800\r\n");
  EXPECT_EQ(WithoutEndOfFileMark("800\x1A\r\n\x1A\x1A  \n"), "800");
  EXPECT_EQ(WithoutEndOfFileMark("800\n\x1A"
                                 "810\n"),
            "800\n\x1A"
            "810\n");
  EXPECT_EQ(WithoutEndOfFileMark("800\n"), "800\n");
}

TEST(ParseNumber, TheWholeFieldInThePlainGrammar) {
  EXPECT_EQ(ParseNumber("+812"), 812.0);
  EXPECT_EQ(ParseNumber("0.812"), 0.812);
  EXPECT_EQ(ParseNumber(".5e1"), 5.0);
  for (const char* bad : {"", "-", ".", "1e", "1e+", "inf", "nan", "0x10", "8,1", "1 ", "1e999"}) {
    EXPECT_FALSE(ParseNumber(bad)) << bad;
  }
}

// The line MultiWordLineFinder finds in `text`, fed byte by byte: the
// definition, as no 16-byte block arrives whole.
std::int64_t FirstMultiWordLineByteByByte(const std::string& text) {
  MultiWordLineFinder finder;
  for (const char c : text) finder.Feed(std::string_view(&c, 1));
  return finder.line();
}

TEST(Quoted, WellFormedUtf8AsWrittenEveryOtherByteEscaped) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t maxShown;
    const char* quoted;
  };
  const Case cases[] = {
      {"ASCII, a quote and a backslash", "RR \"a\\b\"", 40, "\"RR \\\"a\\\\b\\\"\""},
      {"Japanese as written", "心拍間隔 (ms)", 40, "\"心拍間隔 (ms)\""},
      {"the highest code point", "\xF4\x8F\xBF\xBF", 40, "\"\xF4\x8F\xBF\xBF\""},
      {"controls", "a\tb\n\x7F", 40, "\"a\\x09b\\x0A\\x7F\""},
      {"a byte of Latin-1", "caf\xE9", 40, "\"caf\\xE9\""},
      {"an overlong slash", "\xC0\xAF", 40, "\"\\xC0\\xAF\""},
      {"a surrogate", "\xED\xA0\x80", 40, "\"\\xED\\xA0\\x80\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 40, "\"\\xF4\\x90\\x80\\x80\""},
      {"a byte-order mark", "\xEF\xBB\xBF" "800", 40, "\"\\xEF\\xBB\\xBF800\""},
      {"a C1 control and a direction mark", "\xC2\x85\xE2\x80\xAE", 40,
       "\"\\xC2\\x85\\xE2\\x80\\xAE\""},
      {"cut inside a character", "ab心", 4, "\"ab\\xE5\\xBF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Quoted(c.text, c.maxShown), c.quoted);
  }
}

TEST(MultiWordLineFinder, FindsTheFirstLineOfTwoWords) {
  const struct {
    const char* text;
    std::int64_t line;
  } cases[] = {
      {"800\n810\n", 0},
      {"800\n810 5\n", 2},
      {"  800 \n\t810\t\n", 0},      // blanks around one word
      {"800\r\n810\r\n1 2\r\n", 3},  // CR LF is one break
      {"800\r810\r1 2\r", 3},        // so is a lone CR
      {"800\n\x1A 1 2\n", 0},        // nothing counts after a Ctrl-Z
      {"0000000000000008\n0000000000000 9\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MultiWordLineFinder finder;
    finder.Feed(c.text);
    EXPECT_EQ(finder.line(), c.line);
    EXPECT_EQ(FirstMultiWordLineByteByByte(c.text), c.line);
  }
}

// Files of one number a line, with a second word, a CR, a Ctrl-Z or blanks
// here and there, fed in pieces of any size: the blocks taken 16 bytes at a
// time find what byte by byte finds.
TEST(MultiWordLineFinder, InBlocksAsByteByByte) {
  std::mt19937_64 random(20261230);
  const std::string alphabet = "0123456789.\n\r \t\x1A";
  for (int round = 0; round < 4000; ++round) {
    // Mostly digits and LFs, so that whole blocks of one-word lines occur;
    // each other byte rarely, at a rate of its own for the round.
    std::uniform_int_distribution<int> rare(0, 200 + round % 400);
    std::uniform_int_distribution<std::size_t> lines(1, 120), digits(0, 18);
    std::string text;
    for (std::size_t l = lines(random); l > 0; --l) {
      for (std::size_t d = digits(random); d > 0; --d) {
        const int r = rare(random);
        text += r < 6 ? alphabet[11 + r % 5] : alphabet[static_cast<std::size_t>(r) % 11];
      }
      text += rare(random) < 8 ? "\r\n" : "\n";
    }
    const std::int64_t expected = FirstMultiWordLineByteByByte(text);
    MultiWordLineFinder finder;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 70)(random);
      finder.Feed(std::string_view(text).substr(at, size));
      at += size;
    }
    ASSERT_EQ(finder.line(), expected) << "round " << round << ": " << Quoted(text, 400);
  }
}

}  // namespace
}  // namespace vesk::formats
