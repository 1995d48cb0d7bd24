// vesk-resample's outputs and batches end to end: every output checked
// before anything is written, long names, links and devices as outputs,
// the same bytes whatever --jobs, the names of --files-from, and an
// interrupted batch.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/csv_rows.h"
#include "tests/support/public_data.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/generated_recordings.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

const char kHelp[] = "88\n85\n92\n80\n76\n";
const char kHelpAt4Hz[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

class OutputsBatch : public ::testing::Test {
 protected:
  using Outcome = test_support::ToolOutcome;
  Outcome Run(const std::string& args, const std::string& input = "") {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE, args, input);
  }
  // Every file under dir_ but the harness's .std* files, with its bytes.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = entry.path().lexically_relative(dir_.path()).generic_string();
      if (name.starts_with(".std") || entry.is_directory()) continue;
      files.push_back(name + "\n" + ReadBytes(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // A file of the public data (tests/support/public_data.h).
  void Copy(const std::string& data, const std::string& as) {
    fs::copy_file(test_support::PublicData(data), dir_ / as);
  }
  test_support::ScratchDir dir_;
};

// Each row is refused before anything is written: the folder is as it was.
TEST_F(OutputsBatch, ClashingOutputsAreRefusedBeforeAnythingIsWritten) {
  VESK_NEEDS_PUBLIC_DATA();
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--report in.resampled.txt in.txt", 2, "--report: is the output file in.resampled.txt"},
      {"-o x.txt --report ./x.txt in.txt", 2, "--report: is the output file x.txt"},
      {"-o x.txt --report 1003.hea 1003.atr", 2,
       "--report: would overwrite the record header of the input 1003.atr"},
      {"-o 1003.hea 1003.atr", 1,
       "1003.atr: not written: 1003.hea is the record header of the input 1003.atr"},
      {"-o - --report - in.txt", 2, "--report: - and the result cannot both go to standard output"},
      // The list of names is an input too.
      {"--files-from names.txt -o names.txt", 2,
       "--output: the result names.txt of the input in.txt would overwrite the list of "
       "--files-from names.txt"},
      {"--files-from in.resampled.txt in.txt", 2,
       "INPUT: the result in.resampled.txt of the input in.txt would overwrite the list of "
       "--files-from in.resampled.txt"},
      {"-o x.txt --report names.txt --files-from names.txt", 2,
       "--report: would overwrite the list of --files-from names.txt"},
  };
  WriteBytes(dir_ / "in.txt", kHelp);
  WriteBytes(dir_ / "names.txt", "in.txt\n");
  WriteBytes(dir_ / "in.resampled.txt", "1003.atr\n");
  Copy("formats/1003.atr", "1003.atr");
  Copy("formats/1003.hea", "1003.hea");
  const std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run(std::string("--unit cs --rate 4 ") + c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Files(), before);
  }
}

// The temporary file's name is short whatever the result's: names of up to
// 255 bytes work, given with -o or made by --out-dir.
TEST_F(OutputsBatch, ResultsWithTheLongestNamesAreWritten) {
  WriteBytes(dir_ / "in.txt", kHelp);
  const std::string name = std::string(250, 'r') + ".txt";
  Outcome o = Run("--unit cs --rate 4 -o " + name + " in.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir_ / name), kHelpAt4Hz);
  o = Run("--unit cs --rate 4 -o " + name + " in.txt");  // over the first
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir_ / name), kHelpAt4Hz);

  const std::string stem(255 - std::string(".resampled.txt").size(), 's');
  WriteBytes(dir_ / (stem + ".txt"), kHelp);
  fs::create_directory(dir_ / "out");
  o = Run("--unit cs --rate 4 --out-dir out " + stem + ".txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir_ / "out" / (stem + ".resampled.txt")), kHelpAt4Hz);
  EXPECT_EQ(Files().size(), 4u);  // nothing else left
}

#ifdef _WIN32
// Windows' device names are devices in every folder, written in place.
TEST_F(OutputsBatch, TheNullDeviceTakesAnyOutput) {
  WriteBytes(dir_ / "in.txt", kHelp);
  for (const char* device : {"NUL", "nul.txt"}) {
    SCOPED_TRACE(device);
    const Outcome o =
        Run(std::string("--unit cs --rate 4 --report ") + device + " -o " + device + " in.txt");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(std::string("wrote 13 values to ") + device), std::string::npos) << o.err;
  }
  EXPECT_EQ(Files().size(), 1u);
}
#else
TEST_F(OutputsBatch, TheNullDeviceTakesAnyOutput) {
  WriteBytes(dir_ / "in.txt", kHelp);
  const Outcome o = Run("--unit cs --rate 4 --report /dev/null -o /dev/null in.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Files().size(), 1u);
}

// Typed in and read on one terminal: a terminal keeps nothing that the
// result could overwrite, so it may be standard input and output at once.
TEST_F(OutputsBatch, ATerminalMayBeStandardInputAndOutputAtOnce) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  // Held open here too, so that what is typed before the command opens the
  // terminal waits for it.
  const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::string err = (dir_ / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_addopen(&actions, 1, terminal.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {VESK_RESAMPLE_EXE, "--unit", "cs", "--rate", "4", "-", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The numbers as typed, then Ctrl-D for the end of the input, twice: the
  // reader asks once more after the end, and a terminal's end is no end
  // for the next read.
  const std::string typed = std::string(kHelp) + "\x04\x04";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string shown;
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (pid_t done = 0; done == 0;) {
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0 && std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "still waiting for input";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(slave);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(err);
  EXPECT_NE(shown.find("85.5791"), std::string::npos) << shown;
  EXPECT_NE(ReadBytes(err).find("<stdin>: wrote 13 values to <stdout>"), std::string::npos);
}

// A dangling link as an output is followed: the file it names is made, and
// the link stays.
TEST_F(OutputsBatch, ADanglingLinkAsAnOutputMakesTheFileItNames) {
  WriteBytes(dir_ / "in.txt", kHelp);
  fs::create_directory(dir_ / "data");
  fs::create_symlink("data/result.txt", dir_ / "link.txt");
  const Outcome o = Run("--unit cs --rate 4 -o link.txt in.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadBytes(dir_ / "data" / "result.txt"), kHelpAt4Hz);
}
#endif

// A batch of inputs that read, refuse and clash in every way: the messages,
// the files (the summary table among them) and the status are the same for
// one worker and for several.
TEST_F(OutputsBatch, TheSameBytesWhateverTheJobs) {
  fs::create_directories(dir_ / "in" / "a");
  fs::create_directories(dir_ / "in" / "b");
  fs::create_directories(dir_ / "out");
  WriteBytes(dir_ / "in" / "long.txt", test_support::IrregularRecording(50000, 1));
  for (int k = 0; k < 12; ++k) {
    WriteBytes(dir_ / "in" / ("r" + std::to_string(k) + ".txt"),
               test_support::IrregularRecording(200 + 37 * k, k));
  }
  WriteBytes(dir_ / "in" / "bad.txt", "880\n8x0\n");
  WriteBytes(dir_ / "in" / "a" / "x.txt", kHelp);
  WriteBytes(dir_ / "in" / "b" / "x.txt", kHelp);
  std::string inputs = "in/long.txt in/bad.txt in/a/x.txt in/b/x.txt in/missing.txt";
  for (int k = 0; k < 12; ++k) inputs += " in/r" + std::to_string(k) + ".txt";
  const std::string args = "--unit auto --rate 4 --out-dir out --summary table.csv " + inputs;
  const Outcome one = Run("--jobs 1 " + args);
  EXPECT_EQ(one.status, 1);
  const std::vector<std::string> files = Files();
  for (const char* jobs : {"--jobs 3 ", "--jobs 16 ", ""}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    const Outcome o = Run(jobs + args);
    EXPECT_EQ(o.status, one.status);
    EXPECT_EQ(o.err, one.err);
    EXPECT_EQ(Files(), files);
  }
}

// A study in two shards, each a list of NUL-separated names run on several
// workers, the second without the header: joined, the tables are the one
// table of a single run on one worker.
TEST_F(OutputsBatch, ShardsOfAListJoinIntoTheTableOfOneRun) {
  std::string all, first, second;
  for (int k = 0; k < 8; ++k) {
    const std::string name = "rec " + std::to_string(k) + ".txt";
    WriteBytes(dir_ / name,
               k == 5 ? "800\n-3\n" : test_support::IrregularRecording(600 + 40 * k, k));
    all += " \"" + name + "\"";
    (k < 4 ? first : second) += name + std::string(1, '\0');
  }
  WriteBytes(dir_ / "shard-0", first);
  WriteBytes(dir_ / "shard-1", second);
  for (const char* out : {"out", "out0", "out1"}) fs::create_directory(dir_ / out);
  EXPECT_EQ(Run("--unit ms --rate 4 --jobs 1 --out-dir out --summary all.csv" + all).status, 1);
  EXPECT_EQ(Run("--unit ms --rate 4 --jobs 3 --out-dir out0 --summary 0.csv --null --files-from "
                "shard-0")
                .status,
            0);
  EXPECT_EQ(Run("--unit ms --rate 4 --jobs 3 --out-dir out1 --summary 1.csv --no-header --null "
                "--files-from shard-1")
                .status,
            1);
  const std::string joined = ReadBytes(dir_ / "0.csv") + ReadBytes(dir_ / "1.csv");
  EXPECT_EQ(joined, ReadBytes(dir_ / "all.csv"));
  EXPECT_NE(joined.find("rec 5.txt,refused,"), std::string::npos) << joined;
}

// A folder stands for the recordings in it, found by their content; the
// files of one WFDB record given together, as a glob of its folder gives
// them, are one record: one result and one row.
TEST_F(OutputsBatch, AFolderAndTheFilesOfARecordGivenTogether) {
  VESK_NEEDS_PUBLIC_DATA();
  fs::create_directories(dir_ / "db");
  for (const char* file : {"100.atr", "100.dat", "100.hea"}) {
    Copy(std::string("ecg/") + file, std::string("db/") + file);
  }
  Copy("rest_rri.txt", "db/rest.txt");
  WriteBytes(dir_ / "db/notes.txt", "what was recorded, and when\n");
  const auto rows = [&](const char* table) {
    std::vector<std::string> files;
    for (const auto& row : test_support::CsvRows(ReadBytes(dir_ / table))) files.push_back(row[0]);
    return files;
  };
  Outcome o = Run("--out-dir out --summary one.csv db/100.atr db/100.dat db/100.hea");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto in = [](const char* name) {
    return std::string("db") + static_cast<char>(fs::path::preferred_separator) + name;
  };
  EXPECT_EQ(rows("one.csv"), (std::vector<std::string>{"file", "db/100.atr"}));
  EXPECT_EQ(fs::directory_iterator(dir_ / "out")->path().filename(), "100.resampled.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);

  o = Run("--out-dir out --summary all.csv db");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(rows("all.csv"),
            (std::vector<std::string>{"file", in("100.atr"), in("rest.txt")}));
  EXPECT_TRUE(o.err.ends_with("\n2 written, 0 refused\n")) << o.err;
}

// Names one a line (LF or CR LF) or NUL-separated, after those of the
// command line, taken as they are.
TEST_F(OutputsBatch, FilesFromTakesTheNamesAsTheyAre) {
  fs::create_directories(dir_ / "out");
  WriteBytes(dir_ / "a b.txt", kHelp);
  WriteBytes(dir_ / " c.txt", kHelp);
  WriteBytes(dir_ / "d.txt", kHelp);
  WriteBytes(dir_ / "lines.txt", "a b.txt\r\n c.txt\n");
  // As Notepad and PowerShell save it: a byte-order mark first.
  WriteBytes(dir_ / "marked.txt",
             "\xEF\xBB\xBF"
             "a b.txt\r\n c.txt\r\n");
  // (Not "nul.txt": on Windows that is the null device.)
  WriteBytes(dir_ / "names0.txt", std::string("a b.txt\0 c.txt\0", 15));
  const auto results = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
      EXPECT_EQ(ReadBytes(entry.path()), kHelpAt4Hz);
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    return names;
  };
  const std::vector<std::string> three = {" c.resampled.txt", "a b.resampled.txt",
                                          "d.resampled.txt"};
  Outcome o = Run("--unit cs --rate 4 --out-dir out --files-from lines.txt d.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.find("d.txt"), 0u) << "the command line's names first: " << o.err;
  EXPECT_EQ(results(), three);
  o = Run("--unit cs --rate 4 --out-dir out --files-from marked.txt d.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(results(), three);
  o = Run("--unit cs --rate 4 --out-dir out --null --files-from names0.txt d.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(results(), three);
  o = Run("--unit cs --rate 4 --out-dir out --files-from - d.txt", "a b.txt\n c.txt\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(results(), three);
}

TEST_F(OutputsBatch, FilesFromUsageErrors) {
  fs::create_directories(dir_ / "out");
  WriteBytes(dir_ / "x.txt", kHelp);
  WriteBytes(dir_ / "empty-line.txt", "x.txt\n\nx.txt\n");
  WriteBytes(dir_ / "dash.txt", "-\n");
  WriteBytes(dir_ / "nul-in-lines.txt", std::string("x.txt\0x.txt\n", 12));
  WriteBytes(dir_ / "none.txt", "");
  WriteBytes(dir_ / "utf16.txt", std::string("\xFF\xFEx\0.\0t\0x\0t\0\r\0\n\0", 16));
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--files-from empty-line.txt", "--files-from: empty-line.txt: line 2 is empty"},
      {"--files-from dash.txt", "--files-from: dash.txt: line 1 is -"},
      {"--files-from nul-in-lines.txt", "line 1 holds a NUL byte; names separated by NUL bytes"},
      {"--files-from none.txt", "--files-from: none.txt: lists no input"},
      {"--files-from utf16.txt",
       "--files-from: utf16.txt: the list is UTF-16 text; save it as UTF-8"},
      {"--files-from missing.txt", "--files-from: cannot open missing.txt"},
      {"--null x.txt", "--null: needs --files-from"},
      {"--files-from - -", "--files-from: - reads the names from standard input"},
      {"", "INPUT is required"},
      {"--jobs 0 x.txt", "--jobs"},
#ifndef _WIN32
      // An endless list is refused at its first fault, not read until
      // memory runs out.
      {"--files-from /dev/zero", "--files-from: /dev/zero: line 1 is longer than 65536 bytes"},
      {"--null --files-from /dev/zero", "--files-from: /dev/zero: name 1 is empty"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run(std::string("--unit cs --rate 4 --out-dir out ") + c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// One input that fails in a way of its own stops no other: a record header
// that is a folder once ended the whole run with an exception (terminate,
// exit 134), and still ends as a message of that input alone, whether the
// reader refuses it or the job catches what escapes. The other input is
// written, and the status is 1.
TEST_F(OutputsBatch, AnUnexpectedFailureOfOneInputStopsNoOther) {
  VESK_NEEDS_PUBLIC_DATA();
  Copy("formats/1003.atr", "1003.atr");
  fs::create_directory(dir_ / "1003.hea");
  WriteBytes(dir_ / "in.txt", kHelp);
  fs::create_directory(dir_ / "out");
  for (const char* jobs : {"--jobs 1", "--jobs 2"}) {
    SCOPED_TRACE(jobs);
    const Outcome o =
        Run(std::string("--unit auto --rate 4 --out-dir out ") + jobs + " 1003.atr in.txt");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.find("terminate"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("1003.atr: "), 0u) << o.err;
    EXPECT_NE(o.err.find("in.txt: wrote 13 values"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "in.resampled.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "1003.resampled.txt"));
  }
}

#ifndef _WIN32  // signals
// Ctrl-C in a batch: the finished results stay whole, nothing unfinished is
// left, and the note says how far it got.
TEST_F(OutputsBatch, AnInterruptedBatchKeepsWhatItFinishedAndSaysHowFar) {
  constexpr int kInputs = 24;
  fs::create_directories(dir_ / "out");
  std::vector<std::string> args = {
      VESK_RESAMPLE_EXE,      "--unit", "ms", "--rate", "100", "--jobs", "2", "--out-dir",
      (dir_ / "out").string()};
  for (int k = 0; k < kInputs; ++k) {
    const fs::path input = dir_ / ("in" + std::to_string(k) + ".txt");
    WriteBytes(input, test_support::IrregularRecording(30000, k));
    args.push_back(input.string());
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const fs::path err = dir_ / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Ctrl-C once a few results are there.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator{}) < 3 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "finished before the signal";
  EXPECT_EQ(WTERMSIG(status), SIGINT);

  // The note: "interrupted: K of 24 inputs finished, their results kept;
  // the first J are reported above; ...".
  const std::string messages = ReadBytes(err);
  const std::size_t note = messages.find("vesk-resample: interrupted: ");
  ASSERT_NE(note, std::string::npos) << messages;
  unsigned finished = 0, first = 0;
  ASSERT_EQ(std::sscanf(messages.c_str() + note,
                        "vesk-resample: interrupted: %u of 24 inputs finished, their results "
                        "kept; the first %u are reported above; unfinished files removed",
                        &finished, &first),
            2)
      << messages.substr(note);
  EXPECT_LE(first, finished);
  // Every result there is whole (a complete last line, no temporary file
  // left), and the first J are there with as many lines as their messages
  // say. A result may have been written just after the count was taken, by
  // one of the two workers.
  std::size_t results = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with(".resampled.txt")) << name << " left";
    EXPECT_TRUE(ReadBytes(entry.path()).ends_with("\r\n")) << name;
    ++results;
  }
  EXPECT_GE(results, finished);
  EXPECT_LE(results, finished + 2);
  for (unsigned k = 0; k < first; ++k) {
    const fs::path result = dir_ / "out" / ("in" + std::to_string(k) + ".resampled.txt");
    const std::string text = ReadBytes(result);
    const std::string said = "in" + std::to_string(k) + ".txt: wrote " +
                             std::to_string(std::count(text.begin(), text.end(), '\n')) +
                             " values to " + result.string();
    EXPECT_NE(messages.find(said), std::string::npos) << said;
  }
}
#endif

}  // namespace
}  // namespace vesk
