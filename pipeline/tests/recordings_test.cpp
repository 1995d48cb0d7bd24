// The recordings of devices and databases through the Pipeline: each
// format read from its file or standard input (the readers of formats/ as
// the oracle of the intervals), the unit a file states, each format's
// refusal at its place, and the flags: their summary, the report, --strict
// and the beats a database annotates.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/hrm_reader.h"
#include "formats/wfdb_reader.h"
#include "pipeline/option_text.h"
#include "pipeline/pipeline.h"
#include "pipeline/tests/pipeline_fixture.h"

namespace vesk {
namespace {

using pipeline_test::Bytes;
using pipeline_test::CaseName;
using pipeline_test::Oracle;
using pipeline_test::RunCase;
using pipeline_test::PublicFile;
using pipeline_test::Text;

// The result of a recording's intervals as its reader gives them.
Bytes OracleOfRead(Bytes file, RecordingRead (*read)(std::string_view), int f) {
  // The returned callable owns the file's Bytes and runs the reader when it is called, not when
  // the table of cases is built. A recording that cannot be read is thus reported by the test that
  // asks for the oracle.
  return [file = std::move(file), read, f] {
    const RecordingRead r = read(file());
    EXPECT_TRUE(r.recording) << r.error.message;
    // EXPECT_TRUE does not leave the lambda, and an ASSERT could not stand here because the lambda
    // returns a value, so the recording is tested again before it is dereferenced. After a failed
    // read the oracle is an empty text. 1000 is the units per second of intervals in milliseconds,
    // f the rate the result is resampled at.
    return r.recording ? pipeline_test::ResultText(r.recording->intervals, 1000, f) : "";
  };
}

// OracleOfRead takes a plain function of one string_view, so each reader gets a wrapper of that
// shape.
RecordingRead ReadHrmFile(std::string_view text) { return ReadHrm(text); }
// The annotations hold sample counts, which become milliseconds only with a sampling frequency.
// The oracle is told 360 here, while the pipeline has to find it in 1003.hea, so the
// WfdbWithItsHeader case also proves that the header was used.
RecordingRead Read1003(std::string_view bytes) { return ReadWfdbAnnotations(bytes, 360); }

// Normal beats every 200 samples at 250 Hz (800 ms) from sample 100, the
// beat at sample 500 labelled V, then the end word.
const std::string kAnnotations("\x64\x04\xC8\x04\xC8\x14\xC8\x04\xC8\x04\x00\x00", 12);

// MIT-format annotations: a word (code << 10 | samples since the one
// before) for each annotation, and the text of an AUX after a NOTE for each
// of `definitions`, as a record defines its own codes ("5 V,late ...").
std::string Annotations(const std::vector<std::string>& definitions,
                        const std::vector<std::pair<unsigned, unsigned>>& beats) {
  // The low byte goes first. A normal beat 200 samples after the one before is 1 << 10 | 200 =
  // 0x04C8, written C8 04; a V is 5 << 10 | 200 = 0x14C8, written C8 14, as in kAnnotations. The
  // number has ten bits: 1024 or more would spill into the code.
  const auto word = [](unsigned code, unsigned number) {
    const unsigned w = code << 10 | number;
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
  };
  // The definitions come before the first beat and carry an interval of 0, so they leave the
  // beats' sample positions as they are.
  std::string out;
  for (const std::string& text : definitions) {
    // The number in the second word is the length of the text in bytes, not a time, so a
    // definition must be shorter than 1024 bytes.
    out += word(22, 0) + word(63, static_cast<unsigned>(text.size())) + text;
    // Words start at even offsets, so an odd text gets one more byte that its length does not
    // count. The 11 bytes of "8 A\x7F atrial" are followed by such a zero; without it the words
    // after it would be read one byte out of step.
    if (text.size() % 2 == 1) out += '\0';
  }
  // The second number of a pair is the distance from the beat before, not a position: {1, 100},
  // {1, 200}, {5, 200} puts the beats at samples 100, 300 and 500.
  for (const auto& [code, after] : beats) out += word(code, after);
  return out + word(0, 0);
}

// ---- Formats -------------------------------------------------------------

using Formats = pipeline_test::RunTable;

// Formats, FormatRefusals and Flags are aliases of the one fixture RunTable, so the three tables
// share ExpectRun and differ in their cases and in the suite name a failure is shown under.
TEST_P(Formats, AreReadByContentOrAsNamed) { ExpectRun(GetParam()); }

// Automatic and explicit milliseconds must give the same messages and the same bytes, so the two
// cases differ in the unit alone. The 4 given to the oracle is the rate of a request that sets
// none.
RunCase HrmCase(std::string name, UnitChoice unit, std::vector<std::string> messages) {
  return {.name = std::move(name),
          .files = {{"14121501.hrm", PublicFile("14121501.hrm")}},
          .adjust =
              [unit](Request& r) {
                r.inputs = {"14121501.hrm"};
                r.unit = unit;
                // The result of a named file goes beside it unless told otherwise, so standard
                // output has to be asked for. The cases that read standard input get it without
                // asking.
                r.output = "-";
              },
          .results = {true},
          .messages = std::move(messages),
          .written = {{"-", OracleOfRead(PublicFile("14121501.hrm"), ReadHrmFile, 4)}}};
}

// rr holds the intervals the table must come to, not the numbers in its text. Beat times of 100,
// 900 and 1710 come to {800, 810}, one fewer than the beats. u is the units of rr per second: 1
// for seconds, 1000 for milliseconds. It has to fit the unit the messages name.
RunCase TableCase(std::string name, std::string text, std::function<void(Request&)> adjust,
                  std::vector<double> rr, int u, std::vector<std::string> messages) {
  // The format is left to adjust. The cases that do not set it thus also check that a table is
  // recognised by its content, which their "read as csv" message confirms.
  return {.name = std::move(name),
          .standardInput = std::move(text),
          .adjust = std::move(adjust),
          .results = {true},
          .messages = std::move(messages),
          .written = {{"-", Oracle(std::move(rr), u, 4)}}};
}

std::vector<RunCase> FormatCases() {
  // The three lines are shared by the two accepted HRM cases, so a change of wording or of a count
  // is made in one place for both.
  const std::string hrmRead =
      "14121501.hrm: read as hrm: 19001 intervals, in milliseconds as the file states";
  // The summary names the first twenty places and counts the rest: 494 - 20 = 474 more. The
  // reasons add up to 576, above the 494 flagged intervals, because an interval can be flagged for
  // several reasons and counts under each of them.
  const std::string hrmFlags =
      "14121501.hrm: 494 of 19001 intervals flagged (by reason: range 5, change 105, ectopic 321, long 80, "
      "short 47, missed 18): lines 248, 426, 557, 642, 653, 659, 807, 845, 1388, 1574, 1594, "
      "1595, 1729, 1731, 1817, 1883, 1900, 1926, 1999, 2001, ... (474 more)";
  const std::string hrmWrote = "14121501.hrm: wrote 38044 values to <stdout>";
  // Two numbers a line, longer than the start the choice looks at: with
  // --format plain the plain reader sees all of it as one series; auto
  // takes the two columns for a table and refuses to mix them.
  std::string pairs;
  // The values in reading order, left to right and then down, which is the order the plain reader
  // must give them in.
  std::vector<double> pairValues;
  // Every number has three digits (800 to 806, then 806 to 810), so a line takes 8 bytes and the
  // text 160000, holding 40000 values. The periods 7 and 5 differ, so a swapped, lost or repeated
  // column would change the expected result.
  for (int i = 0; i < 20000; ++i) {
    pairs += std::to_string(800 + i % 7) + " " + std::to_string(810 - i % 5) + "\n";
    pairValues.push_back(800 + i % 7);
    pairValues.push_back(810 - i % 5);
  }
  // In the two-column text the second row's time 0.809 is the first row's interval, and 1.585 =
  // 0.809 + 0.776. The first row therefore only repeats an interval, and four rows come to three.
  // The same pairs are given three times: as a file and as standard input with the plain format,
  // where they must agree, and with the format left open, where the two columns are refused.
  return {
      HrmCase("HrmWithUnitAuto", UnitChoice::Auto, {hrmRead, hrmFlags, hrmWrote}),
      HrmCase("HrmWithUnitMs", UnitChoice::Milliseconds, {hrmRead, hrmFlags, hrmWrote}),
      {.name = "HrmWithUnitSIsRefused",
       .files = {{"14121501.hrm", PublicFile("14121501.hrm")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"14121501.hrm"};
             // The file itself says milliseconds. An explicit unit that contradicts it must be
             // refused rather than obeyed, or each interval would be taken as a thousand times
             // longer.
             r.unit = UnitChoice::Seconds;
             r.output = "-";
           },
       .results = {false},
       .messages = {"14121501.hrm: the file states its unit, milliseconds, and --unit s names "
                    "seconds: give --unit ms or --unit auto"}},
      {.name = "HrmAsPlainIsRefusedAtItsHeader",
       .files = {{"14121501.hrm", PublicFile("14121501.hrm")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"14121501.hrm"};
             r.format = InputFormat::Plain;
           },
       .results = {false},
       .messages = {"14121501.hrm:1:1: not a number: \"[Params]\"",
                    "14121501.hrm: the file must hold numbers only (one R-R interval per line), "
                    "without a header"}},
      {.name = "WfdbWithItsHeader",
       .files = {{"1003.atr", PublicFile("formats/1003.atr")},
                 {"1003.hea", PublicFile("formats/1003.hea")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"1003.atr"};
             r.unit = UnitChoice::Auto;
             // This must be the same number as the rate given to the oracle below, here 2 and not
             // the 4 of a request that sets none, so the case also shows that the rate reaches the
             // result.
             r.rate = 2;
             r.output = "-";
           },
       .results = {true},
       .messages =
           {"1003.atr: read as wfdb: 956 intervals, in milliseconds as the file states",
            "1003.atr: 18 of 956 intervals flagged (by reason: change 4, ectopic 12, long 1, short "
            "5): samples 13880, 19616, 19846, 28604, 28870, 36428, 37113, 83723, 94591, "
            "109702, 109961, 116793, 178370, 178631, 182118, 182374, 184117, 184349",
            "1003.atr: wrote 1197 values to <stdout>"},
       .written = {{"-", OracleOfRead(PublicFile("formats/1003.atr"), Read1003, 2)}}},
      {.name = "WfdbWithoutItsHeader",
       .files = {{"1003.atr", PublicFile("formats/1003.atr")}},
       .adjust = [](Request& r) { r.inputs = {"1003.atr"}; },
       .results = {false},
       .messages = {"1003.atr: WFDB annotations need the record's header 1003.hea: No such file "
                    "or directory"}},
      {.name = "WfdbFromStandardInput",
       .standardInput = kAnnotations,
       .results = {false},
       .messages = {"<stdin>: binary data (byte 1 is 0x04), not a recording: WFDB annotations are "
                    "read by their name (NAME.atr, NAME.qrs or --annotator EXT), FIT files by "
                    "their header, and the other formats are text"}},
      TableCase("TwoColumnTextInSeconds", "0.000 0.809\n0.809 0.809\n1.585 0.776\n2.400 0.815\n",
                [](Request& r) { r.unit = UnitChoice::Auto; }, {0.809, 0.776, 0.815}, 1,
                {"<stdin>: read as csv: 3 intervals, column 2 as intervals (beat time and interval "
                 "text; the first row repeats the second's interval)",
                 "<stdin>: --unit auto chose s (seconds), median value 0.809",
                 "<stdin>: wrote 4 values to <stdout>"}),
      TableCase("SensorLoggerExportStatesMs",
                "Phone timestamp;RR-interval [ms]\n2026-04-24T14:10:16.752;937\n"
                "2026-04-24T14:10:17.689;941\n2026-04-24T14:10:18.630;925\n",
                [](Request& r) { r.unit = UnitChoice::Auto; }, {937, 941, 925}, 1000,
                {"<stdin>: read as csv: 3 intervals, in milliseconds as the file states, column 2 "
                 "\"RR-interval [ms]\" as intervals (by its name)",
                 "<stdin>: wrote 7 values to <stdout>"}),
      TableCase("BeatTimesChosenByNumber", "a,b\nx,100\ny,900\nz,1710\n",
                [](Request& r) { r.times = "2"; }, {800, 810}, 1000,
                {"<stdin>: read as csv: 2 intervals, column 2 \"b\" as beat times (--times)",
                 "<stdin>: wrote 3 values to <stdout>"}),
      TableCase("BeatTimesOneALine", "100\n900\n1710\n", [](Request& r) { r.times = "1"; },
                {800, 810}, 1000,
                {"<stdin>: read as csv: 2 intervals, column 1 as beat times (--times)",
                 "<stdin>: wrote 3 values to <stdout>"}),
      {.name = "PairsFromAFileAsPlainAreOneSeries",
       .files = {{"pairs.txt", Text(pairs)}},
       .adjust =
           [](Request& r) {
             r.inputs = {"pairs.txt"};
             r.output = "-";
             // Without this the two columns are taken for a table and refused, as the last case of
             // this table shows for the same text.
             r.format = InputFormat::Plain;
           },
       .results = {true},
       .messages = {"pairs.txt: wrote 128876 values to <stdout>"},
       .written = {{"-", Oracle(pairValues, 1000, 4)}}},
      {.name = "PairsFromStandardInputAsPlainAreOneSeries",
       .standardInput = pairs,
       .adjust = [](Request& r) { r.format = InputFormat::Plain; },
       .results = {true},
       .messages = {"<stdin>: wrote 128876 values to <stdout>"},
       .written = {{"-", Oracle(pairValues, 1000, 4)}}},
      {.name = "PairsInAutoAreATableNotOneSeries",
       .standardInput = pairs,
       .results = {false},
       .messages = {"<stdin>:1:1: a table of 2 columns without a header; choose the interval "
                    "column with --column NUMBER or the beat times with --times NUMBER (--format "
                    "plain reads every number as one series, as the dialog does)",
                    "<stdin>: not read as csv (as --format auto chose; --format plain reads "
                    "it)"}},
  };
}

// gtest builds the cases while it registers the tests, before a test body runs. CaseName supplies
// the last part of the test's name, and gtest requires those to be unique within the suite and
// made of letters, digits and underscores, so a new case needs a .name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Pipeline, Formats, ::testing::ValuesIn(FormatCases()), CaseName);

using FormatRefusals = pipeline_test::RunTable;

// These runs end in {false}. What they pin down is the wording and the place, written as
// source:line:column counted from 1, so "2;x" below a header and one good row is refused at 3:3.
TEST_P(FormatRefusals, NameTheFormatAndThePlace) { ExpectRun(GetParam()); }

std::vector<RunCase> FormatRefusalCases() {
  // The text "hello" over 790 appears twice on purpose. Read as a forced table, its first line is
  // a header without a known column; with the format left open nothing matches, and the message
  // lists what would be recognised. In the last case the record line "rec 1 0" gives the frequency
  // as its third field, and 0 is refused where "rec 1 250 1000" means 250 Hz.
  return {
      {.name = "HrmOfHeartRateSamples",
       .standardInput = "[Params]\nInterval=5\n[HRData]\n72\n",
       .results = {false},
       .messages =
           {"<stdin>:2:1: Interval=5: the file holds heart-rate samples at that period, not R-R "
            "intervals; only R-R recordings (Interval=238) can be resampled",
            "<stdin>: not read as hrm"}},
      {.name = "TableWithABadField",
       .standardInput = "time;rri\n1;790\n2;x\n",
       .results = {false},
       .messages = {"<stdin>:3:3: column 2: not a number: \"x\"", "<stdin>: not read as csv"}},
      {.name = "ForcedCsv",
       .standardInput = "hello\n790\n",
       .adjust = [](Request& r) { r.format = InputFormat::Csv; },
       .results = {false},
       .messages = {"<stdin>:1:1: the header names no interval column (rri, rr, RR interval, "
                    "ibi, nn) and no beat-time column (time, beat, t) among its columns 1 "
                    "\"hello\"; choose one with --column NAME|NUMBER or --times NAME|NUMBER",
                    "<stdin>: not read as csv"}},
      {.name = "NothingRecognised",
       .standardInput = "hello\n790\n",
       .results = {false},
       .messages = {"<stdin>:1:1: not a number: \"hello\"",
                    "<stdin>: not a recognised recording: expected one R-R interval per line, a "
                    "Polar HRM file (R-R mode), a CSV/TSV table with an interval column (rri, rr, "
                    "ibi, nn) or beat times (time, beat), WFDB annotations (NAME.atr with "
                    "NAME.hea), or a FIT file"}},
      {.name = "ForcedWfdbFromStandardInput",
       .standardInput = "\x01\x02",
       .adjust = [](Request& r) { r.format = InputFormat::Wfdb; },
       .results = {false},
       .messages = {"<stdin>: WFDB annotations need the record's NAME.hea beside them; standard "
                    "input has no name"}},
      {.name = "WfdbHeaderWithoutAFrequency",
       .files = {{"rec.atr", Text(kAnnotations)}, {"rec.hea", Text("rec 1 0\n")}},
       .adjust = [](Request& r) { r.inputs = {"rec.atr"}; },
       .results = {false},
       .messages = {"rec.atr: record header: line 1: not a sampling frequency: \"0\""}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, FormatRefusals, ::testing::ValuesIn(FormatRefusalCases()),
                         CaseName);

// ---- Flags ---------------------------------------------------------------

// Flags are summed up, reported per interval, and change no result; with
// --strict a flagged input is not written.
using Flags = pipeline_test::RunTable;

// "Change no result" is checked through the oracles: they are computed from the full list of
// intervals, the flagged ones included, so leaving out or altering a flagged interval would fail
// the comparison.
TEST_P(Flags, AreSaidAndReportedAndChangeNoResult) { ExpectRun(GetParam()); }

// A premature beat with its pause; the blank line makes lines differ from
// indices.
const char kPremature[] = "800\n\n800\n520\n1080\n800\n";
const char kPrematureReport[] =
    "index,source,beat_time,interval,flag,reason\r\n"
    "1,1,800,800,0,\r\n"
    "2,3,1600,800,0,\r\n"
    "3,4,2120,520,1,range;change\r\n"
    "4,5,3200,1080,1,change\r\n"
    "5,6,4000,800,1,change\r\n";

void RangeReportAndOutput(Request& r) {
  // This replaces the whole of the rules, not just the range, so a case that wants another rule
  // changed has to set it after calling this function.
  r.rules = *ParseRange("600:2000");
  r.reportPath = "r.csv";
  r.output = "out.txt";
}

std::vector<RunCase> FlagCases() {
  std::string alternating;
  std::vector<double> alternatingValues;
  for (int i = 0; i < 30; ++i) {
    alternating += i % 2 == 0 ? "800\n" : "1200\n";
    alternatingValues.push_back(i % 2 == 0 ? 800 : 1200);
  }
  // An interval's place in an annotated record is the sample of the beat that ends it. The beats
  // at samples 100, 300, 500, 700 and 900 make four intervals of 200 samples, 800 ms at 250 Hz,
  // and the V at 500 flags the interval from 300 to 500 but not the one after it.
  return {
      {.name = "FromStandardInput",
       .standardInput = kPremature,
       .adjust = RangeReportAndOutput,
       .results = {true},
       .messages =
           {"<stdin>: 3 of 5 intervals flagged (by reason: range 1, change 3): lines 4, 5, 6",
            "<stdin>: wrote 12 values to out.txt"},
       .written = {{"r.csv", Text(kPrematureReport)},
                   {"out.txt", Oracle({800, 800, 520, 1080, 800}, 1000, 4)}}},
      // The lines are found in the file again.
      {.name = "FromAFile",
       .files = {{"rr.txt", Text(kPremature)}},
       .adjust =
           [](Request& r) {
             RangeReportAndOutput(r);
             r.inputs = {"rr.txt"};
           },
       .results = {true},
       .messages =
           {"rr.txt: 3 of 5 intervals flagged (by reason: range 1, change 3): lines 4, 5, 6",
            "rr.txt: wrote 12 values to out.txt"},
       .written = {{"r.csv", Text(kPrematureReport)},
                   {"out.txt", Oracle({800, 800, 520, 1080, 800}, 1000, 4)}}},
      {.name = "TheSummaryListsTwentyPlaces",
       .standardInput = alternating,
       .results = {true},
       .messages =
           {"<stdin>: 29 of 30 intervals flagged (by reason: change 29, short 2, missed 14, extra 12): "
            "lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, ... (9 "
            "more)",
            "<stdin>: wrote 116 values to <stdout>"},
       .written = {{"-", Oracle(alternatingValues, 1000, 4)}}},
      {.name = "AnnotatedBeatsWithTheirCode",
       .files = {{"rec.atr", Text(kAnnotations)}, {"rec.hea", Text("rec 1 250 1000\n")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"rec.atr"};
             r.unit = UnitChoice::Auto;
             // The report takes standard output here, so the result has to go to a file: the
             // request's rules refuse both on one stream.
             r.reportPath = "-";
             r.output = "out.txt";
           },
       .results = {true},
       .messages = {"rec.atr: read as wfdb: 4 intervals, in milliseconds as the file states",
                    "rec.atr: 1 of 4 intervals flagged (by reason: annotation 1): sample 500",
                    "rec.atr: wrote 9 values to out.txt"},
       .written = {{"-", Text("index,source,beat_time,interval,flag,reason\r\n"
                              "1,300,800,800,0,\r\n"
                              "2,500,1600,800,1,annotation V\r\n"
                              "3,700,2400,800,0,\r\n"
                              "4,900,3200,800,0,\r\n")},
                   {"out.txt", Oracle({800, 800, 800, 800}, 1000, 4)}}},
      // The record names its codes itself; a reason with a comma is
      // quoted, a control byte in it (DEL) written as \x7F.
      {.name = "ReasonsWithTheRecordsOwnNamesOfItsCodes",
       .files = {{"rec.atr", Text(Annotations({"## annotation type definitions",
                                               "5 V,late premature ventricular", "8 A\x7F atrial",
                                               "## end of definitions"},
                                              {{1, 100}, {1, 200}, {5, 200}, {8, 200}, {1, 200}}))},
                 {"rec.hea", Text("rec 1 250 1000\n")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"rec.atr"};
             r.unit = UnitChoice::Auto;
             r.reportPath = "-";
             r.output = "out.txt";
             // With the classes off, the two annotated beats are the only reasons the messages
             // expect, and the case depends on nothing but the names taken from the record.
             r.rules.classes = false;
           },
       .results = {true},
       .messages = {"rec.atr: read as wfdb: 4 intervals, in milliseconds as the file states",
                    "rec.atr: 2 of 4 intervals flagged (by reason: annotation 2): samples 500, 700",
                    "rec.atr: wrote 9 values to out.txt"},
       .written = {{"-", Text("index,source,beat_time,interval,flag,reason\r\n"
                              "1,300,800,800,0,\r\n"
                              "2,500,1600,800,1,\"annotation V,late\"\r\n"
                              "3,700,2400,800,1,annotation A\\x7F\r\n"
                              "4,900,3200,800,0,\r\n")},
                   {"out.txt", Oracle({800, 800, 800, 800}, 1000, 4)}}},
      {.name = "StrictWritesNoResultWhenAnythingIsFlagged",
       .standardInput = "800\n800\n3000\n800\n",
       .adjust =
           [](Request& r) {
             // --strict holds back the result and not the report, which is still expected in full
             // so that the user can see what was flagged. The 3000 breaks the range and the change
             // rule; the 800 after it is flagged only for the change back.
             r.strict = true;
             r.reportPath = "r.csv";
             r.output = "out.txt";
           },
       .results = {false},
       .messages = {"<stdin>: 2 of 4 intervals flagged (by reason: range 1, change 2): lines 3, 4",
                    "<stdin>: not written: intervals are flagged and --strict is given"},
       .written = {{"r.csv", Text("index,source,beat_time,interval,flag,reason\r\n"
                                  "1,1,800,800,0,\r\n"
                                  "2,2,1600,800,0,\r\n"
                                  "3,3,4600,3000,1,range;change\r\n"
                                  "4,4,5400,800,1,change\r\n")}}},
      {.name = "StrictWritesAResultWithNothingFlagged",
       .standardInput = "800\n810\n805\n",
       .adjust =
           [](Request& r) {
             // With nothing flagged there is no summary line at all, just the line about the
             // written values.
             r.strict = true;
             r.output = "out.txt";
           },
       .results = {true},
       .messages = {"<stdin>: wrote 6 values to out.txt"},
       .written = {{"out.txt", Oracle({800, 810, 805}, 1000, 4)}}},
      {.name = "AReportThatCannotBeWritten",
       .standardInput = kPremature,
       .adjust =
           [](Request& r) {
             RangeReportAndOutput(r);
             // This has to follow RangeReportAndOutput, which sets the path to r.csv and would
             // otherwise undo it. The folder "missing" does not exist, so the report fails; the
             // run then counts as failed and no line says that out.txt was written.
             r.reportPath = "missing/r.csv";
           },
       .results = {false},
       .messages =
           {"<stdin>: 3 of 5 intervals flagged (by reason: range 1, change 3): lines 4, 5, 6",
            "<stdin>: cannot write the report missing/r.csv: No such file or directory"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Flags, ::testing::ValuesIn(FlagCases()), CaseName);

}  // namespace
}  // namespace vesk
