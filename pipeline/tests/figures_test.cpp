// The spectrum and the picture through the Pipeline: a series too short
// for a spectrum, one shorter than a segment, and the guard over their
// files. (The figures' values are checked against scipy in tests/, the
// pictures in plot/tests.) Built with the spectrum only.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/figures.h"
#include "pipeline/pipeline.h"
#include "pipeline/tests/pipeline_fixture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using pipeline_test::CaseName;
using pipeline_test::OracleOf;
using pipeline_test::RunCase;
using pipeline_test::Text;

// `seconds` of beats 800 ms apart, with a little variation.
std::string Beats(int seconds) {
  std::string text;
  for (int i = 0; i < seconds * 10 / 8; ++i) text += std::to_string(790 + (i * 7) % 21) + "\n";
  return text;
}

// a.txt of ten minutes, resampled into out.txt, with `change` on top.
RunCase FigureCase(std::string name, std::function<void(Request&)> change,
                   std::vector<std::string> messages, pipeline_test::Files written = {}) {
  written.emplace_back("out.txt", OracleOf(Text(Beats(600)), 1000, 4));
  return {.name = std::move(name),
          .files = {{"a.txt", Text(Beats(600))}},
          .adjust =
              [change = std::move(change)](Request& r) {
                r.inputs = {"a.txt"};
                r.output = "out.txt";
                change(r);
              },
          .results = {false},
          .messages = std::move(messages),
          .written = std::move(written)};
}

using Figures = pipeline_test::RunTable;

TEST_P(Figures, AreRefusedWithTheirReason) { ExpectRun(GetParam()); }

std::vector<RunCase> FigureCases() {
  const std::string wrote = "a.txt: wrote 2387 values to out.txt";
  std::vector<RunCase> cases = {
      {.name = "SeriesOfTwentyFiveSecondsOrLess",
       .files = {{"short.txt", Text(Beats(20))}},
       .adjust =
           [](Request& r) {
             r.inputs = {"short.txt"};
             r.output = "out.txt";
             r.spectrumPath = "s.json";
           },
       .results = {false},
       .messages = {"short.txt: wrote 76 values to out.txt",
                    "short.txt: the resampled series lasts 19 s, too short for a spectrum (more "
                    "than 25 s needed)"},
       .written = {{"out.txt", OracleOf(Text(Beats(20)), 1000, 4)}}},
      FigureCase("SpectrumInAMissingFolder", [](Request& r) { r.spectrumPath = "missing/s.json"; },
                 {wrote, "a.txt: cannot create missing/s.json: No such file or directory"}),
  };
  // (The figures over an input or another output are usage errors, before
  // anything is written: request_test.cpp.)
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pipeline, Figures, ::testing::ValuesIn(FigureCases()), CaseName);

using FigureFiles = pipeline_test::InFolder;

// Shorter than one segment: the whole series is the segment, and both the
// message and the settings say so.
TEST_F(FigureFiles, SeriesShorterThanASegmentIsOneSegment) {
  test_support::WriteBytes("a.txt", Beats(200));
  Request request = pipeline_test::DefaultRequest();
  request.inputs = {"a.txt"};
  request.output = "out.txt";
  request.spectrumPath = "s.json";
  const pipeline_test::Outcome o = Run(request);
  EXPECT_EQ(o.results, std::vector<bool>{true});
  EXPECT_EQ(o.messages, (std::vector<std::string>{
                            "a.txt: wrote 793 values to out.txt",
                            "a.txt: the series is shorter than one 256 s segment; the spectrum is "
                            "of the whole series as one segment",
                            "a.txt: wrote the spectrum to s.json"}));
  const std::string json = Read("s.json");
  EXPECT_NE(json.find("\"whole_series\": true"), std::string::npos) << json.substr(0, 400);
  EXPECT_NE(json.find("\"segments\": 1,"), std::string::npos);
  EXPECT_EQ(json.find("\"segment_seconds\": 256"), std::string::npos);
}

// An ECG input's picture shows its strips: the first 10 s, and the 10 s
// around its most flagged beats, read again from the signal file; a
// picture of intervals has none.
TEST_F(FigureFiles, AnEcgsPictureShowsItsStrips) {
  VESK_NEEDS_PUBLIC_DATA();
  if (!kBuiltWithPlot) GTEST_SKIP() << "built without the drawing module";
  for (const char* name : {"100.hea", "100.dat", "100.atr"}) {
    test_support::WriteBytes(name, test_support::ReadBytes(test_support::PublicData(std::string("ecg/") + name)));
  }
  test_support::WriteBytes("a.txt", Beats(600));
  Request request = pipeline_test::DefaultRequest();
  request.inputs = {"100"};
  request.output = "out.txt";
  request.plotPath = "p.svg";
  request.plotFormat = PictureFormat::Svg;
  EXPECT_EQ(Run(request).results, std::vector<bool>{true});
  const std::string svg = Read("p.svg");
  EXPECT_NE(svg.find(">First 10 s, from 0:00:00<"), std::string::npos);
  EXPECT_NE(svg.find(">The most flagged 10 s, from 0:19:28.8<"), std::string::npos);
  EXPECT_NE(svg.find(">ECG MLII (mV)<"), std::string::npos);
  request.inputs = {"a.txt"};
  request.plotPath = "a.svg";
  EXPECT_EQ(Run(request).results, std::vector<bool>{true});
  EXPECT_EQ(Read("a.svg").find("First 10 s"), std::string::npos);
}

// An annotated record without its signal file is drawn without its ECG,
// which the message says; its result is that of its annotations.
TEST_F(FigureFiles, AnAnnotatedRecordWithoutItsSignalIsDrawnWithoutIt) {
  VESK_NEEDS_PUBLIC_DATA();
  if (!kBuiltWithPlot) GTEST_SKIP() << "built without the drawing module";
  for (const char* name : {"100.hea", "100.atr"}) {
    test_support::WriteBytes(name, test_support::ReadBytes(test_support::PublicData(std::string("ecg/") + name)));
  }
  Request request = pipeline_test::DefaultRequest();
  request.inputs = {"100"};
  request.output = "out.txt";
  request.plotPath = "p.svg";
  request.plotFormat = PictureFormat::Svg;
  const pipeline_test::Outcome o = Run(request);
  EXPECT_EQ(o.results, std::vector<bool>{true});
  EXPECT_EQ(o.messages.front(),
            "100: read as wfdb: 2272 intervals, in milliseconds as the file states, the beats "
            "annotated in 100.atr, no ECG in the picture: its signal file 100.dat is not there");
  EXPECT_EQ(Read("p.svg").find("First 10 s"), std::string::npos);
}

#ifndef _WIN32
// Written whole, with the mode of any new file, and nothing else left.
TEST_F(FigureFiles, SpectrumFileHasTheUsualModeAndNoPartIsLeft) {
  test_support::WriteBytes("a.txt", Beats(600));
  Request request = pipeline_test::DefaultRequest();
  request.inputs = {"a.txt"};
  request.output = "out.txt";
  request.spectrumPath = "s.json";
  const mode_t mask = umask(022);
  const pipeline_test::Outcome o = Run(request);
  umask(mask);
  EXPECT_EQ(o.results, std::vector<bool>{true});
  EXPECT_EQ(fs::status("s.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "out.txt", "s.json"}));
}
#endif

}  // namespace
}  // namespace vesk
