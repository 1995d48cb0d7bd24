// The choice of reader by content, then by extension.

#include "formats/format_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/public_data.h"
#include "tests/support/fit_writer.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

// The first 256 bytes of an EDF (or BDF) header: its version, spaces,
// one signal at byte 252.
std::string Edf(std::string version) {
  std::string h = version;
  // Pads a short version with spaces up to the full length, so byte 252 exists when the next line
  // replaces it.
  h.resize(256, ' ');
  h.replace(252, 1, "1");
  return h;
}

// The cases fix an order. A FIT or EDF header wins over any name tried here, then an annotation's
// name wins for binary data, then the first line with content decides, and the extension counts
// only when that line says nothing.
TEST(FormatChoice, ContentFirstThenExtension) {
  struct Case {
    const char* what;
    // The extension is read without regard to case, and a folder may stand before the name. The
    // name "-" has no extension, which leaves the content to decide.
    const char* name;
    // Data with zero bytes is given with its length, as it would otherwise end at the first zero.
    std::string data;
    RecordingFormat format;
  };
  using F = RecordingFormat;
  // A single line of three or more numbers is one series only if no other line with content
  // follows; two numbers could also be an index and an interval, so they go to the table reader.
  // In the last case "8a" fills bytes 4094 and 4095 and the comma is byte 4096, so a look at the
  // first 4096 bytes alone would miss the separator.
  const Case cases[] = {
      {"one number a line", "a.txt", "800\n810\n", F::Plain},
      {"plain even named .csv", "a.csv", "800\n810\n", F::Plain},
      {"a typo later stays plain", "a.txt", "800\n8,5\n", F::Plain},
      {"a stray byte later stays plain", "a.txt", "88\n\x01\n", F::Plain},
      {"two-column software text", "a.txt", "0.000 0.809\n0.809 0.809\n1.585 0.776\n", F::Csv},
      {"two numbers a line: columns, never one series", "a.txt", "800 810\n820 830\n", F::Csv},
      {"index and interval, tab, .tsv", "a.tsv", "1\t800\n2\t810\n", F::Csv},
      {"a later line of two is the plain reader's caller's", "a.txt", "800\n810 820\n", F::Plain},
      {"a list on one line is one series", "a.txt", "800 810 820 805\n", F::Plain},
      {"with tabs, blank lines and an end mark", "a.tsv", "\r\n800\t810\t820\r\n\r\n\x1A", F::Plain},
      {"a line of two stays ambiguous", "a.txt", "800 810\n", F::Csv},
      {"a line of three with a later line is a table", "a.txt", "800 810 820\n830\n", F::Csv},
      {"a list with commas is a table", "a.txt", "800,810,820\n", F::Csv},
      {"HRM by its sections", "a.txt", "\r\n[Params]\r\nInterval=238\r\n", F::Hrm},
      {"HRM with a byte-order mark", "-", "\xEF\xBB\xBF[Params]\n", F::Hrm},
      {"annotations only by their name", "rec", std::string("\x49\x04\xE9\x04\x00\x00", 6),
       F::Plain},
      {"binary that is no annotation file", "-", std::string(64, '\0'), F::Plain},
      {"annotations that start like a number", "r.atr",
       std::string("\x35\x20\x38\x20\x0A\x00\x00\x00", 8), F::Wfdb},
      {"binary named as annotations", "r.qrs", std::string(64, '\0'), F::Wfdb},
      {"FIT by its header, whatever the name", "r.atr", test_support::FitWriter(12).Bytes(),
       F::Fit},
      {"unknown word, .fit", "a.FIT", "hello\n", F::Fit},
      {"EDF by its header, whatever the name", "r.atr", Edf("0"), F::Edf},
      {"BDF by its header", "-", Edf("\xFF" "BIOSEMI"), F::Edf},
      {"a text that starts as EDF's version but has no signals", "a.txt", "0\n800\n", F::Plain},
      {"CSV header", "a.txt", "time,rri\n1,790\n", F::Csv},
      {"one-column header", "a.txt", "RR interval (ms)\n790\n", F::Csv},
      {"date and interval", "a.txt", "2026-04-24T14:10:16.752;937\n", F::Csv},
      {"unknown word, .csv", "a.CSV", "hello\n790\n", F::Csv},
      {"unknown word, .hrm", "a.hrm", "hello\n", F::Hrm},
      {"unknown word, .qrs", "d/rec.qrs", "hello\n", F::Wfdb},
      {"unknown word, the annotator's", "rec.ecg", "hello\n", F::Wfdb},
      {"unknown word, no known extension", "a.txt", "88abc\n85\n", F::Plain},
      {"empty", "a.txt", "", F::Plain},
      {"first line beyond the first block", "a.txt", std::string(5000, '\n') + "[Params]\n",
       F::Hrm},
      {"first line across a block's end", "a.txt", std::string(4094, ' ') + "8a,b\n", F::Csv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The third argument is a further extension to take for annotations. It is the same for all
    // cases, but only rec.ecg depends on it.
    EXPECT_EQ(ChooseFormat(c.name, c.data, "ecg"), c.format);
    // The content's choice, where it makes one, is the choice.
    if (const auto byContent = FormatByContent(c.name, c.data, "ecg")) {
      // FormatByContent may give nothing where the extension or the fallback to Plain decides;
      // when it does answer, the two functions must not disagree.
      EXPECT_EQ(*byContent, c.format);
    }
  }
}

// What a folder's listing takes for recordings: the content alone decides;
// a name without content to go by gives nothing.
TEST(FormatChoice, ByContentAloneNamesNoFormatWhereOnlyTheNameWould) {
  struct Case {
    const char* what;
    const char* name;
    std::string data;
    // Holds nullopt where ChooseFormat would still answer from the name or fall back to Plain, as
    // it does for "hello" in a.hrm and for an empty file.
    std::optional<RecordingFormat> format;
  };
  using F = RecordingFormat;
  // Annotations need both signs: 64 zero bytes are Wfdb as r.atr and nothing as r.dat.
  const Case cases[] = {
      {"numbers", "a.txt", "800\n810\n", F::Plain},
      {"a table", "a.txt", "time,rri\n1,790\n", F::Csv},
      {"HRM", "a.txt", "[Params]\nInterval=238\n", F::Hrm},
      {"FIT", "a.bin", test_support::FitWriter(12).Bytes(), F::Fit},
      {"annotations by name and binary", "r.atr", std::string(64, '\0'), F::Wfdb},
      {"binary without an annotation's name", "r.dat", std::string(64, '\0'), std::nullopt},
      {"words named .hrm", "a.hrm", "hello\n", std::nullopt},
      {"words named .csv", "notes.csv", "hello\n", std::nullopt},
      {"a spectrum's JSON", "a.spectrum.json", "{\n  \"settings\": {\n", std::nullopt},
      {"a picture", "a.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), std::nullopt},
      {"empty", "a.txt", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatByContent(c.name, c.data, ""), c.format);
  }
}

// Two ways lead to true, both for values that strictly increase: eight values or more, or at least
// three with the last more than ten times the first.
TEST(FormatChoice, BeatTimesAreTheValuesThatOnlyIncrease) {
  using V = std::vector<double>;
  struct Case {
    const char* what;
    V values;
    bool times;
  };
  // The cases stand close to the limits. 1710 is 17.1 times 100, so three values are enough; 860
  // is only 1.075 times 800, so seven are not; {100, 2000} has the ratio but one value too few;
  // and the repeated 7 breaks a row of nine.
  const Case cases[] = {
      {"eight increasing", {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"three, the last more than ten times the first", {100, 900, 1710}, true},
      {"seven increasing intervals", {800, 810, 820, 830, 840, 850, 860}, false},
      {"three within a tenfold", {0.5, 1.25, 2}, false},
      {"two", {100, 2000}, false},
      {"one step back", {1, 2, 3, 4, 5, 6, 7, 7, 9}, false},
      {"a real recording's start", {812, 790, 805, 833, 801, 799, 812, 840}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksLikeBeatTimes(c.values), c.times);
  }
}

TEST(FormatChoice, BinaryDataNotNamedAsAnnotationsIsNoRecording) {
  const std::string signal("\x64\x00\x38\xFF\xE8\x03", 6);  // format 16: 100, -200, 1000
  // With value_or a missing error becomes a default one, so the comparison fails with a readable
  // message instead of dereferencing an empty optional.
  EXPECT_EQ(NotARecording("rec.dat", signal).value_or(FormatError{}).message,
            "binary data, as a WFDB record's signal file (.dat) holds: the record's beats are in "
            "its annotations (NAME.atr or NAME.qrs), which are read by their name");
  // The zero byte comes after a first line that is a number, so the data stays with the plain
  // reader, which can report the fault at its place.
  EXPECT_FALSE(NotARecording("-", std::string("800\n\x00", 5)));  // the plain reader's
  // Here the zero byte is in the first line that has content. Its position counts from the start
  // of the data, with the two blank lines included, hence byte 3.
  const std::optional<FormatError> nul = NotARecording("-", std::string("\n\n8\x00", 5));
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->byte, 3);
  EXPECT_EQ(nul->message,
            "binary data (byte 3 is 0x00), not a recording: WFDB annotations are read by their "
            "name (NAME.atr, NAME.qrs or --annotator EXT), FIT files by their header, and the "
            "other formats are text");
  // Tab, carriage return, form feed, vertical tab and the end mark 0x1A are control characters
  // that text may hold; they must not make it binary.
  EXPECT_FALSE(NotARecording("a.txt", "800\r\n\t810\f\v\x1A"));
  // Nor may the bytes of a UTF-8 mark, though they lie above the ASCII range.
  EXPECT_FALSE(NotARecording("a.txt",
                             "\xEF\xBB\xBF"
                             "800\n"));
}

TEST(FormatChoice, UTF16TextAndWorkbooksAreNamed) {
  const std::string utf16 = "UTF-16 text, which is not read: save it as UTF-8 text";
  const std::string zip =
      "a zip archive, such as an Excel workbook (.xlsx), which is not read: "
      "save the sheet as CSV";
  struct Case {
    const char* what;
    std::string start;
    // A reference to one of the two strings above, which outlive the table.
    const std::string& message;
  };
  // Without a mark, the place of the zero bytes tells the order: after each ASCII character in
  // little-endian text, before it in big-endian. The literals are split because a digit 0 to 7
  // straight after \0 would become part of the octal escape.
  const Case cases[] = {
      {"little-endian with its mark",
       std::string("\xFF\xFE"
                   "8\0"
                   "0\0",
                   6),
       utf16},
      {"big-endian with its mark",
       std::string("\xFE\xFF\0"
                   "8",
                   4),
       utf16},
      {"little-endian without a mark",
       std::string("r\0r\0\n\0"
                   "8\0",
                   8),
       utf16},
      {"big-endian without a mark",
       std::string("\0"
                   "8\0"
                   "0\0"
                   "0",
                   6),
       utf16},
      {"a workbook", std::string("PK\x03\x04\x14\0\x06\0", 8), zip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name ends in .csv throughout, so these messages have to come from the content, against
    // what the extension says.
    EXPECT_NE(NotARecording("rr.csv", c.start).value_or(FormatError{}).message.find(c.message),
              std::string::npos);
  }
}

TEST(FormatChoice, PublicFilesAreRecognised) {
  // Stands ahead of the table because the loop opens real files of the public data.
  VESK_NEEDS_PUBLIC_DATA();
  struct Case {
    const char* file;
    RecordingFormat format;
  };
  const Case cases[] = {
      {"formats/exercise_rri.hrm", RecordingFormat::Hrm},
      {"formats/1003.atr", RecordingFormat::Wfdb},
      {"formats/rri_header.csv", RecordingFormat::Csv},
      {"formats/rri_semicolon.csv", RecordingFormat::Csv},
      {"formats/rri_multiple_columns_datetime.csv", RecordingFormat::Csv},
      {"rest_rri.txt", RecordingFormat::Plain},
      {"14121501.hrm", RecordingFormat::Hrm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string data = test_support::ReadBytes(test_support::PublicData(c.file));
    // The path serves as the name too, so its extension takes part in the choice. The .hrm and
    // .csv files could be chosen by either sign, while rest_rri.txt has no extension that names a
    // format.
    EXPECT_EQ(ChooseFormat(c.file, data, ""), c.format);
  }
}

}  // namespace
}  // namespace vesk
