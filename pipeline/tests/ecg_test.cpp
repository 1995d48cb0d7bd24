// ECG inputs through the Pipeline: a WFDB record named by NAME, NAME.hea or
// NAME.dat, an EDF+ file, their beats from annotations or the detector
// (the readers of formats/ and the detector of engine/ as the oracles of
// the intervals), the channel chosen, the gaps of EDF+D, --write-beats, and
// every refusal at its line or byte with nothing written.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/qrs_detector.h"
#include "formats/clock_time.h"
#include "formats/edf_reader.h"
#include "formats/wfdb_reader.h"
#include "pipeline/load.h"
#include "pipeline/option_text.h"
#include "pipeline/pipeline.h"
#include "pipeline/tests/pipeline_fixture.h"
#include "tests/support/ecg_records.h"
#include "tests/support/edf_writer.h"

namespace vesk {
namespace {

using pipeline_test::Bytes;
using pipeline_test::CaseName;
using pipeline_test::Files;
using pipeline_test::PublicFile;
using pipeline_test::ResultText;
using pipeline_test::RunCase;
using pipeline_test::Text;
using test_support::PublicData;

// MIT-BIH record 100 under its own name.
Files Record100(bool annotations = true) {
  Files files = {{"100.hea", PublicFile("ecg/100.hea")}, {"100.dat", PublicFile("ecg/100.dat")}};
  // The annotation file decides which way the beats are found: with 100.atr beside the record the
  // default run reads it, and without it the same request falls back on the detector. Cases that
  // pass false rely on that fallback or on the refusal that replaces it.
  if (annotations) files.push_back({"100.atr", PublicFile("ecg/100.atr")});
  return files;
}

// The result of the beats the annotation file `atr` (public) gives.
Bytes AnnotatedResult(std::string atr, double hz) {
  // The callable owns its copy of the path, since the parameter is gone by the time a test asks
  // for the expected bytes.
  return [atr = std::move(atr), hz] {
    const RecordingRead r = ReadWfdbAnnotations(test_support::ReadFileBytes(PublicData(atr)), hz);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the next line must still guard the dereference, giving an empty text
    // instead.
    EXPECT_TRUE(r.recording) << r.error.message;
    return r.recording ? ResultText(r.recording->intervals, 1000, 4) : "";
  };
}

// The intervals between the R peaks of `samples` at `hz`.
std::vector<double> DetectedIntervals(const test_support::EcgChannel& channel, double minMs,
                                      double maxMs, std::vector<std::int64_t>* peaks = nullptr) {
  // The two limits are part of what is asked of the detector, so an expectation has to use the
  // range that the request under test uses, or the peaks may differ.
  const QrsDetection d = DetectQrs(channel.samples, {channel.samplingHz, minMs, maxMs});
  EXPECT_EQ(d.verdict, QrsVerdict::Ok);
  std::vector<double> rr;
  // Starting at 1 pairs each peak with the one before it, so 2273 peaks give 2272 intervals, and a
  // list of none or one gives none without reading out of bounds.
  for (std::size_t k = 1; k < d.peaks.size(); ++k) {
    // Samples become milliseconds in floating point: peaks 270 samples apart at 360 Hz give 270 *
    // 1000 / 360 = 750 ms. Integer division would lose the fractions that the expected result
    // depends on.
    rr.push_back(static_cast<double>(d.peaks[k] - d.peaks[k - 1]) * 1000.0 / channel.samplingHz);
  }
  if (peaks != nullptr) *peaks = d.peaks;
  return rr;
}

// The result of the beats the detector finds in signal `name` of WFDB
// record `hea` (public).
Bytes DetectedResult(std::string hea, std::string name, double minMs = 250, double maxMs = 2500) {
  // Capturing by value is needed because the names and limits are parameters, and the callable
  // outlives this call.
  return [=] {
    return ResultText(DetectedIntervals(test_support::ReadWfdbChannel(PublicData(hea), name), minMs,
                                        maxMs),
                      1000, 4);
  };
}

// The beats' CSV of the detector's R peaks in MLII of record 100.
Bytes DetectedBeatsCsv() {
  return [] {
    std::vector<std::int64_t> peaks;
    // The intervals are dropped here; the call is made for the peaks it copies out through the
    // last argument. The limits repeat the defaults of DetectedResult, so the beats file and the
    // result are checked against the same detection.
    DetectedIntervals(test_support::ReadWfdbChannel(PublicData("ecg/100.hea"), "MLII"), 250, 2500,
                      &peaks);
    // Lines end in CR LF, the header's included, and the comparison is of bytes, so a plain
    // newline would fail it.
    std::string csv = "sample,time_s\r\n";
    for (const std::int64_t p : peaks) {
      // The time is the sample number over the record's 360 Hz, counted from sample 0: sample 90
      // stands at 0.25 s.
      csv += std::to_string(p) + "," + Shortest(static_cast<double>(p) / 360.0) + "\r\n";
    }
    return csv;
  };
}

// The result of r01.edf's QRS annotations, from their onsets.
Bytes R01AnnotatedResult() {
  return [] {
    const EdfRead read =
        ReadEdf(test_support::ReadFileBytes(PublicData("edf/r01.edf")), std::nullopt);
    std::vector<double> rr;
    // No beat has been seen yet. The mark is negative so that a beat at onset 0 still counts as a
    // predecessor in the test below.
    std::int64_t last = -1;
    for (const EdfAnnotation& a : read.annotations) {
      // Skipping leaves `last` alone, so an interval runs from one QRS to the next even when
      // another annotation stands between them.
      if (a.text != "QRS") continue;
      // Onsets are in nanoseconds, and dividing by 1e6 gives milliseconds: 465000000 ns apart is
      // 465 ms.
      if (last >= 0) rr.push_back(static_cast<double>(a.onsetNs - last) / 1e6);
      last = a.onsetNs;
    }
    // The 644 beats of the file leave 643 intervals. Checking the count here keeps a misread
    // annotation list from quietly becoming the expected result.
    EXPECT_EQ(rr.size(), 643u);
    return ResultText(rr, 1000, 4);
  };
}

// An EDF file of three records of one second, 128 samples each.
std::string SmallEdf() {
  test_support::EdfFile f;
  f.signals = {{"ECG", 128}};
  for (int r = 0; r < 3; ++r) f.records.push_back(f.Record({std::vector<std::int32_t>(128, r)}));
  return f.Bytes();
}

// Sets the input, the unit and the output, and leaves the other fields as they were, so a case
// adds its channel, beat source or rules around it. The "-" is also the name under which the
// tables list what was written to standard output.
void ToStdout(Request& r, std::string input) {
  r.inputs = {std::move(input)};
  r.unit = UnitChoice::Auto;
  r.output = "-";
}

// The reasons add up to 184 for 82 intervals, because one interval can be flagged for several. The
// list names 20 samples and counts the remainder, 82 - 20 = 62.
const char kFlagged100[] =
    "82 of 2272 intervals flagged (by reason: change 70, annotation 34, ectopic 42, long 4, short 34): "
    "samples 2044, 2402, 42416, 66792, 67130, 74986, 75332, 99579, 99930, 128085, 128423, "
    "170719, 171074, 205158, 254585, 279576, 279918, 280209, 305709, 306035, ... (62 more)";
// The detector gives peaks without beat labels, so the reason "annotation" is absent here, while
// the other counts are close to those above. Again 20 samples are named and 84 - 20 = 64 are left.
const char kDetectedFlagged100[] =
    "84 of 2272 intervals flagged (by reason: change 70, ectopic 44, long 4, short 34): samples 2044, 2402, "
    "42416, 66792, 67130, 74986, 75332, 99579, 99930, 128085, 128423, 170719, 171074, 205158, "
    "254585, 279576, 279918, 280209, 305709, 306035, ... (64 more)";

// ---- Records and their beats ---------------------------------------------

using EcgRecords = pipeline_test::RunTable;

TEST_P(EcgRecords, GiveTheirBeatsIntervals) { ExpectRun(GetParam()); }

RunCase AnnotatedRecord(std::string name, std::string input) {
  // `input` is both what the request names and the prefix of the messages, while the annotation
  // file is reported as 100.atr whichever way the record was named. The result must therefore be
  // the same for all three spellings.
  return {.name = std::move(name),
          .files = Record100(),
          .adjust = [input](Request& r) { ToStdout(r, input); },
          .results = {true},
          .messages = {input + ": read as wfdb: 2272 intervals, in milliseconds as the file "
                               "states, the beats annotated in 100.atr",
                       input + ": " + kFlagged100, input + ": wrote 7218 values to <stdout>"},
          .written = {{"-", AnnotatedResult("ecg/100.atr", 360)}}};
}

std::vector<RunCase> RecordCases() {
  // Shared by the cases that detect in the first channel. When annotations are merely missing, the
  // message goes on with a note saying so; when detection was asked for, it ends here.
  const std::string detected =
      "100.hea: read as wfdb: 2272 intervals, in milliseconds as the file states, from 2273 R "
      "peaks detected in channel 1 \"MLII\" at 360 Hz";
  return {
      // A record named any of its three ways reads its annotations, as the
      // annotation file itself would be read.
      AnnotatedRecord("ByItsName", "100"),
      AnnotatedRecord("ByItsHeader", "100.hea"),
      AnnotatedRecord("ByItsSignalFile", "100.dat"),
      {.name = "DetectedWhenAsked",
       .files = Record100(),
       .adjust =
           [](Request& r) {
             ToStdout(r, "100.hea");
             // This has to be asked for, because 100.atr lies beside the record and would
             // otherwise supply the beats, as in the cases above.
             r.beats = BeatSource::Detect;
             r.beatsPath = "beats.csv";
           },
       .results = {true},
       .messages = {detected, std::string("100.hea: ") + kDetectedFlagged100,
                    "100.hea: wrote 2273 beats to beats.csv",
                    "100.hea: wrote 7218 values to <stdout>"},
       .written = {{"-", DetectedResult("ecg/100.hea", "MLII")},
                   {"beats.csv", DetectedBeatsCsv()}}},
      {.name = "DetectedWithoutAnnotations",
       .files = Record100(false),
       .adjust = [](Request& r) { ToStdout(r, "100.hea"); },
       .results = {true},
       .messages = {detected + " (no annotations 100.atr beside the record)",
                    std::string("100.hea: ") + kDetectedFlagged100,
                    "100.hea: wrote 7218 values to <stdout>"},
       .written = {{"-", DetectedResult("ecg/100.hea", "MLII")}}},
      {.name = "AnotherChannelByItsName",
       .files = Record100(false),
       .adjust =
           [](Request& r) {
             ToStdout(r, "100");
             // The header spells this channel "V5", so the lower-case name also checks that the
             // match ignores case. Another channel means other peaks: 2270 here against 2273 in
             // MLII.
             r.channel = "v5";
           },
       .results = {true},
       .messages =
           {"100: read as wfdb: 2269 intervals, in milliseconds as the file states, from "
            "2270 R peaks detected in channel 2 \"V5\" at 360 Hz (no annotations 100.atr "
            "beside the record)",
            "100: 85 of 2269 intervals flagged (by reason: range 1, change 72, ectopic 42, long 5, "
            "short 35): samples 2041, 2400, 42413, 66788, 67127, 74983, 75329, 99575, "
            "99927, 107748, 108042, 128081, 128420, 170716, 171071, 205155, 254581, "
            "279572, 279915, 280206, ... (65 more)",
            "100: wrote 7218 values to <stdout>"},
       .written = {{"-", DetectedResult("ecg/100.hea", "V5")}}},
      {.name = "AChannelThatIsNotThere",
       .files = Record100(false),
       .adjust =
           [](Request& r) {
             ToStdout(r, "100");
             // Channels can be chosen by number, counted from 1. The record has two, so 3 is the
             // first number past the end, and the refusal lists what could have been chosen.
             r.channel = "3";
           },
       .results = {false},
       .messages = {"100.hea: --channel: no channel 3: the channels are 1 \"MLII\", 2 \"V5\""}},
      {.name = "AnnotationsAskedForAndMissing",
       .files = Record100(false),
       .adjust =
           [](Request& r) {
             ToStdout(r, "100");
             // Asking for annotations outright turns their absence into a refusal; left to the
             // default, the same files would be read with the detector.
             r.beats = BeatSource::Annotations;
           },
       .results = {false},
       .messages = {"100: --beats annotations: no annotation file 100.atr beside the record"}},
      {.name = "AnnotationFileAskedToDetect",
       .files = Record100(),
       .adjust =
           [](Request& r) {
             ToStdout(r, "100.atr");
             // An annotation file can be an input by itself, but it holds no signal, so the
             // request contradicts its input and is refused although the record's other files are
             // there.
             r.beats = BeatSource::Detect;
           },
       .results = {false},
       .messages = {"100.atr: --beats detect finds the beats in a record's signal, and this is "
                    "the annotation file of record 100: name the record (100 or 100.hea)"}},
      {.name = "TheDirectFetalEcgsAnnotations",
       .files = {{"r01.edf", PublicFile("edf/r01.edf")}},
       .adjust =
           [](Request& r) {
             ToStdout(r, "r01.edf");
             // The direct fetal ECG beats fast: 644 beats in five minutes or so leave intervals
             // near 470 ms, hence an upper limit of 1000 ms. The text is a valid range, so the
             // result can be dereferenced unchecked.
             r.rules = *ParseRange("250:1000");
           },
       .results = {true},
       .messages =
           {"r01.edf: read as edf: 643 intervals, in milliseconds as the file states, the "
            "644 beat annotations (QRS, R, N or beat)",
            "r01.edf: 19 of 643 intervals flagged (by reason: change 4, ectopic 13, long 4, short "
            "1): bytes 102869, 153798, 204824, 204837, 204850, 408915, 459798, 459811, "
            "459824, 714837, 1275841, 1428911, 1632925, 1632939, 1683897, 1683911, "
            "2346813, 2346827, 2346855",
            "r01.edf: wrote 1197 values to <stdout>"},
       .written = {{"-", R01AnnotatedResult()}}},
      {.name = "TheDirectFetalEcgDetected",
       .files = {{"r01.edf", PublicFile("edf/r01.edf")}},
       .adjust =
           [](Request& r) {
             ToStdout(r, "r01.edf");
             r.rules = *ParseRange("250:1000");
             r.beats = BeatSource::Detect;
           },
       .results = {true},
       .messages =
           {"r01.edf: read as edf: 643 intervals, in milliseconds as the file states, "
            "from 644 R peaks detected in channel 1 \"Direct_1\" at 1000 Hz",
            "r01.edf: 23 of 643 intervals flagged (by reason: change 7, ectopic 13, long 6, short "
            "1): samples 1578, 2045, 8133, 15950, 16406, 16858, 40552, 66724, 73891, "
            "74345, 126925, 127392, 133012, 139113, 159506, 159949, 163583, 164003, "
            "210977, 211305, ... (3 more)",
            "r01.edf: wrote 1197 values to <stdout>"},
       .written = {{"-",
                    [] {
                      // The 250 and 1000 repeat the range given to the request in this case and
                      // must change together with it.
                      return ResultText(
                          DetectedIntervals(test_support::ReadEdfChannel(
                                                PublicData("edf/r01.edf"), "Direct_1"),
                                            250, 1000),
                          1000, 4);
                    }}}},
      {.name = "EdfFromStandardInput",
       .standardInput = SmallEdf(),
       .adjust = [](Request& r) { r.unit = UnitChoice::Auto; },
       .results = {false},
       .messages = {"<stdin>: an EDF or BDF file is read from a file, whose size its header is "
                    "checked against; standard input and pipes have none"}},
      {.name = "BeatsOfAnInputOfIntervals",
       .files = {{"rr.txt", Text("800\n810\n")}},
       .adjust =
           [](Request& r) {
             // The input loads, and is refused afterwards, so the unit message comes first. With
             // the two values 800 and 810 the median reported is the upper one, 810, and not their
             // mean.
             ToStdout(r, "rr.txt");
             r.beatsPath = "beats.csv";
           },
       .results = {false},
       .messages = {"rr.txt: --unit auto chose ms (milliseconds), median value 810",
                    "rr.txt: not written: --write-beats writes the beats of an ECG input (a WFDB "
                    "record named NAME or NAME.hea, an EDF file), and this input is read as "
                    "intervals"}},
  };
}

// The table is built when the tests are registered, before any of them runs. That is why expected
// results and public files are given as callables that do their reading later.
INSTANTIATE_TEST_SUITE_P(Pipeline, EcgRecords, ::testing::ValuesIn(RecordCases()), CaseName);

// ---- EDF+D: no interval across a gap ---------------------------------------

// An EDF+D file of MLII of record 100 in records of one second: the first
// 30 s at onsets 0 to 29 s, then a gap of 10 s, then the next 30 s at 40 to
// 69 s. Its annotation signal keeps time and, with `beats`, names the
// annotated beats of each record as "QRS" at their times in the file.
std::string GappedEdf(bool beats) {
  const test_support::EcgChannel mlii = test_support::ReadWfdbChannel(PublicData("ecg/100.hea"), "MLII");
  const std::vector<test_support::Annotation> atr = test_support::ReadMitAnnotations(PublicData("ecg/100.atr"));
  test_support::EdfFile f;
  f.reserved = "EDF+D";
  // The digital range -2048 to 2047 spans 20.475 mV in 4095 steps, 0.005 mV each, so the record's
  // sample numbers can be stored as they are. The 360 samples per record of one second make the
  // rate 360 Hz.
  f.signals = {{"MLII", 360, "-10.24", "10.235", "-2048", "2047", "mV"},
               test_support::EdfAnnotationSignal(200)};
  for (int r = 0; r < 60; ++r) {
    // Record 29 starts at 29 s and record 30 at 40 s. The samples run on without a break; only the
    // stated onsets tell of the gap.
    const int onset = r < 30 ? r : r + 10;
    std::vector<std::int32_t> samples(mlii.samples.begin() + 360 * r, mlii.samples.begin() + 360 * (r + 1));
    // The first annotation of a record, with an empty text, states the record's onset. Its length
    // is given because the text ends in a zero byte, which a conversion from a plain literal would
    // drop.
    std::string tal = "+" + std::to_string(onset) + std::string("\x14\x14\0", 3);
    for (const test_support::Annotation& a : atr) {
      // Without `beats` the record keeps its time annotation alone. Otherwise the whole list is
      // scanned for each record and the beats falling in its 360 samples are kept.
      if (!beats || !IsWfdbBeat(a.code) || a.sample / 360 != r) continue;
      // The time is cut to whole milliseconds and counted from the onset in the file, not in the
      // original record: sample 10870 is 70 samples into record 30, so it stands at 40000 + 194 =
      // 40194 ms.
      const std::int64_t ms = onset * 1000 + (a.sample % 360) * 1000 / 360;
      // Adding 1000 and dropping the leading digit pads the fraction to three places: 45 ms
      // becomes 1045 and then "045". Without it, 45 ms would be written as .45.
      tal += "+" + std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1) +
             std::string("\x14QRS\x14\0", 6);
    }
    f.records.push_back(f.Record({samples}, {tal}));
  }
  return f.Bytes();
}

// The intervals of `beats` (ms at 360 Hz or onsets) but the one across
// the gap, which ends at the first beat at or after `gapAt`.
std::vector<double> WithoutTheGap(const std::vector<double>& times, double gapAt) {
  std::vector<double> rr;
  for (std::size_t k = 1; k < times.size(); ++k) {
    // With times in rising order, at most one pair has its earlier beat before `gapAt` and its
    // later beat at or after it. Given 29500 and 40200 with a gap at 40000, the interval of 10700
    // is dropped.
    if (times[k - 1] < gapAt && times[k] >= gapAt) continue;
    rr.push_back(times[k] - times[k - 1]);
  }
  return rr;
}

using EdfGaps = pipeline_test::RunTable;

TEST_P(EdfGaps, LeaveOutTheIntervalAcrossThem) { ExpectRun(GetParam()); }

std::vector<RunCase> GapCases() {
  return {
      {.name = "Detected",
       .files = {{"gap.edf", [] { return GappedEdf(false); }}},
       .adjust = [](Request& r) { ToStdout(r, "gap.edf"); },
       .results = {true},
       .messages =
           {"gap.edf: read as edf: 72 intervals, in milliseconds as the file states, from "
            "74 R peaks detected in channel 1 \"MLII\" at 360 Hz (no annotation names a "
            "beat), 1 interval across gaps between records left out",
            "gap.edf: 2 of 72 intervals flagged (by reason: change 2, ectopic 1, short 1): samples "
            "2044, 2402",
            "gap.edf: wrote 230 values to <stdout>"},
       .written = {{"-",
                    [] {
                      test_support::EcgChannel first60 =
                          test_support::ReadWfdbChannel(PublicData("ecg/100.hea"), "MLII");
                      // The expectation detects in one unbroken stretch of 60 s, the same samples
                      // the file holds in its 60 records, so it also says that the gap does not
                      // change which peaks are found.
                      first60.samples.resize(360 * 60);
                      std::vector<std::int64_t> peaks;
                      DetectedIntervals(first60, 250, 2500, &peaks);
                      std::vector<double> ms;
                      for (const std::int64_t p : peaks) ms.push_back(p * 1000.0 / 360);
                      // These times count samples, which run on through the gap, so the cut is at
                      // 30000 ms, where the second half begins. The 74 peaks give 73 differences
                      // and 72 remain.
                      return ResultText(WithoutTheGap(ms, 30000), 1000, 4);
                    }}}},
      {.name = "Annotated",
       .files = {{"gap.edf", [] { return GappedEdf(true); }}},
       .adjust = [](Request& r) { ToStdout(r, "gap.edf"); },
       .results = {true},
       .messages =
           {"gap.edf: read as edf: 72 intervals, in milliseconds as the file states, the "
            "74 beat annotations (QRS, R, N or beat), 1 interval across gaps between "
            "records left out",
            "gap.edf: 2 of 72 intervals flagged (by reason: change 2, ectopic 1, short 1): bytes "
            "7105, 8213",
            "gap.edf: wrote 230 values to <stdout>"},
       .written = {{"-",
                    [] {
                      std::vector<double> ms;
                      for (const test_support::Annotation& a :
                           test_support::ReadMitAnnotations(PublicData("ecg/100.atr"))) {
                        // 360 * 60 samples are the 60 records written to the file; later beats of
                        // the record are not in it.
                        if (!IsWfdbBeat(a.code) || a.sample >= 360 * 60) continue;
                        // Beats from second 30 on are moved by the 10 s of the gap, as their
                        // records are.
                        const std::int64_t at = a.sample / 360 < 30 ? 0 : 10000;
                        // The remainder is divided as integers, just as GappedEdf writes its
                        // times. Sample 10870 gives 10000 + 30000 + 194 = 40194 ms; keeping the
                        // fraction would make the expected intervals differ from those read back.
                        ms.push_back(static_cast<double>(at + (a.sample / 360) * 1000 +
                                                         (a.sample % 360) * 1000 / 360));
                      }
                      // These are times in the file, where the second half starts at 40 s, so the
                      // cut is at 40000 and not at the 30000 of the detected case.
                      return ResultText(WithoutTheGap(ms, 40000), 1000, 4);
                    }}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, EdfGaps, ::testing::ValuesIn(GapCases()), CaseName);

// ---- Bad input: refused at its line or byte, nothing written --------------

// 1000 frames of a format-16 signal: a slow ramp.
std::string Format16(std::size_t frames) {
  std::string bytes;
  for (std::size_t i = 0; i < frames; ++i) {
    // The values climb by 4 from -200 to 796 and start over every 250 frames. The arithmetic is
    // unsigned and wraps for the first frames; the narrowing to 16 bits brings back the negative
    // number.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(i % 250 * 4 - 200));
    // Format 16 stores the low byte first: -200 is 0xFF38 and is written as 0x38, 0xFF.
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  return bytes;
}

// An EDF file of three records of one second, 128 samples of "ECG" each,
// changed by `change` before it is written; `tals`, one per record, add an
// annotation signal (EDF+C).
std::string Edf(void (*change)(test_support::EdfFile&), std::vector<std::string> tals = {}) {
  test_support::EdfFile f;
  f.signals = {{"ECG", 128}};
  // An empty list leaves a plain EDF file. A list that is not empty must have at least three
  // entries, since the loop below indexes it by record.
  if (!tals.empty()) {
    f.reserved = "EDF+C";
    f.signals.push_back(test_support::EdfAnnotationSignal());
  }
  for (int r = 0; r < 3; ++r) {
    f.records.push_back(f.Record({std::vector<std::int32_t>(128, r)},
                                 tals.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{tals[r]}));
  }
  // The change comes after the records are made and before the bytes are put together, so it can
  // make the header contradict the data: a count of "5" still has three records behind it. A null
  // pointer leaves the file consistent.
  if (change != nullptr) change(f);
  return f.Bytes();
}

// The extra character is the literal's own terminating zero, which closes an annotation list in
// EDF+. The text itself cannot contain a zero, as the length is measured up to the first one.
std::string Tal(const char* text) { return std::string(text, std::char_traits<char>::length(text) + 1); }

using EcgRefusals = pipeline_test::RunTable;

TEST_P(EcgRefusals, AtTheLineOrByteWithNothingWritten) { ExpectRun(GetParam()); }

RunCase Refused(std::string name, Files files, std::string input, std::string message) {
  return {.name = std::move(name),
          .files = std::move(files),
          .adjust =
              [input](Request& r) {
                // Both an output and a beats file are asked for, so that a refusal has two files
                // it could have left behind, and the case lists neither as written.
                r.inputs = {input};
                r.unit = UnitChoice::Auto;
                r.output = "out.txt";
                r.beatsPath = "beats.csv";
              },
          .results = {false},
          .messages = {std::move(message)}};
}

std::vector<RunCase> RefusalCases() {
  // 1000 frames of 2 bytes make 2000 bytes. Cut to 1998, the file holds 999 whole frames and ends
  // in frame 1000. The format 212 case packs two samples into 3 bytes, so 3001 bytes are 1000
  // frames and one byte over, reported at byte 3000.
  const std::string ramp = Format16(1000);
  return {
      Refused("SignalFileShorterThanItsHeaderSays",
              {{"rec.hea", Text("rec 1 250 1000\nrec.dat 16 200 12 0 0\n")},
               {"rec.dat", Text(ramp.substr(0, 1998))}},
              "rec",
              "rec.dat: byte 1998: \"rec.dat\": the file ends at byte 1998, in frame 1000 of the "
              "1000 samples per signal that the record line states: it is cut short"),
      Refused("HeaderNamingAMissingFile",
              {{"rec.hea", Text("rec 1 250 1000\nelsewhere.dat 16 200 12 0 0\n")}}, "rec.hea",
              "rec.hea:2:1: signal file \"elsewhere.dat\" of signal 1 (\"record rec, signal 0\") "
              "cannot be opened: No such file or directory"),
      Refused("UnknownFormat",
              {{"rec.hea", Text("rec 1 250 1000\nrec.dat 999 200 12 0 0\n")},
               {"rec.dat", Text(ramp)}},
              "rec.dat",
              "rec.hea:2:9: unknown signal format 999 (known: 0, 8, 16, 24, 32, 61, 80, 160, "
              "212, 310, 311)"),
      Refused("SizesThatDoNotAddUp",
              {{"rec.hea", Text("rec 2 250\nrec.dat 212 200 12 0 0\nrec.dat 212 200 12 0 0\n")},
               {"rec.dat", Text(std::string(3001, '\0'))}},
              "rec",
              "rec.dat: byte 3000: \"rec.dat\": the file's 3001 bytes of samples end inside a "
              "frame of 2 samples in format 212: the sizes do not add up"),
      Refused("EdfCountsThatDisagreeWithItsSize",
              {{"x.edf", [] { return Edf([](test_support::EdfFile& f) { f.recordCount = "5"; }); }}},
              "x.edf",
              "x.edf: byte 1280: the header (byte 236) states 5 data records of 256 bytes, the "
              "file ends in record 4: it is cut short"),
      Refused("EdfRecordsOfDurationZero",
              {{"x.edf", [] { return Edf([](test_support::EdfFile& f) { f.duration = "0"; }); }}},
              "x.edf",
              "x.edf: byte 244: data records of duration 0, but signals with samples: no "
              "sampling frequency"),
      Refused("EdfPhysicalRangeOfZero",
              {{"x.edf",
                [] { return Edf([](test_support::EdfFile& f) { f.signals[0].pmin = "100"; }); }}},
              "x.edf",
              "x.edf: byte 368: the physical range of signal 1 (\"ECG\") is 0 (\"100\" to "
              "itself): no scale for its samples"),
      Refused("EdfAnnotationsOutOfOrder",
              {{"x.edf",
                [] {
                  // Within the second record the time annotation takes 5 bytes and the beat at 1.5
                  // s takes 10, so the beat at 1.2 s starts 15 bytes into the annotation signal.
                  // The refusal points at that beat, not at the one it should have preceded.
                  return Edf(nullptr, {Tal("+0\x14\x14") + Tal("+0.5\x14QRS\x14"),
                                       Tal("+1\x14\x14") + Tal("+1.5\x14QRS\x14") +
                                           Tal("+1.2\x14QRS\x14"),
                                       Tal("+2\x14\x14")});
                }}},
              "x.edf",
              "x.edf: byte 1355: an annotation at 1200000000 ns after one at 1500000000 ns: "
              "annotations out of order"),
  };
}

INSTANTIATE_TEST_SUITE_P(Pipeline, EcgRefusals, ::testing::ValuesIn(RefusalCases()), CaseName);

// The start an ECG input states, as the other readers state theirs: the
// record line's base time and date, the EDF header's date and time with
// EDF+'s first onset as the fraction.
TEST(EcgStart, IsTheFilesClockAtSampleZero) {
  test_support::ScratchDir dir;
  // The record line carries the time with its fraction and then the date, day first. No annotation
  // file is written beside this record.
  test_support::WriteBytes(dir / "rec.hea", "rec 1 250 1000 13:05:10.5 24/04/2026\nrec.dat 16\n");
  test_support::WriteBytes(dir / "rec.dat", Format16(1000));
  test_support::EdfFile f;
  f.reserved = "EDF+C";
  f.date = "24.04.26";
  // The header's time has whole seconds only; the quarter second expected below comes from the
  // first record's onset, +0.25.
  f.time = "13.05.10";
  f.signals = {{"ECG", 128}, test_support::EdfAnnotationSignal()};
  for (int r = 0; r < 3; ++r) {
    const std::string at = "+" + std::to_string(r) + ".25";
    f.records.push_back(f.Record({std::vector<std::int32_t>(128, 0)},
                                 {Tal((at + "\x14\x14").c_str()) + Tal((at + "\x14QRS\x14").c_str())}));
  }
  test_support::WriteBytes(dir / "x.edf", f.Bytes());
  Request request;
  request.unit = UnitChoice::Auto;
  // The EDF signal is all zeros and has no peaks to find, so its beats must come from the QRS
  // annotations.
  request.beats = BeatSource::Annotations;
  std::istringstream in;
  CollectedDiagnostics diagnostics;
  const std::optional<LoadedInput> edf =
      LoadInput((dir / "x.edf").string(), request, in, diagnostics);
  ASSERT_TRUE(edf) << diagnostics.Text();
  ASSERT_TRUE(edf->recording.start);
  EXPECT_EQ(IsoClockText(*edf->recording.start), "2026-04-24T13:05:10.25");
  // This record has a signal but no annotations, so the source is switched. The ramp drops back
  // once a second at 250 Hz, which gives the detector its steep edges.
  request.beats = BeatSource::Detect;
  const std::optional<LoadedInput> wfdb =
      LoadInput((dir / "rec").string(), request, in, diagnostics);
  ASSERT_TRUE(wfdb) << diagnostics.Text();
  ASSERT_TRUE(wfdb->recording.start);
  EXPECT_EQ(IsoClockText(*wfdb->recording.start), "2026-04-24T13:05:10.5");
}

// ---- --write-beats in the MIT format, read back -----------------------------

class WrittenBeats : public pipeline_test::InFolder {};

TEST_F(WrittenBeats, ReadBackAsTheRecordsAnnotationsGiveTheSameResult) {
  VESK_NEEDS_PUBLIC_DATA();
  // The record is written without 100.atr, so the one annotation file beside it later is the one
  // the first run makes.
  Write(Record100(false));
  Request detect = pipeline_test::DefaultRequest();
  detect.inputs = {"100"};
  detect.output = "detected.txt";
  detect.beats = BeatSource::Detect;
  detect.beatsPath = "100.det";
  // The format is a field of its own and does not follow the path by itself, so it is derived
  // again wherever a test sets the path.
  detect.beatsFormat = BeatsFileFormatOf(detect.beatsPath);
  ASSERT_EQ(Run(detect).results, std::vector<bool>{true});
  Request annotated = pipeline_test::DefaultRequest();
  annotated.inputs = {"100"};
  annotated.output = "annotated.txt";
  // The annotator is the extension of the annotation file: "det" makes the second run look for
  // 100.det, just written by the first.
  annotated.annotator = "det";
  const pipeline_test::Outcome o = Run(annotated);
  ASSERT_EQ(o.results, std::vector<bool>{true});
  // Shows that the second run did read the written beats. Had it detected them again, the equal
  // results below would prove nothing about the file.
  EXPECT_EQ(o.messages.front(),
            "100: read as wfdb: 2272 intervals, in milliseconds as the file states, the beats "
            "annotated in 100.det");
  EXPECT_EQ(Read("annotated.txt"), Read("detected.txt"));
}

TEST_F(WrittenBeats, NeedSamplesInTheMitFormat) {
  // An EDF+ file of annotations alone: beats at their times, no samples.
  test_support::EdfFile f;
  f.reserved = "EDF+C";
  f.signals = {test_support::EdfAnnotationSignal(40)};
  for (int r = 0; r < 3; ++r) {
    const std::string at = std::to_string(r);
    // The record has no samples, just an annotation signal with the record's onset and one beat a
    // quarter second later.
    f.records.push_back(f.Record({}, {Tal(("+" + at + "\x14\x14").c_str()) +
                                      Tal(("+" + at + ".25\x14QRS\x14").c_str())}));
  }
  Write({{"x.edf", Text(f.Bytes())}});
  Request r = pipeline_test::DefaultRequest();
  r.inputs = {"x.edf"};
  r.output = "out.txt";
  r.beatsPath = "x.qrs";
  r.beatsFormat = BeatsFileFormatOf(r.beatsPath);
  const pipeline_test::Outcome refused = Run(r);
  EXPECT_EQ(refused.results, std::vector<bool>{false});
  // The refusal is the last message, as the input is read successfully before the beats turn out
  // to be impossible to write in this format.
  EXPECT_EQ(refused.messages.back(),
            "x.edf: cannot write the beats to x.qrs as WFDB annotations, which count samples: the "
            "file holds no signal (a name ending in .csv writes their times)");
  // The same input now succeeds, which shows that the format was the obstacle and not the beats.
  r.beatsPath = "x.csv";
  r.beatsFormat = BeatsFileFormatOf(r.beatsPath);
  EXPECT_EQ(Run(r).results, std::vector<bool>{true});
  // With no signal there is no sample number, so the first column stays empty and the time stands
  // alone in the second.
  EXPECT_EQ(Read("x.csv"), "sample,time_s\r\n,0.25\r\n,1.25\r\n,2.25\r\n");
}

}  // namespace
}  // namespace vesk
