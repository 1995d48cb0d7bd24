// Running a program of the build as a user would from a shell, for the
// end-to-end tests of the command: in a folder of its own, with files for
// its standard streams.

#ifndef VESK_TESTS_SUPPORT_RUN_IN_FOLDER_H_
#define VESK_TESTS_SUPPORT_RUN_IN_FOLDER_H_

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace vesk::test_support {

#ifdef _WIN32
// Runs the cmd.exe line `command`, which starts `program`, and returns its
// status. Under load, Wine now and then fails to start cmd.exe itself
// (_wsystem gives -1) or cmd.exe fails to find a program that is there
// ("Can't recognize ... as an internal or external command", status
// 9009): either way the program never started, so that launch is tried
// again. (The programs under test exit with 0, 1, 2 or a signal's code.)
inline int RunCmd(const std::wstring& command, const std::filesystem::path& program) {
  for (int attempt = 1;; ++attempt) {
    const int status = _wsystem(command.c_str());
    const bool notStarted = status == -1 || status == 9009;
    if (!notStarted || attempt == 3 || !std::filesystem::exists(program)) return status;
  }
}
#endif

// Runs `program` with `args` (words split at spaces; "..." holds one) in the
// folder `dir`, dir/.stdin on standard input, standard output into
// dir/.stdout and standard error into dir/.stderr. Returns the exit status,
// or -1 when the program did not exit by itself. The shell is sh on POSIX
// systems and cmd.exe on Windows; `args` are UTF-8 on both.
inline int RunInFolder(const std::filesystem::path& dir, const std::filesystem::path& program,
                       const std::string& args) {
#ifdef _WIN32
  // The command line as UTF-16, so that any name reaches the program whole.
  const std::wstring wideArgs =
      std::filesystem::path(std::u8string(args.begin(), args.end())).wstring();
  const std::wstring command = L"cd /d \"" + dir.wstring() + L"\" && \"" +
                               std::filesystem::absolute(program).wstring() + L"\" " + wideArgs +
                               L" <.stdin >.stdout 2>.stderr";
  return RunCmd(command, program);
#else
  const std::string exe = std::filesystem::absolute(program).string();
  const std::string command =
      "cd '" + dir.string() + "' && '" + exe + "' " + args + " <.stdin >.stdout 2>.stderr";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

// What a run left: the exit status (as RunInFolder gives it) and the bytes
// of its standard output and error.
struct ToolOutcome {
  int status = -1;
  std::string out, err;
};

// RunInFolder with `input` as dir/.stdin, then the two output files read.
inline ToolOutcome RunToolInFolder(const std::filesystem::path& dir,
                                   const std::filesystem::path& program, const std::string& args,
                                   const std::string& input = "") {
  WriteBytes(dir / ".stdin", input);
  // No run's output is read as the next one's.
  std::error_code ignored;
  std::filesystem::remove(dir / ".stdout", ignored);
  std::filesystem::remove(dir / ".stderr", ignored);
  ToolOutcome o;
  o.status = RunInFolder(dir, program, args);
  o.out = ReadBytes(dir / ".stdout");
  o.err = ReadBytes(dir / ".stderr");
  return o;
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_RUN_IN_FOLDER_H_
