// vesk-resample as a Windows user runs it from cmd.exe: paths with
// backslashes, drive letters and Japanese names, and the same bytes as on
// Linux in files and on standard output. Built into vesk_resample_tests on
// Windows only.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

// The help text's example and its result at 4 Hz, as the Linux command
// writes it.
const char kInput[] = "88\n85\n92\n80\n76\n";
const char kResult[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

fs::path U8(const std::u8string& text) { return fs::path(text); }
std::string Text(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

class WindowsPaths : public ::testing::Test {
 protected:
  using Outcome = test_support::ToolOutcome;
  Outcome Run(const std::string& args, const std::string& input = "") {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE, args, input);
  }
  // Runs `redirected` (the tool's arguments and cmd.exe redirections, UTF-8)
  // in dir_, standard error into .stderr.
  Outcome Cmd(const std::string& redirected) {
    const std::string line = "cd /d \"" + Text(dir_.path()) + "\" && \"" +
                             Text(fs::absolute(VESK_RESAMPLE_EXE)) + "\" " + redirected +
                             " 2>.stderr";
    const int status = test_support::RunCmd(U8(std::u8string(line.begin(), line.end())).wstring(),
                                            VESK_RESAMPLE_EXE);
    return {status, "", ReadBytes(dir_ / ".stderr")};
  }
  // dir_/心拍データ/記録.txt holding kInput.
  fs::path JapaneseInput() {
    const fs::path folder = dir_ / U8(u8"心拍データ");
    fs::create_directories(folder);
    WriteBytes(folder / U8(u8"記録.txt"), kInput);
    return folder / U8(u8"記録.txt");
  }
  test_support::ScratchDir dir_;
};

TEST_F(WindowsPaths, RelativeJapanesePathWithBackslashes) {
  JapaneseInput();
  const Outcome o = Run(reinterpret_cast<const char*>(u8"--unit cs --rate 4 心拍データ\\記録.txt"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir_ / U8(u8"心拍データ") / U8(u8"記録.resampled.txt")), kResult);
  EXPECT_NE(o.err.find(reinterpret_cast<const char*>(
                u8"wrote 13 values to 心拍データ\\記録.resampled.txt")),
            std::string::npos)
      << o.err;
}

TEST_F(WindowsPaths, AbsolutePathsWithDriveLetters) {
  const fs::path input = JapaneseInput();
  const fs::path output = dir_ / U8(u8"結果.txt");
  ASSERT_TRUE(input.has_root_name()) << Text(input);  // C:
  const Outcome o = Run("--unit cs --rate 4 -o \"" + Text(output.lexically_normal()) + "\" \"" +
                        Text(input.lexically_normal()) + "\"");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(output), kResult);
}

TEST_F(WindowsPaths, OutDirWithAJapaneseName) {
  JapaneseInput();
  fs::create_directory(dir_ / U8(u8"出力"));
  const Outcome o = Run(
      reinterpret_cast<const char*>(u8"--unit cs --rate 4 --out-dir 出力 心拍データ\\記録.txt"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir_ / U8(u8"出力") / U8(u8"記録.resampled.txt")), kResult);
}

TEST_F(WindowsPaths, MissingJapaneseFileIsNamedInUtf8) {
  const Outcome o = Run(reinterpret_cast<const char*>(u8"--unit cs --rate 4 無い.txt"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(reinterpret_cast<const char*>(u8"無い.txt: cannot open")), std::string::npos)
      << o.err;
}

// Text mode would write "\r\r\n" and stop reading input at a byte 0x1A.
TEST_F(WindowsPaths, StandardStreamsCarryBytesUnchanged) {
  const Outcome o = Run("--unit cs --rate 4 -", kInput);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kResult);
  const Outcome version = Run("--version");
  EXPECT_EQ(version.out, "vesk-resample " VESK_VERSION "\n");
}

// Redirected by cmd.exe, standard input and output that are the files
// named as output or input are recognised, and nothing is written.
TEST_F(WindowsPaths, StandardInputAndOutputThatAreInputsAreNotWritten) {
  WriteBytes(dir_ / "st.txt", kInput);
  WriteBytes(dir_ / "in.txt", kInput);
  const Outcome in = Cmd("--unit cs --rate 4 -o st.txt - < st.txt");
  EXPECT_EQ(in.status, 1);
  EXPECT_NE(in.err.find("<stdin>: not written: st.txt is the input <stdin>"), std::string::npos)
      << in.err;
  const Outcome out = Cmd("--unit cs --rate 4 -o - in.txt >> in.txt");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.err.find("in.txt: not written: <stdout> is the input in.txt"), std::string::npos)
      << out.err;
  EXPECT_EQ(ReadBytes(dir_ / "st.txt"), kInput);
  EXPECT_EQ(ReadBytes(dir_ / "in.txt"), kInput);
}

// cmd and PowerShell pass * and ? on as they are: the program expands them,
// in the last part of a name, as dir does (the case of letters ignored,
// sorted by name), and a folder stands for the recordings in it.
TEST_F(WindowsPaths, WildcardsAndFoldersWithJapaneseNames) {
  const fs::path folder = dir_ / U8(u8"データ");
  fs::create_directories(folder);
  WriteBytes(folder / U8(u8"心拍.hrm"), kInput);
  WriteBytes(folder / "a.HRM", kInput);
  WriteBytes(folder / "b.txt", kInput);
  const std::string data = Text(folder.lexically_normal());
  Outcome o =
      Run(reinterpret_cast<const char*>(u8"--unit cs --summary 結果.csv \"") + data + "\\*.hrm\"");
  ASSERT_EQ(o.status, 0) << o.err;
  std::string table = ReadBytes(dir_ / U8(u8"結果.csv"));
  const std::size_t a = table.find("\\a.HRM,ok,");
  const std::size_t heart = table.find(reinterpret_cast<const char*>(u8"\\心拍.hrm,ok,"));
  EXPECT_NE(a, std::string::npos) << table;
  EXPECT_NE(heart, std::string::npos) << table;
  EXPECT_LT(a, heart);
  EXPECT_EQ(table.find("b.txt"), std::string::npos);
  EXPECT_NE(o.err.find("2 written, 0 refused"), std::string::npos) << o.err;

  o = Run(reinterpret_cast<const char*>(u8"--unit cs --summary 結果.csv データ"));
  ASSERT_EQ(o.status, 0) << o.err;
  table = ReadBytes(dir_ / U8(u8"結果.csv"));
  EXPECT_NE(table.find("b.txt,ok,"), std::string::npos) << table;
  EXPECT_NE(o.err.find("3 written, 0 refused"), std::string::npos) << o.err;

  o = Run(reinterpret_cast<const char*>(u8"--unit cs データ\\*.fit"));
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find(reinterpret_cast<const char*>(u8"INPUT: no file matches データ\\*.fit")),
            std::string::npos)
      << o.err;
}

// A list that dir /b wrote without chcp 65001 is in the console's code
// page: its names are read in it.
TEST_F(WindowsPaths, AListInTheConsolesCodePage) {
  // As the program finds it (os/process.h): the console's, else the
  // system's OEM code page.
  DWORD page = GetConsoleOutputCP();
  if (page == 0) {
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(wchar_t));
  }
  if (page == CP_UTF8) GTEST_SKIP() << "the console writes UTF-8";
  // A name of letters beyond ASCII that the code page has.
  std::string bytes;
  std::wstring name;
  for (const wchar_t* candidate : {L"データ.txt", L"café.txt", L"Ärger.txt"}) {
    BOOL lossy = FALSE;
    char out[64];
    const int n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, candidate, -1, out, sizeof out,
                                      nullptr, &lossy);
    if (n > 1 && !lossy) {
      bytes.assign(out, static_cast<std::size_t>(n - 1));
      name = candidate;
      break;
    }
  }
  if (name.empty()) GTEST_SKIP() << "code page " << page << " has none of the names";
  WriteBytes(dir_ / fs::path(name), kInput);
  WriteBytes(dir_ / "list.txt", bytes + "\r\n");
  const Outcome o = Run("--unit cs -o out.txt --files-from list.txt");
  ASSERT_EQ(o.status, 0) << "code page " << page << ": " << o.err;
  EXPECT_EQ(ReadBytes(dir_ / "out.txt"), kResult);
}

// "/x" stays a path, as on Linux: CLI11 reads "/name" as an option on
// Windows unless told otherwise.
TEST_F(WindowsPaths, SlashIsNoOptionPrefix) {
  const Outcome o = Run("--unit cs --rate 4 /no/such/file.txt");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("/no/such/file.txt: cannot open"), std::string::npos) << o.err;
}

// Names that Windows keeps for its devices are refused as inputs by their
// name, before anything is opened: reading AUX or COM1 would wait for ever.
TEST_F(WindowsPaths, DeviceNamesAreRefusedAsInputs) {
  for (const char* name : {"AUX", "aux.txt", "COM1", "con", "lpt9.csv", "NUL", "\\\\.\\COM1"}) {
    SCOPED_TRACE(name);
    const Outcome o = Run(std::string("--unit ms --rate 4 -o out.txt ") + name);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(std::string(name) + ": not read: on Windows "), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("names a device, not a file, in every folder and with any extension"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "out.txt"));
  }
}

}  // namespace
}  // namespace vesk
