// vesk-resample end to end, where the wiring shows: the public recordings
// and standard input to standard output through the executable, the exit
// statuses and the usage errors of its command line, --help and --version,
// and what only a process meets: shells and their redirections, names with
// control bytes, devices, signals and runs at the same time. What the
// pipeline decides for each input (refusals, formats, flags, the guard over
// the outputs) is tested in pipeline/tests.

#include <gtest/gtest.h>

#ifndef _WIN32  // the tests of POSIX shells, signals and devices at the end
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/resample.h"
#include "files/number_format.h"
#include "files/series_parser.h"
#include "tests/support/public_data.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::CrLfLines;
using test_support::ReadBytes;
using test_support::WriteBytes;

using Outcome = test_support::ToolOutcome;

class ToolTest : public ::testing::Test {
 protected:
  // Runs the tool in dir_ with `args` (shell words, no single quotes) and
  // `input` on stdin; sh on POSIX systems, cmd.exe on Windows.
  Outcome Run(const std::string& args, const std::string& input = "") {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE, args, input);
  }

#ifndef _WIN32
  // Runs `script` with sh in dir_, $VESK naming the tool; stdout and
  // stderr are the script's own unless it redirects them.
  Outcome Shell(const std::string& script) {
    const std::string command = "cd '" + dir_.path().string() +
                                "' && VESK='" VESK_RESAMPLE_EXE "' sh -c '" + script +
                                "' >.stdout 2>.stderr";
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadBytes(dir_ / ".stdout");
    o.err = ReadBytes(dir_ / ".stderr");
    return o;
  }
#endif

  // The names in dir_ that a run may have left: everything but the
  // harness's own .std* files.
  std::vector<std::string> Left(const fs::path& sub = {}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / sub)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".std")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path CopyRecording(const std::string& name, const fs::path& to = {}) {
    const fs::path target = dir_ / to / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(test_support::PublicData(name), target);
    return target;
  }

  test_support::ScratchDir dir_;
};

// The engine's result for the numbers of `text`, as the tool must write it.
std::vector<double> EngineResult(const std::string& text, int u, int f) {
  const ParseResult parsed = ParseSeries(text);
  EXPECT_EQ(parsed.status, ParseStatus::Ok);
  Resampling r;
  EXPECT_EQ(Resample(parsed.values, u, f, INT64_MAX, r).verdict, SeriesVerdict::Ok);
  return r.resampled;
}

void ExpectLinesOf(const std::string& written, const std::vector<double>& values, int digits) {
  const std::vector<std::string> lines = CrLfLines(written);
  ASSERT_EQ(lines.size(), values.size());
  for (std::size_t j = 0; j < values.size(); ++j) {
    ASSERT_EQ(lines[j], FormatNumber(values[j], digits)) << "line " << j + 1;
  }
}

// The public recordings through the executable, into NAME.resampled.txt
// beside them. (The library's tables run the rest, and every refusal.)
struct RecordingCase {
  const char* file;
  int rate;
  friend void PrintTo(const RecordingCase& c, std::ostream* os) { *os << c.file << " " << c.rate; }
};

class Recordings : public ToolTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(Recordings, EveryLineIsTheEngineValueWithCrLf) {
  VESK_NEEDS_PUBLIC_DATA();
  const RecordingCase& c = GetParam();
  const fs::path input = CopyRecording(c.file);
  const Outcome o = Run("--unit ms --rate " + std::to_string(c.rate) + " " + c.file);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<double> expected = EngineResult(ReadBytes(input), 1000, c.rate);
  const std::string result = fs::path(c.file).stem().string() + ".resampled.txt";
  const std::string written = ReadBytes(dir_ / result);
  ExpectLinesOf(written, expected, 6);
  EXPECT_EQ(written.find('\n'), written.find("\r\n") + 1) << "a bare line feed";
  EXPECT_NE(o.err.find("wrote " + std::to_string(expected.size()) + " values to " + result),
            std::string::npos)
      << o.err;
}

INSTANTIATE_TEST_SUITE_P(Public, Recordings,
                         ::testing::Values(RecordingCase{"rest_rri.txt", 4},
                                           RecordingCase{"08012805.txt", 2}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.')) + "_" +
                                  std::to_string(info.param.rate) + "Hz";
                         });

// Each result is named after its input, so that two runs in one folder keep
// each other's.
TEST_F(ToolTest, TwoRunsInOneFolderKeepEachOthersResults) {
  WriteBytes(dir_ / "a.txt", "88\n85\n92\n80\n76\n");
  WriteBytes(dir_ / "b.txt", "89\n86\n93\n81\n77\n");
  ASSERT_EQ(Run("--unit cs a.txt").status, 0);
  ASSERT_EQ(Run("--unit cs b.txt").status, 0);
  EXPECT_EQ(Left(), (std::vector<std::string>{"a.resampled.txt", "a.txt", "b.resampled.txt",
                                              "b.txt"}));
  ExpectLinesOf(ReadBytes(dir_ / "a.resampled.txt"), EngineResult("88\n85\n92\n80\n76\n", 100, 4),
                6);
  ExpectLinesOf(ReadBytes(dir_ / "b.resampled.txt"), EngineResult("89\n86\n93\n81\n77\n", 100, 4),
                6);
}

TEST_F(ToolTest, StandardInputToStandardOutputGivesTheHelpExample) {
  const Outcome o = Run("--unit cs --rate 4 -", "88\n85\n92\n80\n76\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
            "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n");
  EXPECT_EQ(o.err, "<stdin>: wrote 13 values to <stdout>\n");
}

// Every input is run, also after one that is refused, and the status says
// that one was.
TEST_F(ToolTest, ARefusedInputExitsWithOneAndTheOthersAreStillWritten) {
  fs::create_directories(dir_ / "out");
  WriteBytes(dir_ / "bad.txt", "88\n0\n");
  WriteBytes(dir_ / "good.txt", "88\n85\n92\n80\n76\n");
  const Outcome o = Run("--unit cs --rate 4 --out-dir out bad.txt good.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("bad.txt:2: the interval on line 2 is 0 1/100 seconds, and an R-R interval "
                       "must be more than 0 (value 2 of the series)\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(Left("out"), std::vector<std::string>{"good.resampled.txt"});
  ExpectLinesOf(ReadBytes(dir_ / "out/good.resampled.txt"),
                EngineResult("88\n85\n92\n80\n76\n", 100, 4), 6);
}

// --quiet says only why an input was refused or an output not written; a
// run of several inputs ends with its count, quiet or not.
TEST_F(ToolTest, QuietSaysOnlyRefusalsAndErrorsAndABatchEndsWithItsCount) {
  WriteBytes(dir_ / "a.txt", "880\n850\n920\n800\n760\n");
  WriteBytes(dir_ / "bad.txt", "880\n0\n");
  WriteBytes(dir_ / "c.txt", "880\n850\n920\n800\n760\n");
  Outcome o = Run("--quiet --unit ms --out-dir out --summary t.csv a.txt bad.txt c.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "bad.txt:2: the interval on line 2 is 0 milliseconds, and an R-R interval must be "
            "more than 0 (value 2 of the series)\n"
            "2 written, 1 refused\n");
  o = Run("-q --unit ms --out-dir out a.txt c.txt");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "2 written, 0 refused\n");
  o = Run("--quiet --unit ms -o - a.txt");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out, "");

  // Without it: every message, then the count.
  o = Run("--unit ms --out-dir out --summary t.csv a.txt bad.txt c.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("a.txt: wrote 13 values to "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("--summary: wrote 3 rows to t.csv\n"), std::string::npos) << o.err;
  EXPECT_TRUE(o.err.ends_with("\n2 written, 1 refused\n")) << o.err;
  o = Run("--unit ms -o one.txt a.txt");
  EXPECT_EQ(o.err.find("written,"), std::string::npos) << o.err;
}

// An ECG refused by its reader: exit 1, its message at the byte, and no
// file written, not even the beats'.
TEST_F(ToolTest, ABadEcgExitsWithOneAndWritesNothing) {
  WriteBytes(dir_ / "rec.hea", "rec 1 250 1000\nrec.dat 16 200 12 0 0\n");
  WriteBytes(dir_ / "rec.dat", std::string(1998, '\0'));
  const Outcome o = Run("--unit auto --rate 4 -o out.txt --write-beats b.csv rec");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "rec.dat: byte 1998: \"rec.dat\": the file ends at byte 1998, in frame 1000 of the "
            "1000 samples per signal that the record line states: it is cut short\n");
  EXPECT_EQ(Left(), (std::vector<std::string>{"rec.dat", "rec.hea"}));
}

struct UsageCase {
  const char* args;
  const char* message;  // the first line of standard error
};

// CLI11's parsing, the required options, decimal numbers only, and the
// rules of the command line itself; one rule of the request's check stands
// for the others, which the library's table holds.
TEST_F(ToolTest, UsageErrorsExitWithTwo) {
  WriteBytes(dir_ / "x.txt", "88\n85\n92\n80\n76\n");
  const UsageCase cases[] = {
      {"", "INPUT is required"},
      {"--unit cs --rate 4", "INPUT is required"},
      {"--unit min --rate 4 x.txt", "--unit: min not in {s,cs,ms,auto}"},
      {"--unit cs --rate 4 --format xml x.txt",
       "--format: xml not in {auto,plain,hrm,csv,wfdb,fit,edf}"},
      {"--unit cs --rate 4 --frequency 4 x.txt",
       "The following argument was not expected: --frequency"},
      {"--unit cs --rate 0 x.txt", "--rate: needs a decimal whole number from 1 to 1000, not 0"},
      {"--unit cs --rate 1001 x.txt",
       "--rate: needs a decimal whole number from 1 to 1000, not 1001"},
      // Decimal numbers only: no fraction, no base prefix, no sign.
      {"--unit cs --rate 2.5 x.txt",
       "--rate: needs a decimal whole number from 1 to 1000, not 2.5"},
      {"--unit cs --rate 4.0 x.txt",
       "--rate: needs a decimal whole number from 1 to 1000, not 4.0"},
      {"--unit cs --rate 0x10 x.txt",
       "--rate: needs a decimal whole number from 1 to 1000, not 0x10"},
      {"--unit cs --rate +4 x.txt", "--rate: needs a decimal whole number from 1 to 1000, not +4"},
      {"--unit cs --rate 4 --digits 0 x.txt",
       "--digits: needs a decimal whole number from 1 to 17, not 0"},
      {"--unit cs --rate 4 --digits 18 x.txt",
       "--digits: needs a decimal whole number from 1 to 17, not 18"},
      {"--unit cs --rate 4 --digits 0x6 x.txt",
       "--digits: needs a decimal whole number from 1 to 17, not 0x6"},
      {"--unit cs --rate 4 -o \"\" x.txt", "--output: an empty name"},
      {"--unit cs --rate 4 -o y.txt --out-dir . x.txt", "--output excludes --out-dir"},
      {"--unit cs --rate 4 --out-dir x.txt x.txt", "--out-dir: x.txt is a file, not a folder"},
      {"--unit cs --rate 4 --range 600:600 x.txt",
       "--range: expected MIN:MAX in ms with 0 <= MIN < MAX, got 600:600"},
      {"--unit cs --rate 4 -o y.txt x.txt x.txt",
       "--output: takes one input; the results of several go beside them as "
       "NAME.resampled.txt, or into --out-dir DIR"},
      {"--unit cs --rate 4 --beats all x.txt", "--beats: all not in {auto,annotations,detect}"},
      {"--unit cs --rate 4 --channel \"\" x.txt", "--channel: needs a channel name or number"},
      {"--unit cs --rate 4 --format csv --beats detect x.txt",
       "--beats: --format csv reads no ECG or beat annotations; they are read with --format "
       "auto, wfdb or edf"},
      {"--unit cs --rate 4 --write-beats x.txt x.txt",
       "--write-beats: would overwrite the input x.txt"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.message);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(Left(), std::vector<std::string>{"x.txt"});
}

// Without --unit and --rate a recording is read as --unit auto, at 4 Hz:
// the same bytes as with both given.
TEST_F(ToolTest, UnitAndRateDefaultToAutoAndFourHertz) {
  VESK_NEEDS_PUBLIC_DATA();
  CopyRecording("14121501.hrm");
  const Outcome bare = Run("-o bare.txt 14121501.hrm");
  ASSERT_EQ(bare.status, 0) << bare.err;
  const Outcome given = Run("--unit auto --rate 4 -o given.txt 14121501.hrm");
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(bare.err, given.err.substr(0, given.err.rfind("given.txt")) + "bare.txt\n");
  EXPECT_EQ(ReadBytes(dir_ / "bare.txt"), ReadBytes(dir_ / "given.txt"));
}

// Every output's folder is made when missing, with the folders above it,
// before any input is read; one that cannot be made stops the run.
TEST_F(ToolTest, OutputFoldersAreMadeWhenMissing) {
  WriteBytes(dir_ / "a.txt", "88\n85\n92\n80\n76\n");
  WriteBytes(dir_ / "b.txt", "89\n86\n93\n81\n77\n");
  Outcome o = Run("--unit cs --out-dir new/deeper --summary tables/s.csv a.txt b.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Left("new/deeper"), (std::vector<std::string>{"a.resampled.txt", "b.resampled.txt"}));
  EXPECT_EQ(Left("tables"), std::vector<std::string>{"s.csv"});
  o = Run("--unit cs -o res/x.txt --report rep/x.csv a.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Left("res"), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(Left("rep"), std::vector<std::string>{"x.csv"});

  o = Run("--unit cs --out-dir a.txt/out b.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--out-dir: cannot make a.txt/out: ")) << o.err;
  o = Run("--unit cs -o out.txt --summary b.txt/sub/s.csv a.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("--summary: cannot make b.txt/sub: ")) << o.err;
  EXPECT_EQ(Left(), (std::vector<std::string>{"a.txt", "b.txt", "new", "rep", "res", "tables"}));
}

TEST_F(ToolTest, ALeadingZeroIsStillDecimal) {
  WriteBytes(dir_ / "x.txt", "88\n85\n92\n80\n76\n");
  const Outcome o = Run("--unit cs --rate 010 --digits 010 -o - x.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  ExpectLinesOf(o.out, EngineResult("88\n85\n92\n80\n76\n", 100, 10), 10);
}

#ifndef _WIN32
// POSIX shells, file names with control bytes, devices and signals.

TEST_F(ToolTest, StandardInputAndOutputThatAreInputsAreNotWritten) {
  const std::string help = "88\n85\n92\n80\n76\n";
  WriteBytes(dir_ / "st.txt", help);
  WriteBytes(dir_ / "in.txt", help);
  const Outcome in = Shell("$VESK --unit cs --rate 4 -o st.txt - < st.txt");
  EXPECT_EQ(in.status, 1);
  EXPECT_NE(in.err.find("<stdin>: not written: st.txt is the input <stdin>"), std::string::npos)
      << in.err;
  const Outcome out = Shell("$VESK --unit cs --rate 4 -o - in.txt >> in.txt");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.err.find("in.txt: not written: <stdout> is the input in.txt"), std::string::npos)
      << out.err;
  EXPECT_EQ(ReadBytes(dir_ / "st.txt"), help);
  EXPECT_EQ(ReadBytes(dir_ / "in.txt"), help);
}

TEST_F(ToolTest, ControlBytesInAFileNameAreEscaped) {
  WriteBytes(dir_ / "a\nb.txt", "88abc\n");
  const Outcome o = Shell("$VESK --unit cs --rate 4 \"$(printf \"a\\nb.txt\")\"");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("a\\x0Ab.txt:1:1: not a number"), std::string::npos) << o.err;
}

TEST_F(ToolTest, AnEndlessInputIsRefusedAtItsFirstBadByte) {
  // /dev/zero is refused by its first bytes, not read until memory runs
  // out, by auto and by the plain reader.
  const Outcome o = Run("--unit ms --rate 4 -o out.txt /dev/zero");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("/dev/zero: binary data (byte 0 is 0x00)"), std::string::npos) << o.err;
  const Outcome plain = Run("--format plain --unit ms --rate 4 -o out.txt /dev/zero");
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("/dev/zero:1:1: not a number: \"\\x00"), std::string::npos) << plain.err;
}

TEST_F(ToolTest, FailedWriteIsAnErrorAndLeavesDevicesAlone) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  const Outcome o = Run("--unit cs --rate 4 -o /dev/full -", "88\n85\n92\n80\n76\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("<stdin>: cannot write /dev/full: "), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// A recording long enough that writing its result takes a while.
std::string LongRecording(int beats) {
  std::string text;
  for (int i = 0; i < beats; ++i) text += std::to_string(700 + (i * 37) % 400) + "\n";
  return text;
}

TEST_F(ToolTest, AnInterruptedRunLeavesTheEarlierResultAndNoPart) {
  WriteBytes(dir_ / "long.txt", LongRecording(110000));  // a day, written at 200 Hz
  WriteBytes(dir_ / "output.txt", "earlier result\r\n");
  const std::string exe = VESK_RESAMPLE_EXE;
  const std::string input = (dir_ / "long.txt").string();
  const std::string output = (dir_ / "output.txt").string();
  const char* argv[] = {exe.c_str(), "--unit",       "ms",          "--rate", "200",
                        "-o",        output.c_str(), input.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // Ctrl-C as soon as the result is being written (or after a while): when
  // the process holds a file in dir_ open besides the input, the temporary
  // file, which on Linux has no name there.
  const auto writing = [&] {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      const fs::path target = fs::read_symlink(fd.path(), ec);
      if (!ec && target.parent_path() == dir_.path() && target.filename() != "long.txt") {
        return true;
      }
    }
    return false;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!writing() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Whenever the signal came, the result is the earlier one or the whole new
  // one, and nothing else is left.
  EXPECT_EQ(Left(), (std::vector<std::string>{"long.txt", "output.txt"}));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(ReadBytes(dir_ / "output.txt"), "earlier result\r\n");
  } else {
    ADD_FAILURE() << "finished before the signal; exit " << WEXITSTATUS(status);
  }
}

TEST_F(ToolTest, OfRunsWritingOneFileAtOnceExactlyOneWholeResultStays) {
  constexpr int kRuns = 8;
  fs::create_directory(dir_ / "out");
  std::vector<std::string> expected;
  std::string script;
  for (int k = 0; k < kRuns; ++k) {
    const std::string text = LongRecording(20000 + 1000 * k);
    fs::create_directory(dir_ / ("in" + std::to_string(k)));
    WriteBytes(dir_ / ("in" + std::to_string(k)) / "x.txt", text);
    std::string lines;
    for (const double v : EngineResult(text, 1000, 4)) lines += FormatNumber(v, 6) + "\r\n";
    expected.push_back(lines);
    script += "$VESK --unit ms --rate 4 --out-dir out in" + std::to_string(k) + "/x.txt & ";
  }
  const Outcome o = Shell(script + "wait");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Left("out"), std::vector<std::string>{"x.resampled.txt"});
  const std::string result = ReadBytes(dir_ / "out" / "x.resampled.txt");
  EXPECT_EQ(std::count(expected.begin(), expected.end(), result), 1);
}
#endif  // _WIN32

// An unknown option is named with the option it was most likely meant for.
TEST_F(ToolTest, AMisspelledOptionNamesTheNearest) {
  WriteBytes(dir_ / "x.txt", "88\n85\n92\n80\n76\n");
  const Outcome o = Run("--unit cs --rate 4 --epoch 300 --sumary=s.csv x.txt");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "The following arguments were not expected: --sumary=s.csv --epoch\n"
            "--epoch: did you mean --epochs?\n"
            "--sumary: did you mean --summary?\n"
            "Run with --help for more information.\n");
  const Outcome far = Run("--unit cs --rate 4 --frobnicate x.txt");
  EXPECT_EQ(far.err,
            "The following argument was not expected: --frobnicate\n"
            "Run with --help for more information.\n");
}

TEST_F(ToolTest, HelpAndVersion) {
  const Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--unit"), std::string::npos);
  EXPECT_NE(help.out.find("--out-dir"), std::string::npos);
  // The ranges of the options whose values have one.
  for (const char* range :
       {"Order of --method ar, a whole number from 1 to 100", "LAMBDA from 0.5 to 1e6",
        "Size of the picture in pixels, from 640x360 to 16384x16384",
        "A row per epoch of SECONDS instead, from 10 to 1e9", "a number of ms above 0 and at most 10000"}) {
    EXPECT_NE(help.out.find(range), std::string::npos) << range;
  }
  const Outcome version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vesk-resample " VESK_VERSION "\n");
}

}  // namespace
}  // namespace vesk
