// GetOpenFileNameA through the headless backend: what the dialog is asked
// to show, the structure it fills, the buffer limit, the current directory.

#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dialog_manager.h"
#include "platform/headless/headless_driver.h"
#include "platform/tests/test_dialogs.h"

namespace {

namespace fs = std::filesystem;
using vesk::platform::HeadlessDriver;
using H = HeadlessDriver;
using vesk::platform::dialog_test::Install;

// Opens files through a scripted file dialog and checks what a caller depends on after the call:
// the return value with its error code, the contents of the path buffer, and the process's current
// directory. The fixture builds a small folder tree for each test and puts the old directory back
// afterwards. A scripted answer goes in through Install before GetOpenFileNameA runs. The
// table-driven tests reset the directory at the start of each row, since a successful row may have
// moved it.
const char kFilter[] = "text file(*.txt)\0*.txt\0all file(*.*)\0*.*\0";

class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests change the process-wide current directory, so the old one is saved here and restored
    // in TearDown.
    start_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("vesk_open_file_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "data.txt") << "1";
    std::ofstream(dir_ / "sub" / "noext") << "1";
    // A folder whose name matches *.txt, so that its name and extension alone give no reason to
    // refuse it.
    fs::create_directories(dir_ / "sub" / "folder.txt");
  }
  void TearDown() override {
    // Leave the tree before removing it; the current directory may still lie inside it.
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  fs::path start_, dir_;
};

TEST_F(OpenFile, AsksForTheFiltersFlagsAndExtensionOfTheStructure) {
  H* driver = Install({H::CancelFile()});
  char filename[1024] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  // Pairs of description and pattern, each ended by a NUL. The literal's own terminator after the
  // last written NUL makes the empty string that ends the list.
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = filename;
  ofn.nMaxFile = sizeof filename;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = "txt";
  EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // a cancel is no error
  ASSERT_EQ(driver->openFileDialogs().size(), 1u);
  const auto& shown = driver->openFileDialogs()[0];
  EXPECT_EQ(shown.ownerCaption, "");
  ASSERT_EQ(shown.params.filters.size(), 2u);
  EXPECT_EQ(shown.params.filters[0].description, "text file(*.txt)");
  EXPECT_EQ(shown.params.filters[0].patterns, "*.txt");
  EXPECT_EQ(shown.params.filters[1].description, "all file(*.*)");
  EXPECT_EQ(shown.params.filters[1].patterns, "*.*");
  EXPECT_EQ(shown.params.initialFilter, 0);  // nFilterIndex 0: the first pair
  EXPECT_EQ(shown.params.defaultExtension, "txt");
  EXPECT_TRUE(shown.params.fileMustExist);
  EXPECT_TRUE(shown.params.hideReadOnly);
  EXPECT_EQ(shown.params.title, "");
  EXPECT_EQ(shown.params.initialDirectory, "");
  EXPECT_STREQ(filename, "");
  EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(OpenFile, ResultsBufferLimitAndCurrentDirectory) {
  const std::string data = (dir_ / "sub" / "data.txt").string();
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // nullopt: cancel
    DWORD extraFlags;
    long maxFileDelta;  // nMaxFile = data.size() + 1 + delta (0: it just fits)
    BOOL expected;
    DWORD error;
    std::string path;  // expected in the buffer ("" : unchanged)
    bool changesDirectory;
  };
  // The name without extension becomes data.txt before the existence check, so it passes although
  // the tree has no file called data.
  const Case cases[] = {
      {"chosen file", data, 0, 100, TRUE, 0, data, true},
      {"exactly fits with its NUL", data, 0, 0, TRUE, 0, data, true},
      {"one byte short: fails like a cancel", data, 0, -1, FALSE, FNERR_BUFFERTOOSMALL, "", false},
      {"cancelled", std::nullopt, 0, 100, FALSE, 0, "", false},
      {"OFN_NOCHANGEDIR keeps the directory", data, OFN_NOCHANGEDIR, 100, TRUE, 0, data, false},
      {"a name without extension gets the default one", (dir_ / "sub" / "data").string(), 0, 100,
       TRUE, 0, data, true},
      {"missing file with OFN_FILEMUSTEXIST", (dir_ / "sub" / "gone.txt").string(), 0, 100, FALSE,
       FNERR_INVALIDFILENAME, "", false},
      {"a folder is not a file", (dir_ / "sub" / "folder.txt").string(), 0, 100, FALSE,
       FNERR_INVALIDFILENAME, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(start_);
    // 1 is the filter's 0-based index; it comes back below as nFilterIndex 2.
    H* driver = Install({c.answer ? H::ChooseFile(*c.answer, 1) : H::CancelFile()});
    char filename[1024];
    // The # filling shows up stray writes: filename[1] still holds it after a failed call, while
    // the NUL in front makes the buffer start as an empty string.
    std::memset(filename, '#', sizeof filename);
    filename[0] = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = filename;
    // For a 40-byte path, delta 0 gives 41, room for the path and its NUL, and -1 gives 40, which
    // fails. The size goes through long so that a negative delta is added as a signed number.
    ofn.nMaxFile = static_cast<DWORD>(static_cast<long>(data.size()) + 1 + c.maxFileDelta);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | c.extraFlags;
    ofn.lpstrDefExt = "txt";
    EXPECT_EQ(GetOpenFileNameA(&ofn), c.expected);
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_TRUE(driver->errors().empty());
    if (c.path.empty()) {
      EXPECT_STREQ(filename, "");
      EXPECT_EQ(filename[1], '#');  // nothing written past the old text either
    } else {
      EXPECT_EQ(std::string(filename), c.path);
      // Both offsets count from the start of the buffer, and the extension's begins after the dot.
      EXPECT_STREQ(filename + ofn.nFileOffset, "data.txt");
      EXPECT_STREQ(filename + ofn.nFileExtension, "txt");
      EXPECT_EQ(ofn.nFilterIndex, 2u);  // the filter in force, 1-based
    }
    EXPECT_EQ(fs::current_path(), c.changesDirectory ? dir_ / "sub" : start_);
  }
}

TEST_F(OpenFile, BadStructureFailsWithoutShowingADialog) {
  // An empty script: the size check has to reject the call before a dialog would need an answer.
  H* driver = Install({});
  char filename[16] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = 88;  // the 32-bit size: wrong here
  ofn.lpstrFile = filename;
  ofn.nMaxFile = sizeof filename;
  EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_TRUE(driver->openFileDialogs().empty());
  static_assert(sizeof(OPENFILENAMEA) == (sizeof(void*) == 8 ? 152 : 88));
}

}  // namespace

// SetCurrentDirectoryA, which the main dialog calls after a successful open:
// absolute or relative, with or without a trailing separator; anything but
// an existing folder fails and leaves the directory where it was.
TEST_F(OpenFile, SetCurrentDirectoryTakesFoldersOnly) {
  struct Case {
    const char* what;
    std::optional<std::string> path;  // nullopt: NULL
    BOOL result;
    fs::path expected;  // the current directory afterwards
  };
  const std::string sub = (dir_ / "sub").string();
  const Case cases[] = {
      {"absolute", sub, TRUE, dir_ / "sub"},
      {"trailing separator", sub + "/", TRUE, dir_ / "sub"},
      {"relative", std::string("sub"), TRUE, dir_ / "sub"},
      {"missing", (dir_ / "missing").string(), FALSE, dir_},
      {"a file", (dir_ / "sub" / "data.txt").string(), FALSE, dir_},
      {"empty", std::string(), FALSE, dir_},
      {"NULL", std::nullopt, FALSE, dir_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row from the same folder. Without it the relative row would look for sub inside
    // sub.
    fs::current_path(dir_);
    EXPECT_EQ(SetCurrentDirectoryA(c.path ? c.path->c_str() : nullptr), c.result);
    EXPECT_EQ(fs::current_path(), c.expected);
  }
}
