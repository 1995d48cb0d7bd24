// LoadInput over files of each kind: what it reads, and what it refuses and
// says, with the messages as the command prints them.

#include "pipeline/load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "formats/fit_reader.h"
#include "pipeline/flag.h"
#include "tests/support/fit_writer.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Normal beats every 200 samples from sample 100, then the end word.
const std::string kAnnotations("\x64\x04\xC8\x04\xC8\x04\xC8\x04\xC8\x04\x00\x00", 12);

// One input, how it is read (values, or a refusal), and a piece of what is
// said about it.
struct Case {
  const char* what;
  const char* name;  // in the scratch folder, or "-" for standard input
  // Expect writes these bytes to the named file, or supplies them through the input stream when
  // the name is "-", so one table can hold both kinds of case.
  std::string bytes;
  Request request;
  std::vector<double> values;  // empty: refused
  // Looked up as a substring of everything said. An empty string is found in any text, so a case
  // with "" here checks its values alone. The pointer is not a copy: text built at run time must
  // outlive the table.
  const char* message;
};

// Every other setting keeps its default, so a case built with this differs from a plain `{}`
// request in the format alone.
Request WithFormat(InputFormat format) {
  Request r;
  r.format = format;
  return r;
}

// Builds inputs longer than the start that auto looks at: "800\n" taken 20000 times is 80,000
// bytes, more than 64 KiB (65,536), so the line put after it is number 20001 and lies beyond that
// start.
std::string Lines(const char* line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// Expect drives the tables: it writes a case's bytes, calls Load, then compares the intervals and
// searches the messages. Load and Write also serve tests that need files beside the input or a
// look at the loaded recording. GoogleTest makes a new fixture for each test, so files left by one
// table are seen by later cases of the same test but not by other tests.
class LoadTest : public ::testing::Test {
 protected:
  struct Loaded {
    std::optional<LoadedInput> input;
    std::string messages;
  };

  // Loads the file `name` of the scratch folder (or "-" with `stdinBytes`).
  Loaded Load(const std::string& name, Request request = {}, const std::string& stdinBytes = "") {
    std::istringstream in(stdinBytes);
    CollectedDiagnostics diagnostics;
    // "-" must reach LoadInput unchanged. Joined to the folder it would name a file there instead
    // of standard input.
    const std::string input = name == kStdio ? name : (dir_ / name).string();
    // The members of a braced list are initialized from left to right, so LoadInput has finished
    // before Text() collects what it said. Arguments in parentheses would not promise that order.
    Loaded out{LoadInput(input, request, in, diagnostics), diagnostics.Text()};
    // Messages name the scratch folder; the tables name the file alone.
    const std::string prefix = (dir_ / "").string();
    // Erases every occurrence, as one load can say several lines that each begin with the path.
    // The prefix ends in a separator and is never empty, so each pass shortens the text, the loop
    // ends, and "rec.atr: ..." is left with no leading slash.
    for (std::size_t at; (at = out.messages.find(prefix)) != std::string::npos;) {
      out.messages.erase(at, prefix.size());
    }
    return out;
  }

  // Writes the case's file (unless it reads standard input), loads it and
  // checks what was read and said.
  void Expect(const Case& c) {
    SCOPED_TRACE(c.what);
    // The std::string makes this a comparison of characters; two `const char*` would be compared
    // by address.
    if (c.name != std::string(kStdio)) Write(c.name, c.bytes);
    const Loaded loaded = Load(c.name, c.request, c.bytes);
    // Emptiness decides which outcome is expected, so a case cannot describe an input that loads
    // with zero intervals.
    if (c.values.empty()) {
      EXPECT_FALSE(loaded.input);
    } else {
      // A failed ASSERT returns from Expect only, before the empty optional is dereferenced. The
      // loop in the calling test goes on to its next case.
      ASSERT_TRUE(loaded.input) << loaded.messages;
      EXPECT_EQ(loaded.input->recording.intervals, c.values);
    }
    EXPECT_NE(loaded.messages.find(c.message), std::string::npos) << loaded.messages;
  }

  // Tables reuse names such as rr.txt for different contents, so the tests count on a write
  // replacing what the file held before.
  void Write(const std::string& name, const std::string& bytes) {
    test_support::WriteBytes(dir_ / name, bytes);
  }

  test_support::ScratchDir dir_;
};

TEST_F(LoadTest, TheHeaderBesideAnnotationsIsARegularFileOfAtMostOneMiB) {
  Write("rec.atr", kAnnotations);
  // Hides the outer Case within this test: what varies here is how the header comes to exist, not
  // the bytes of the input. Lambdas without captures convert to the plain function pointer.
  struct Case {
    const char* what;
    void (*make)(const fs::path& hea);
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {},
       "rec.atr: WFDB annotations need the record's header "
       "rec.hea: "},
      {"a folder", [](const fs::path& hea) { fs::create_directory(hea); }, "it is a directory"},
      {"larger than 1 MiB",
       [](const fs::path& hea) {
         // The first line takes 10 bytes and the filler kMaxHeaderBytes, so the file is 10 bytes
         // over the limit.
         test_support::WriteBytes(hea, "rec 1 250\n" + std::string(kMaxHeaderBytes, '#'));
       },
       "larger than 1 MiB"},
#ifndef _WIN32
      {"a FIFO, which would block", [](const fs::path& hea) { mkfifo(hea.c_str(), 0600); },
       "it is not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases leave different kinds of entry under one name. remove_all clears a file, a folder
    // or a FIFO alike; with the folder still there, the next case could not write its file.
    fs::remove_all(dir_ / "rec.hea");
    c.make(dir_ / "rec.hea");
    const Loaded loaded = Load("rec.atr");
    EXPECT_FALSE(loaded.input);
    EXPECT_NE(loaded.messages.find(c.message), std::string::npos) << loaded.messages;
  }
  // The same annotations load once the header is an ordinary small file, which shows that the
  // refusals above came from the header. Beats 200 samples apart at 250 Hz are 0.8 s, hence
  // intervals of 800 ms.
  fs::remove_all(dir_ / "rec.hea");
  Write("rec.hea", "rec 1 250\n");
  const Loaded read = Load("rec.atr");
  ASSERT_TRUE(read.input) << read.messages;
  EXPECT_EQ(read.input->recording.intervals, (std::vector<double>{800, 800, 800, 800}));
}

TEST_F(LoadTest, SeveralNumbersOnALineAreColumnsNeverOneSeries) {
  const Case cases[] = {
      {"index and interval, tab-separated, .tsv",
       "rr.tsv",
       "1\t800\n2\t810\n3\t805\n",
       {},
       {},
       "rr.tsv:1:1: a table of 2 columns without a header; choose the interval column"},
      {"the same from standard input",
       "-",
       "1 800\n2 810\n3 805\n",
       {},
       {},
       "(--format plain reads every number as one series"},
      {"the comma version", "rr.csv", "1,800\n2,810\n3,805\n", {}, {}, "a table of 2 columns"},
      {"a later line of two",
       "rr.txt",
       "800\n810\n820 830\n",
       {},
       {},
       "rr.txt:3: several numbers on one line"},
      {"a line of two beyond the start auto looks at",
       "-",
       Lines("800\n", 20000) + "810\t820\n",
       {},
       {},
       "<stdin>:20001: several numbers on one line"},
      {"lone CRs end lines", "rr.txt", "800\r810\r820\r", {}, {800, 810, 820}, ""},
      {"--format plain reads every number",
       "rr.txt",
       "800 810\n820\n",
       WithFormat(InputFormat::Plain),
       {800, 810, 820},
       ""},
      {"--column 2 reads the column",
       "rr.tsv",
       "1\t800\n2\t810\n",
       [] {
         // The column is given as text, "2", and counts from 1: in "1\t800" it picks the 800.
         Request r;
         r.column = "2";
         return r;
       }(),
       {800, 810},
       "read as csv"},
  };
  for (const Case& c : cases) Expect(c);
}

Request WithUnit(UnitChoice unit) {
  Request r;
  r.unit = unit;
  return r;
}

TEST_F(LoadTest, ACommaThatCanBeEitherIsReadAsTheUnitGivenMakesPlausible) {
  const std::string excel = "n\trr\n1\t1,010\n2\t1,020\n";  // #,##0 in ms, or 1.010 s
  const Case cases[] = {
      {"--unit ms",
       "rr.tsv",
       excel,
       WithUnit(UnitChoice::Milliseconds),
       {1010, 1020},
       "rr.tsv: read as csv: 2 intervals, column 2 \"rr\" as intervals (by its name), \"1,010\" "
       "(line 2) read with a thousands separator"},
      {"--unit s",
       "rr.tsv",
       excel,
       WithUnit(UnitChoice::Seconds),
       {1.01, 1.02},
       "read with a decimal comma"},
      {"--unit auto", "rr.tsv", excel, {}, {}, "rr.tsv:2:3: \"1,010\" (line 2) reads as"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(LoadTest, BeatTimesOneALineAreRefusedByAutoWithTheWayToReadThem) {
  // Read as times, the intervals are the differences: 900-100, 1710-900 and 2500-1710 give 800,
  // 810 and 790, one fewer than the values. Read as plain, the four numbers are kept as they
  // stand.
  const std::string times = "100\n900\n1710\n2500\n";
  Request asTimes;
  asTimes.times = "1";
  const Case cases[] = {
      {"auto",
       "beats.txt",
       times,
       {},
       {},
       "beats.txt: the 4 values only increase, from 100 to 2500, as beat times do: not R-R "
       "intervals. Read them as beat times with --times 1, or as intervals with --format plain"},
      {"--times 1", "beats.txt", times, asTimes, {800, 810, 790}, "read as csv"},
      {"--format plain",
       "beats.txt",
       times,
       WithFormat(InputFormat::Plain),
       {100, 900, 1710, 2500},
       ""},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(LoadTest, ASignalFileIsNeverTakenForAnnotations) {
  // Five minutes of a format-16 signal at 250 Hz, a slow wave around 0.
  std::string signal;
  // 75,000 samples of two bytes each. One cycle of 250 samples climbs from -200 to 796 in steps of
  // 4. Sample 50 is the first to equal 0, which puts the first zero byte at offset 100, the place
  // the standard input case expects to see named.
  for (int i = 0; i < 250 * 300; ++i) {
    // The value passes through int16_t to uint16_t so that a negative sample keeps its two's
    // complement bits and the mask and shift work on an unsigned number: -200 becomes 0xFF38,
    // stored low byte first as 38 FF.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i % 250) * 4 - 200));
    signal += static_cast<char>(v & 0xFF);
    signal += static_cast<char>(v >> 8);
  }
  const Case cases[] = {
      {"auto, alone", "rec.dat", signal, {}, {},
       "rec.dat: binary data, as a WFDB record's signal file"},
      {"from standard input", "-", signal, {}, {}, "<stdin>: binary data (byte 100 is 0x00)"},
  };
  // Runs before rec.hea exists. Were the header written first, the "alone" case would be read as a
  // record's signal and get a different message.
  for (const Case& c : cases) Expect(c);
  // With its header beside it, the name is the record's, read as its
  // signal: here refused by the checksum the header states.
  Write("rec.hea", "rec 1 250 75000\nrec.dat 16 200 12 0 0 0 0 ECG\n");
  // One cycle sums to 74,500 and the 300 cycles to 22,350,000, which leaves 2224 modulo 65,536. A
  // change to the wave above changes this number and the byte offset in the table.
  Expect({"auto, beside its header", "rec.dat", signal, {}, {},
          "rec.hea:2: \"rec.dat\": the samples sum to 2224 (16 bits), the header's checksum is 0"});
}

TEST_F(LoadTest, AnnotationsAreReadWholeWithTheirOwnRecordsHeader) {
  const std::vector<double> beats{800, 800, 800, 800};
  struct HeaderCase {
    const char* what;
    const char* hea;
    std::string atr;
    std::vector<double> values;
    const char* message;
  };
  // The first message ends in a newline, so nothing may follow "states"; the second must go on to
  // name the default frequency. Both give 800 ms because the default equals the 250 Hz of the
  // first header. The eight bytes of the last case hold four whole beats, so only the absent end
  // word tells that the file was cut.
  const HeaderCase cases[] = {
      {"the record's own header", "rec 1 250 1000\n", kAnnotations, beats,
       "rec.atr: read as wfdb: 4 intervals, in milliseconds as the file states\n"},
      {"no frequency: the default, said", "rec 1\n", kAnnotations, beats,
       "rec.atr: read as wfdb: 4 intervals, in milliseconds as the file states, at 250 Hz, the "
       "WFDB default, as the record header gives no sampling frequency"},
      {"another record's header",
       "rec2/3 1 360\n",
       kAnnotations,
       {},
       "rec.atr: the record header rec.hea is that of record \"rec2\", not of \"rec\""},
      {"cut short at an even length",
       "rec 1 250\n",
       kAnnotations.substr(0, 8),
       {},
       "rec.atr: byte 8: no end word"},
  };
  for (const HeaderCase& c : cases) {
    // The header goes in before Expect writes the annotations and loads them, and each case
    // replaces the header of the one before.
    Write("rec.hea", c.hea);
    Expect({c.what, "rec.atr", c.atr, {}, c.values, c.message});
  }
}

TEST_F(LoadTest, AStatedUnitThatTheUnitGivenOrTheValuesContradictIsRefused) {
  const std::string hrm = "[Params]\nInterval=238\n[HRData]\n812\n790\n805\n";
  Request mouse;  // a mouse's heart: plausible intervals of 80 to 300 ms
  // The median of 110, 95 and 120 is 110 ms: inside 80 to 300, but below the 250 ms at which the
  // default range begins. The same file is thus accepted with these rules and refused without
  // them.
  mouse.rules.minMs = 80;
  mouse.rules.maxMs = 300;
  const Case cases[] = {
      {"--unit s over an HRM file's ms",
       "a.hrm",
       hrm,
       WithUnit(UnitChoice::Seconds),
       {},
       "a.hrm: the file states its unit, milliseconds, and --unit s names seconds: give --unit "
       "ms or --unit auto"},
      {"--unit ms agrees",
       "a.hrm",
       hrm,
       WithUnit(UnitChoice::Milliseconds),
       {812, 790, 805},
       "read as hrm"},
      {"--unit auto takes the file's", "a.hrm", hrm, {}, {812, 790, 805}, "read as hrm"},
      {"a header in seconds over ms",
       "rr.csv",
       "t,RR (s)\n1,812\n2,790\n3,805\n",
       {},
       {},
       "rr.csv: the file states its unit, seconds, which puts the median interval at 805 s, "
       "outside 250-2500 ms (--range); the values look like milliseconds"},
      {"a mouse's ms with its --range",
       "m.csv",
       "rr [ms]\n110\n95\n120\n",
       mouse,
       {110, 95, 120},
       "read as csv"},
      {"the same without", "m.csv", "rr [ms]\n110\n95\n120\n", {}, {}, "at 110 ms, outside"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST_F(LoadTest, ByteOrderMarksUTF16AndWorkbooks) {
  const std::string bom = "\xEF\xBB\xBF";
  // Strings with zero bytes are given their length, as the constructor would otherwise stop at the
  // first one. Their literals are split so that an escape cannot take in the digit after it: "\0"
  // followed by "0" in one literal would be read as a single octal escape.
  const Case cases[] = {
      {"a UTF-8 mark before plain numbers", "bom.txt", bom + "800\n\n810\n", {}, {800, 810}, ""},
      {"the same from standard input", "-", bom + "800\n810\n", {}, {800, 810}, ""},
      {"--format plain keeps the dialog's rule",
       "bom.txt",
       bom + "800\n810\n",
       WithFormat(InputFormat::Plain),
       {},
       "bom.txt:1:1: not a number: \"\\xEF\\xBB\\xBF800\""},
      {"UTF-16 text",
       "u.txt",
       std::string("\xFF\xFE"
                   "8\0"
                   "0\0"
                   "0\0\n\0",
                   10),
       {},
       {},
       "u.txt: UTF-16 text, which is not read"},
      {"UTF-16 with --format csv",
       "u.csv",
       std::string("r\0r\0\n\0"
                   "8\0",
                   8),
       WithFormat(InputFormat::Csv),
       {},
       "u.csv: UTF-16 text"},
      {"a workbook",
       "rr.xlsx",
       std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml",
       {},
       {},
       "rr.xlsx: a zip archive, such as an Excel workbook (.xlsx)"},
  };
  for (const Case& c : cases) Expect(c);
  // The places of the values skip the mark too.
  Write("bom.txt", bom + "800\n\n810\n");
  const Loaded loaded = Load("bom.txt");
  ASSERT_TRUE(loaded.input) << loaded.messages;
  EXPECT_EQ(loaded.input->At(1), (dir_ / "bom.txt").string() + ":3");
}

TEST_F(LoadTest, AFitFileByItsHeaderWithItsIntervalsAtTheirBytes) {
  test_support::FitWriter w;
  // Ten bytes of 16-bit numbers make five slots in each message. Slots without an interval hold
  // 0xFFFF, FIT's invalid value for this type, and must not turn up among the intervals read.
  w.Define(0, kFitHrvMessage, false, {{0, 10, test_support::FitWriter::kUint16}});
  // Taken before Data appends, so it is the offset at which the message itself begins.
  const std::size_t first = w.Offset();
  w.Data(0, test_support::FitWriter::U16s({812, 790, 3000, 0xFFFF, 0xFFFF}, false));
  const std::size_t second = w.Offset();
  w.Data(0, test_support::FitWriter::U16s({805, 833, 0xFFFF, 0xFFFF, 0xFFFF}, false));
  const std::string fit = w.Bytes();
  std::string corrupted = fit;
  // Flips one bit inside the first data message and leaves the stored CRC as it was, so the two no
  // longer agree. The CRC is the last two bytes of the file, hence size() - 2 in the expected
  // message.
  corrupted[first + 3] ^= 1;
  test_support::FitWriter none;
  // A complete FIT file with a message of another kind, so the refusal is for want of intervals
  // and not for damage.
  none.Define(0, 20, false, {{3, 1, test_support::FitWriter::kUint8}}).Data(0, "\x48");
  const std::string badCrc = "a.fit: byte " + std::to_string(fit.size() - 2) +
                             ": the file's CRC does not match its bytes: the file is corrupted\n"
                             "a.fit: not read as fit";
  const std::string noIntervals = "a.fit: byte " + std::to_string(none.Bytes().size()) +
                                  ": no R-R intervals in this FIT file (0 intervals): the device "
                                  "did not record them";

  // The two messages with computed offsets are named strings because a Case keeps only the pointer
  // from c_str(); a temporary would be gone before Expect reads it.
  const Case cases[] = {
      {"by content, whatever the name",
       "activity.bin",
       fit,
       {},
       {812, 790, 3000, 805, 833},
       "activity.bin: read as fit: 5 intervals, in milliseconds as the file states, from 2 hrv "
       "messages"},
      {"--format fit",
       "a.fit",
       fit,
       WithFormat(InputFormat::Fit),
       {812, 790, 3000, 805, 833},
       "read as fit"},
      {"a corrupted file", "a.fit", corrupted, {}, {}, badCrc.c_str()},
      {"no intervals recorded", "a.fit", none.Bytes(), {}, {}, noIntervals.c_str()},
      {"--format fit on text",
       "a.txt",
       "800\n810\n",
       WithFormat(InputFormat::Fit),
       {},
       "a.txt: byte 0: not a FIT file"},
      {"--unit s over the file's ms",
       "a.fit",
       fit,
       WithUnit(UnitChoice::Seconds),
       {},
       "a.fit: the file states its unit, milliseconds, and --unit s names seconds"},
  };
  for (const Case& c : cases) Expect(c);

  // Messages and the summary of flags name the byte of each interval's
  // message.
  Write("a.fit", fit);
  Loaded loaded = Load("a.fit");
  ASSERT_TRUE(loaded.input) << loaded.messages;
  const std::string where = (dir_ / "a.fit").string();
  // Index 1 is 790 in the first message and index 3 is 805, the first value of the second.
  // Intervals of one message share its offset.
  EXPECT_EQ(loaded.input->At(1), where + ": byte " + std::to_string(first));
  EXPECT_EQ(loaded.input->At(3), where + ": byte " + std::to_string(second));
  Request request;
  CollectedDiagnostics diagnostics;
  const Flagged flagged = FlagAndClassify(loaded.input->recording, 1000, request.rules);
  SayFlags(*loaded.input, flagged, false, diagnostics);
  // 3000 ms counts under both range and change, so the reasons add up to 3 for 2 flagged
  // intervals. The flagged ones lie in different messages, which gives two different offsets.
  EXPECT_NE(
      diagnostics.Text().find("2 of 5 intervals flagged (by reason: range 1, change 2): bytes " +
                              std::to_string(first) + ", " + std::to_string(second)),
      std::string::npos)
      << diagnostics.Text();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// A list written on one line is one series in auto, however long the line
// (beyond the 64 KiB auto looks at first); a line of two, or a line of
// several with more lines after it, is still a table.
TEST_F(LoadTest, ALineOfThreeNumbersOrMoreAloneIsOneSeries) {
  std::string longLine;
  std::vector<double> longValues;
  for (int i = 0; i < 20000; ++i) {
    longLine += (i == 0 ? "" : " ") + std::to_string(800 + i % 7);
    longValues.push_back(800 + i % 7);
  }
  // 20000 numbers of three digits with a space between them make 79,999 bytes. The check stops the
  // test if the line no longer passes 64 KiB, when the cases would still pass without testing a
  // long line.
  ASSERT_GT(longLine.size(), std::size_t{1} << 16);
  // A line whose 64 KiB start ends inside "1e3", a number only whole.
  std::string cutLine;
  std::vector<double> cutValues;
  // 16383 times four bytes is 65,532. "8 " takes the next two, so "1e3" starts at 65,534 and the
  // first 64 KiB end after "1e", which is no number. The value must come out as 1000, not be
  // refused or split.
  for (int i = 0; i < 16383; ++i) {
    cutLine += "800 ";
    cutValues.push_back(800);
  }
  cutLine += "8 1e3 810\n";
  cutValues.insert(cutValues.end(), {8, 1000, 810});
  ASSERT_EQ(cutLine.find("1e3"), (std::size_t{1} << 16) - 2);
  // The 70,000 newlines push "790" beyond the first 64 KiB, so a line that looks alone at the
  // start has to be judged again once the rest is read. Blank lines by themselves do not make a
  // table, as the CR LF case shows.
  const Case cases[] = {
      {"spaces", "rr.txt", "800 810 805\n", {}, {800, 810, 805}, ""},
      {"tabs, CR LF, blank lines", "rr.txt", "\r\n800\t810\t805\t790\r\n\r\n", {}, {800, 810, 805, 790},
       ""},
      {"from standard input", "-", "800 810 805", {}, {800, 810, 805}, ""},
      {"a line longer than the start", "rr.txt", longLine + "\n", {}, longValues, ""},
      {"the same from standard input", "-", longLine, {}, longValues, ""},
      {"a line whose start ends inside a number", "-", cutLine, {}, cutValues, ""},
      {"a line of two stays ambiguous", "rr.txt", "800 810\n", {}, {},
       "rr.txt:1:1: a table of 2 columns without a header"},
      {"a later line makes a table", "rr.txt", "800 810 805\n790\n", {}, {},
       "rr.txt:1:1: a table of 3 columns without a header"},
      {"also beyond the start", "-", "800 810 805\n" + std::string(70000, '\n') + "790\n", {}, {},
       "<stdin>:1:1: a table of 3 columns without a header"},
      {"and after a long line", "-", longLine + "\n" + std::string(70000, '\n') + "790\n", {}, {},
       "a table of 20000 columns without a header"},
  };
  for (const Case& c : cases) Expect(c);
}

// WFDB annotations start at their header's base time and date.
TEST_F(LoadTest, AnnotationsStartAtTheBaseTimeOfTheirHeader) {
  Write("rec.hea", "rec 1 250 1000 10:11:12.5 25/4/1989\n");
  Write("rec.atr", kAnnotations);
  const Loaded loaded = Load("rec.atr");
  ASSERT_TRUE(loaded.input) << loaded.messages;
  // Checked before the dereference below. The header's date is day/month/year, so 25/4/1989
  // becomes 1989-04-25, and the half second of the time is kept.
  ASSERT_TRUE(loaded.input->recording.start);
  EXPECT_EQ(IsoClockText(*loaded.input->recording.start), "1989-04-25T10:11:12.5");
}

}  // namespace
}  // namespace vesk
