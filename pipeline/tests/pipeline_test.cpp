// One input after another through the Pipeline, as vesk-resample runs
// them: every refusal with its message and nothing written, the results
// with the engine as the oracle (long recordings at every digit count and
// several rates included), the unit auto chooses, and the guard over the
// outputs across the jobs of one run.

#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/tests/pipeline_fixture.h"

namespace vesk {
namespace {

using pipeline_test::CaseName;
using pipeline_test::Joined;
using pipeline_test::Oracle;
using pipeline_test::OracleOf;
using pipeline_test::RunCase;
using pipeline_test::PublicFile;
using pipeline_test::Text;

// The example of the help text: 1/100 seconds, and its result at 4 Hz.
const char kHelp[] = "88\n85\n92\n80\n76\n";
// 13 values for five intervals: the first value sets the time of the first beat, so the span is 85
// + 92 + 80 + 76 = 333 units of 1/100 second, and 3.33 s at 4 Hz gives 13 whole samples. They are
// spread evenly from the first beat to the last, both included, which is why the text begins with
// 88 and ends with 76. It is a fixed text, not made by the engine, so it also fails when the
// engine's numbers change.
const char kHelpResult[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

// A plain function, so that a row can name it as its whole `adjust`, and a lambda can call it and
// then change more fields of the same request.
void Centiseconds(Request& r) { r.unit = UnitChoice::Centiseconds; }

// ---- Refusals ----------------------------------------------------------

// Each refusal says why, where, and writes nothing.
using Refusals = pipeline_test::RunTable;

// No row of this table fills `written`, so ExpectRun() demands an empty standard output and a
// folder that holds the row's own files, unchanged, and nothing else. That is how "writes nothing"
// is checked.
TEST_P(Refusals, SayWhyAndWriteNothing) { ExpectRun(GetParam()); }

// The order of the messages is part of what is tested. Bad text, a first value of 0, a single
// value and a contradicted unit are refused without the line about flagged intervals; a refusal
// that comes later, such as an interval of 0 or a span that is too short, follows that line if any
// interval was flagged. The fields of a row must stay in the order RunCase declares them, as
// designated initializers require; those left out keep their defaults.
std::vector<RunCase> RefusalCases() {
  // Said after the parser's own message when no value was read before the bad text, as in
  // "Letters". Where an 88 was read first, as in "DecimalComma" or "Overflow", the parser's
  // message stands alone.
  const std::string notRecognised =
      "<stdin>: not a recognised recording: expected one R-R interval per line, a Polar HRM "
      "file (R-R mode), a CSV/TSV table with an interval column (rri, rr, ibi, nn) or beat "
      "times (time, beat), WFDB annotations (NAME.atr with NAME.hea), or a FIT file";
  return {
      {.name = "Letters",
       .standardInput = "abc\n85\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:1:1: not a number: \"abc\"", notRecognised}},
      // The parser keeps the 88 of "88abc" as a value read, so the text is
      // not taken for one without numbers.
      {.name = "LettersAfterDigits",
       .standardInput = "88abc\n85\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:1:1: not a number: \"88abc\""}},
      {.name = "DecimalComma",
       .standardInput = "88\n8,5\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:2:1: not a number: \"8,5\""}},
      {.name = "ControlByte",
       .standardInput = "88\n\x01\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:2:1: not a number: \"\\x01\""}},
      {.name = "Overflow",
       .standardInput = "88\n1e400\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:2:1: number out of range: \"1e400\""}},
      {.name = "Empty", .results = {false}, .messages = {"<stdin>: no numbers in the input"}},
      {.name = "Blank",
       .standardInput = "\r\n\r\n",
       .results = {false},
       .messages = {"<stdin>: no numbers in the input"}},
      {.name = "FirstValueZero",
       .standardInput = "0\n85\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>:1: the first value is 0, which counts as no data"}},
      {.name = "FirstValueZeroInAFile",
       .files = {{"z.txt", Text("\n0\n85\n")}},
       .adjust = [](Request& r) { r.inputs = {"z.txt"}; },
       .results = {false},
       .messages = {"z.txt:2: the first value is 0, which counts as no data"}},
      {.name = "OneValue",
       .standardInput = "88\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>: only one value; the spline needs at least two"}},
      {.name = "NegativeInterval",
       .standardInput = "88\n\n-5\n",
       .adjust = Centiseconds,
       .results = {false},
       .messages = {"<stdin>: 1 of 2 intervals flagged (by reason: range 1, change 1): line 3",
                    "<stdin>:3: the interval on line 3 is -5 1/100 seconds, and an R-R interval "
                    "must be more than 0 (value 2 of the series)"}},
      {.name = "ZeroInterval",
       .standardInput = "880\n0\n",
       .results = {false},
       .messages = {"<stdin>: 1 of 2 intervals flagged (by reason: range 1, change 1): line 2",
                    "<stdin>:2: the interval on line 2 is 0 milliseconds, and an R-R interval "
                    "must be more than 0 (value 2 of the series)"}},
      {.name = "SpanOverflows",
       .standardInput = "800\n800\n800\n1e308\n1e308\n",
       .results = {false},
       .messages = {"<stdin>: 2 of 5 intervals flagged (by reason: range 2, change 1): lines 4, 5",
                    "<stdin>:5: the sum of the intervals up to value 5 is too large for a double"}},
      {.name = "NegativeFirstValue",
       .standardInput = "-5000\n850\n",
       .results = {false},
       .messages = {"<stdin>: 2 of 2 intervals flagged (by reason: range 1, change 1): lines 1, 2",
                    "<stdin>:1: the first value is the first beat's time and must be a positive "
                    "number: -5000"}},
      // The beat time is the sum of the intervals before.
      {.name = "BeatsThatDoNotAdvance",
       .standardInput = "1e20\n\n50000\n800\n800\n800\n",
       .results = {false},
       .messages =
           {"<stdin>: 3 of 5 intervals flagged (by reason: range 2, change 2): lines 1, 3, 4",
            "<stdin>:4: value 3 (800) is too small to move the beat time on from "
            "100000000000000049152"}},
      {.name = "ResultNotFinite",
       .standardInput = "1e-300\n1e-300\n2000\n800\n800\n800\n",
       .results = {false},
       .messages =
           {"<stdin>: 4 of 6 intervals flagged (by reason: range 2, change 2): lines 1, 2, 3, 4",
            "<stdin>: resampled value 1 is not a finite number: the values are too large "
            "or too small for the spline"}},
      // A double detection 5 ms after a beat: the spline swings from
      // -21035 ms to 25807 ms between long intervals, no interval a heart
      // makes. The first sample below 0 is named, with the intervals around.
      {.name = "ResultBelowZero",
       .standardInput = "800\n810\n5\n795\n800\n790\n",
       .results = {false},
       .messages = {"<stdin>: 2 of 6 intervals flagged (by reason: range 1, change 2): lines 3, 4",
                    "<stdin>:4: resampled value 4, 0.872727 s after the first beat, is -8112.25 "
                    "ms, no interval: the spline swings through the intervals 800 (line 1), 810 "
                    "(line 2), 5 (line 3), 795 (line 4), 800 (line 5) and 790 (line 6); "
                    "--correct auto corrects such artefacts"}},
      {.name = "TooShortForOneSample",
       .standardInput = "880\n850\n",
       .adjust = [](Request& r) { r.rate = 1; },
       .results = {false},
       .messages = {"<stdin>: the beats span 850 milliseconds, too short for one sample at 1 Hz "
                    "(at least 1000 needed)"}},
      // At least ceil(u / f) units: 1000 / 7 ms.
      {.name = "TooShortForOneSampleAtSevenHertz",
       .standardInput = "880\n142\n",
       .adjust = [](Request& r) { r.rate = 7; },
       .results = {false},
       .messages = {"<stdin>: 1 of 2 intervals flagged (by reason: range 1, change 1): line 2",
                    "<stdin>: the beats span 142 milliseconds, too short for one sample at 7 Hz "
                    "(at least 143 needed)"}},
      {.name = "TooManySamples",
       .standardInput = "1\n1\n29999999\n",
       .adjust = [](Request& r) { r.unit = UnitChoice::Seconds; },
       .results = {false},
       .messages = {"<stdin>: 1 of 3 intervals flagged (by reason: range 1, change 1): line 3",
                    "<stdin>: would give 120000000 samples, more than the limit of 100000000"}},
      {.name = "FarTooManySamples",
       .standardInput = "1\n1\n1e300\n",
       .adjust = [](Request& r) { r.unit = UnitChoice::Seconds; },
       .results = {false},
       .messages = {"<stdin>: 1 of 3 intervals flagged (by reason: range 1, change 1): line 3",
                    "<stdin>: would give too many samples, more than the limit of 100000000"}},
      // A unit the values contradict is refused before anything else is
      // said about them.
      {.name = "UnitTheValuesContradict",
       .standardInput = "1066\n1070\n1050\n",
       .adjust = [](Request& r) { r.unit = UnitChoice::Seconds; },
       .results = {false},
       .messages = {"<stdin>: the median 1066 s is no plausible interval; the values look like "
                    "milliseconds: give --unit ms or --unit auto"}},
      {.name = "MissingFile",
       .adjust = [](Request& r) { r.inputs = {"missing.txt"}; },
       .results = {false},
       .messages = {"missing.txt: cannot open: No such file or directory"}},
      {.name = "Folder",
       .files = {{"d/", nullptr}},
       .adjust = [](Request& r) { r.inputs = {"d"}; },
       .results = {false},
       .messages = {"d: is a directory"}},
      // A public recording that ends in 0: refused at its line, which is
      // found in the file again.
      {.name = "RecordingEndingInZero",
       .files = {{"real_rri.txt", PublicFile("real_rri.txt")}},
       .adjust = [](Request& r) { r.inputs = {"real_rri.txt"}; },
       .results = {false},
       .messages =
           {"real_rri.txt: 21 of 772 intervals flagged (by reason: range 1, change 10, ectopic 1, "
            "long 2, short 10): lines 5, 18, 20, 114, 153, 155, 169, 234, 236, 282, 335, "
            "381, 436, 438, 439, 539, 631, 684, 693, 695, ... (1 more)",
            "real_rri.txt:772: the interval on line 772 is 0 milliseconds, and an R-R "
            "interval must be more than 0 (value 772 of the series)"}},
  };
}

// CaseName makes the row's name the last part of the test's name, so the names must differ within
// a table. The rows are built even when a filter picks one test, which is why a row holds
// functions for its bytes and not the bytes.
INSTANTIATE_TEST_SUITE_P(Pipeline, Refusals, ::testing::ValuesIn(RefusalCases()), CaseName);

// ---- Results -------------------------------------------------------------

// What is written, and where, for inputs that are resampled.
using Results = pipeline_test::RunTable;

// `results` must have one true for each input, and the count in the "wrote" message is compared as
// well as the bytes, so a row states its number of samples twice, in two independent ways.
TEST_P(Results, AreTheEnginesWithCrLf) { ExpectRun(GetParam()); }

// Two kinds of expectation stand here. The rows with kHelpResult or a literal text fix the numbers
// themselves; the rows with Oracle() or OracleOf() ask the same engine that the pipeline uses, so
// they show that the pipeline adds, drops and alters nothing, but would follow a change in the
// engine.
std::vector<RunCase> ResultCases() {
  // A file named in both `files` and `written`, like the earlier result in/x.resampled.txt, is
  // compared with its `written` bytes and not with its first ones. In the messages an input
  // appears as it was typed, while a planned output in a folder has the system's separator, hence
  // Joined(); z.txt has no folder and needs none.
  return {
      {.name = "HelpExample",
       .standardInput = kHelp,
       .adjust = Centiseconds,
       .results = {true},
       .messages = {"<stdin>: wrote 13 values to <stdout>"},
       .written = {{"-", Text(kHelpResult)}}},
      {.name = "HelpExampleAtOneHertzWithoutTheLastLineBreak",
       .standardInput = "88\n85\n92\n80\n76",
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // 3.33 s at 1 Hz gives 3 samples: the first beat, the middle of the span and the last
             // beat. The middle one, 92.8428, is therefore also the 7th of the 13 values at 4 Hz.
             r.rate = 1;
             // The name "-" given outright must do the same as no output at all when the input is
             // standard input.
             r.output = "-";
           },
       .results = {true},
       .messages = {"<stdin>: wrote 3 values to <stdout>"},
       .written = {{"-", Text("88\r\n92.8428\r\n76\r\n")}}},
      {.name = "FromStandardInputToAFile",
       .standardInput = kHelp,
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             r.output = "out.txt";
           },
       .results = {true},
       .messages = {"<stdin>: wrote 13 values to out.txt"},
       .written = {{"out.txt", Text(kHelpResult)}}},
      {.name = "BesideTheInputOverAnEarlierResult",
       .files = {{"in/x.txt", Text(kHelp)}, {"in/x.resampled.txt", Text("earlier\r\n")}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // With neither an output nor an output folder set, the result goes beside the input,
             // with ".resampled" before the extension.
             r.inputs = {"in/x.txt"};
           },
       .results = {true},
       .messages = {"in/x.txt: wrote 13 values to " + Joined("in", "x.resampled.txt")},
       .written = {{"in/x.resampled.txt", Text(kHelpResult)}}},
      // Each result beside its own input, so that two runs in one folder
      // keep each other's.
      {.name = "SeveralInputsEachBesideItsResult",
       .files = {{"in/x.txt", Text(kHelp)},
                 {"in/y.txt", Text("89\n86\n93\n81\n77\n")},
                 {"z.txt", Text(kHelp)}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // PlanJobs() makes the jobs in the order of the inputs, and one Pipeline runs them
             // all, so results and messages are expected in this order too.
             r.inputs = {"in/x.txt", "in/y.txt", "z.txt"};
           },
       .results = {true, true, true},
       .messages = {"in/x.txt: wrote 13 values to " + Joined("in", "x.resampled.txt"),
                    "in/y.txt: wrote 13 values to " + Joined("in", "y.resampled.txt"),
                    "z.txt: wrote 13 values to z.resampled.txt"},
       .written = {{"in/x.resampled.txt", Text(kHelpResult)},
                   {"in/y.resampled.txt", Oracle({89, 86, 93, 81, 77}, 100, 4)},
                   {"z.resampled.txt", Text(kHelpResult)}}},
      {.name = "JapaneseNames",
       .files = {{"心拍データ/記録.txt", Text(kHelp)}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // The name passes through as UTF-8: Write() turns it into a path with PathFromUtf8()
             // and Names() turns the path back, so the comparison does not hang on the system's
             // code page. The source file must itself stay UTF-8.
             r.inputs = {"心拍データ/記録.txt"};
           },
       .results = {true},
       .messages = {"心拍データ/記録.txt: wrote 13 values to " +
                    Joined("心拍データ", "記録.resampled.txt")},
       .written = {{"心拍データ/記録.resampled.txt", Text(kHelpResult)}}},
      {.name = "PublicRecordingAtOneHertz",
       .files = {{"rest_rri.txt", PublicFile("rest_rri.txt")}},
       .adjust =
           [](Request& r) {
             r.inputs = {"rest_rri.txt"};
             // The unit stays milliseconds, from the default request. The 15 flagged intervals are
             // reported but not altered: the expected text resamples the numbers of the file as
             // they stand.
             r.rate = 1;
           },
       .results = {true},
       .messages =
           {"rest_rri.txt: 15 of 910 intervals flagged (by reason: change 7, ectopic 4, long 1, "
            "short 5): lines 22, 23, 35, 42, 45, 89, 125, 342, 351, 357, 360, 442, 592, "
            "683, 872",
            "rest_rri.txt: wrote 962 values to rest_rri.resampled.txt"},
       .written = {{"rest_rri.resampled.txt", OracleOf(PublicFile("rest_rri.txt"), 1000, 1)}}},
      {.name = "PublicRecordingAtFourHertz",
       .files = {{"08012805.txt", PublicFile("08012805.txt")}},
       .adjust = [](Request& r) { r.inputs = {"08012805.txt"}; },
       .results = {true},
       .messages =
           {"08012805.txt: 45 of 2380 intervals flagged (by reason: change 22, ectopic 13, long 13, "
            "short 3, missed 3): lines 9, 25, 30, 31, 37, 48, 93, 94, 97, 98, 128, 148, "
            "152, 157, 172, 176, 182, 438, 439, 443, ... (25 more)",
            "08012805.txt: wrote 5078 values to 08012805.resampled.txt"},
       .written = {{"08012805.resampled.txt", OracleOf(PublicFile("08012805.txt"), 1000, 4)}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Results, ::testing::ValuesIn(ResultCases()), CaseName);

// ---- The unit auto chooses --------------------------------------------

using AutoUnit = pipeline_test::RunTable;

// The choice is checked twice: by the message that names the unit and the median, and by the
// values, since the oracle is given the expected unit and another choice would give other samples.
TEST_P(AutoUnit, ComesFromTheMedianAndIsSaid) { ExpectRun(GetParam()); }

// `rr` must hold the same numbers as `text`, and `u` the units a second of the unit that auto
// should choose: 1, 100 or 1000. The two are not derived from each other, so a new row must keep
// them in step by hand.
RunCase AutoCase(std::string name, std::string text, std::vector<double> rr, int u,
                 std::vector<std::string> messages) {
  const auto auto_ = [](Request& r) { r.unit = UnitChoice::Auto; };
  // The 4 given to the oracle is the rate of DefaultRequest(), which these rows leave alone; if
  // that default changes, this must change with it.
  return {.name = std::move(name),
          .standardInput = std::move(text),
          .adjust = auto_,
          .results = {true},
          .messages = std::move(messages),
          .written = {{"-", Oracle(std::move(rr), u, 4)}}};
}

std::vector<RunCase> AutoCases() {
  // With an even number of values the median is the upper of the middle two: 105, 108, 110, 112
  // gives 110, and 290, 300, 305, 310 gives 305. The last two rows sit on edges: a median of 250
  // still counts as milliseconds and one of 10 as 1/100 seconds. "Seconds" expects 12 values where
  // the same beats in 1/100 seconds give 13: 3.33 s at 4 Hz would be 13.32 samples, and 12 is 3
  // whole units times 4.
  return {
      AutoCase("Seconds", "0.88\n0.85\n0.92\n0.80\n0.76\n", {0.88, 0.85, 0.92, 0.80, 0.76}, 1,
               {"<stdin>: --unit auto chose s (seconds), median value 0.85",
                "<stdin>: wrote 12 values to <stdout>"}),
      AutoCase("Centiseconds", kHelp, {88, 85, 92, 80, 76}, 100,
               {"<stdin>: --unit auto chose cs (1/100 seconds), median value 85",
                "<stdin>: wrote 13 values to <stdout>"}),
      AutoCase("CentisecondsAtRest", "110\n112\n105\n108\n", {110, 112, 105, 108}, 100,
               {"<stdin>: --unit auto chose cs (1/100 seconds), median value 110",
                "<stdin>: wrote 13 values to <stdout>"}),
      AutoCase("Milliseconds", "880\n850\n920\n800\n760\n", {880, 850, 920, 800, 760}, 1000,
               {"<stdin>: --unit auto chose ms (milliseconds), median value 850",
                "<stdin>: wrote 13 values to <stdout>"}),
      AutoCase("FastMilliseconds", "300\n290\n310\n305\n", {300, 290, 310, 305}, 1000,
               {"<stdin>: --unit auto chose ms (milliseconds), median value 305",
                "<stdin>: wrote 3 values to <stdout>"}),
      AutoCase("MedianOf250IsMilliseconds", "260\n250\n250\n", {260, 250, 250}, 1000,
               {"<stdin>: --unit auto chose ms (milliseconds), median value 250",
                "<stdin>: wrote 2 values to <stdout>"}),
      AutoCase(
          "MedianOf10IsCentiseconds", "10\n10\n10\n12\n12\n12\n9\n", {10, 10, 10, 12, 12, 12, 9},
          100,
          {"<stdin>: --unit auto chose cs (1/100 seconds), median value 10",
           "<stdin>: 7 of 7 intervals flagged (by reason: range 7, change 1): lines 1, 2, 3, 4, 5, 6, 7",
           "<stdin>: wrote 2 values to <stdout>"}),
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, AutoUnit, ::testing::ValuesIn(AutoCases()), CaseName);

// ---- The check of the outputs, across the jobs of one run --------------

// An input is never overwritten, no file receives two results (both
// decided before anything is written, PlanJobs), and an input that is
// refused or not written does not stop the others.
using Guard = pipeline_test::RunTable;

// ExpectRun() reads the inputs again after the run, so a row fails if a refused job has touched
// its input, even when the message is right.
TEST_P(Guard, KeepsEveryInputAndEveryResult) { ExpectRun(GetParam()); }

// A second name made by `prepare` is not among `files`, so it must be listed in `written` with the
// input's bytes: it has to be there after the run, and unchanged.
std::vector<RunCase> GuardCases() {
  // The spans are 3330 ms and 1630 ms, so at 4 Hz the texts give 13 and 6 values, the counts in
  // the messages below.
  const std::string a = "880\n850\n920\n800\n760\n", c = "800\n810\n820\n";
  return {
      {.name = "OneBadInputDoesNotStopTheOthers",
       .files = {{"in/a.txt", Text(a)},
                 {"in/b.hrm", Text("[Params]\nInterval=238\n[HRData]\n800\n810\n")},
                 {"in/c.txt", Text(c)},
                 {"out/", nullptr}},
       .adjust =
           [](Request& r) {
             // Plain makes the HRM file be read as bare numbers, so that its first line,
             // "[Params]", is an error and the middle one of three jobs fails. The jobs before and
             // after it must still write.
             r.format = InputFormat::Plain;
             r.inputs = {"in/a.txt", "in/b.hrm", "in/c.txt"};
             r.outDir = "out";
           },
       .results = {true, false, true},
       .messages = {"in/a.txt: wrote 13 values to " + Joined("out", "a.resampled.txt"),
                    "in/b.hrm:1:1: not a number: \"[Params]\"",
                    "in/b.hrm: the file must hold numbers only (one R-R interval per line), "
                    "without a header",
                    "in/c.txt: wrote 6 values to " + Joined("out", "c.resampled.txt")},
       .written = {{"out/a.resampled.txt", Oracle({880, 850, 920, 800, 760}, 1000, 4)},
                   {"out/c.resampled.txt", Oracle({800, 810, 820}, 1000, 4)}}},
      {.name = "TwoInputsOfOneNameDoNotShareAResult",
       .files = {{"a/x.txt", Text(kHelp)},
                 {"b/x.txt", Text("89\n86\n93\n81\n77\n")},
                 {"out/", nullptr}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             r.inputs = {"a/x.txt", "b/x.txt"};
             // One folder for both inputs makes both results out/x.resampled.txt. The earlier
             // input keeps the name, and the later one is refused instead of replacing a result
             // just written.
             r.outDir = "out";
           },
       .results = {true, false},
       .messages = {"a/x.txt: wrote 13 values to " + Joined("out", "x.resampled.txt"),
                    "b/x.txt: not written: " + Joined("out", "x.resampled.txt") +
                        " is also the result of the earlier input a/x.txt"},
       .written = {{"out/x.resampled.txt", Text(kHelpResult)}}},
      {.name = "OutputNamedAsTheInput",
       .files = {{"in.txt", Text(kHelp)}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             r.inputs = {"in.txt"};
             // Opening the output would empty the input, so the job must be refused before the
             // output is opened.
             r.output = "in.txt";
           },
       .results = {false},
       .messages = {"in.txt: not written: in.txt is the input in.txt"}},
      {.name = "OutputThatIsAnotherNameOfTheInput",
       .files = {{"in.txt", Text(kHelp)}},
       .prepare = [] { std::filesystem::create_hard_link("in.txt", "link.txt"); },
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             r.inputs = {"in.txt"};
             // A hard link with "./" before it shares no text with "in.txt", so comparing names
             // would let it pass; the two have to be recognised as one file on disk.
             r.output = "./link.txt";
           },
       .results = {false},
       .messages = {"in.txt: not written: ./link.txt is the input in.txt"},
       .written = {{"link.txt", Text(kHelp)}}},
      {.name = "DefaultOutputThatIsTheInput",
       .files = {{"in.txt", Text(kHelp)}},
       .prepare = [] { std::filesystem::create_hard_link("in.txt", "in.resampled.txt"); },
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // The same danger without any output named by the user: the default name beside the
             // input already leads to the input's own bytes.
             r.inputs = {"in.txt"};
           },
       .results = {false},
       .messages = {"in.txt: not written: in.resampled.txt is the input in.txt"},
       .written = {{"in.resampled.txt", Text(kHelp)}}},
      {.name = "DefaultOutputsOfOneNameInOneFolder",
       .files = {{"x.txt", Text("880\n850\n920\n800\n760\n")},
                 {"x.csv", Text("rr\n880\n850\n920\n800\n760\n")}},
       .adjust = [](Request& r) { r.inputs = {"x.txt", "x.csv"}; },
       .results = {true, false},
       .messages = {"x.txt: wrote 13 values to x.resampled.txt",
                    "x.csv: not written: x.resampled.txt is also the result of the earlier "
                    "input x.txt"},
       .written = {{"x.resampled.txt", Oracle({880, 850, 920, 800, 760}, 1000, 4)}}},
      {.name = "ResultOfOneInputOverAnother",
       .files = {{"d/x.txt", Text(kHelp)}, {"d/x.resampled.txt", Text(kHelp)}},
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // The result of the first input would land on the second, which has not been read yet
             // at that point. The first must therefore be checked against all the inputs, not just
             // its own. The second then finds its bytes intact and is resampled under a name with
             // ".resampled" twice.
             r.inputs = {"d/x.txt", "d/x.resampled.txt"};
             r.outDir = "d";
           },
       .results = {false, true},
       .messages = {"d/x.txt: not written: " + Joined("d", "x.resampled.txt") +
                        " is the input d/x.resampled.txt",
                    "d/x.resampled.txt: wrote 13 values to " +
                        Joined("d", "x.resampled.resampled.txt")},
       .written = {{"d/x.resampled.resampled.txt", Text(kHelpResult)}}},
      {.name = "OutputInAMissingFolder",
       .standardInput = kHelp,
       .adjust =
           [](Request& r) {
             Centiseconds(r);
             // The folder of an output is not made for the user; the job fails with the system's
             // reason and leaves no file.
             r.output = "missing/out.txt";
           },
       .results = {false},
       .messages = {"<stdin>: cannot create missing/out.txt: No such file or directory"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Guard, ::testing::ValuesIn(GuardCases()), CaseName);

// ---- Long recordings ---------------------------------------------------

// The written text is the engine's whole resampling, formatted, at every
// digit count and several rates: the samples are computed block by block
// on several threads as they are written, the flags beside the fit, and
// the blocks and the threads' shares fall differently at each rate. Longer
// than the dialog's 25000 values.
using LongRecording = pipeline_test::InFolder;

// The expected text is built here from one engine call per rate, then compared with what whole
// runs write. The runs share one folder and one input file, and differ in nothing but rate and
// digits.
TEST_F(LongRecording, IsTheWholeResamplingAtEveryDigitCountAndRate) {
  std::string text;
  std::vector<double> rr;
  std::uint64_t state = 88172645463325252u;  // xorshift: irregular intervals, 350 to 1249 ms
  // The fixed seed makes the same recording in every run of the test, so a failure can be
  // repeated. The state must not be 0, from which these shifts would never move.
  for (int i = 0; i < 30000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The number and its text come from the same state, so the engine here and the parser in the
    // pipeline see equal values; whole numbers survive the way through text exactly.
    rr.push_back(static_cast<double>(350 + state % 900));
    text += std::to_string(350 + state % 900) + "\n";
  }
  // The relative name lands in the scratch folder, which InFolder has made the current directory.
  test_support::WriteBytes("long.txt", text);
  // 1000 / 7 is no whole number of milliseconds, unlike the spacing asked for by 1 and 4 Hz. The
  // recording lasts about 24000 s, so 7 Hz gives some 168000 values.
  for (const int rate : {1, 4, 7}) {
    // Kept outside the loop over digits: the samples depend on the rate alone, and the digits
    // change just their text.
    Resampling engine;
    ASSERT_EQ(Resample(rr, 1000, rate, INT64_MAX, engine).verdict, SeriesVerdict::Ok);
    for (const int digits : {1, 6, 9, 12, 15, 16, 17}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(digits) + " digits");
      std::string expected;
      for (const double v : engine.resampled) {
        char line[kMaxFormattedLength];
        // FormatNumber() gives the length of what it wrote, and the buffer is used by that length
        // throughout, never as a terminated string.
        const std::size_t n = FormatNumber(v, digits, line);
        // 17 significant digits are enough to give back any double when read again. Comparing the
        // bits is stricter than ==, which takes 0 and -0 for equal.
        if (digits == 17) {  // every double exactly
          double back = 0;
          std::from_chars(line, line + n, back);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v))
              << std::string(line, n);
        }
        expected.append(line, n).append("\r\n");
      }
      Request request = pipeline_test::DefaultRequest();
      request.inputs = {"long.txt"};
      request.output = "out.txt";
      request.rate = rate;
      request.digits = digits;
      // This must stop the test and not merely note a failure: out.txt is written anew by each
      // run, and after a failed one Read() below could return the text of the run before.
      ASSERT_EQ(Run(request).results, std::vector<bool>{true});
      EXPECT_TRUE(pipeline_test::SameText(Read("out.txt"), expected));
    }
  }
  // From standard input, whose lines are kept while it is parsed.
  const pipeline_test::Outcome o = Run(pipeline_test::DefaultRequest(), text);
  // The request is now the default one, so the rate of 4 and the default digits in the next line
  // must match it. Run() keeps its copy of standard input in a folder apart from the current one.
  ASSERT_EQ(o.results, std::vector<bool>{true});
  EXPECT_TRUE(pipeline_test::SameText(o.out, pipeline_test::ResultText(rr, 1000, 4)));
}

}  // namespace
}  // namespace vesk
