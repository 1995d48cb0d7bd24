// The result file that appears whole or not at all: what the destination
// holds before, during and after a write, when it succeeds and when it
// fails.

#include "os/atomic_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

// The names in `dir`, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<AtomicFile> Open(const fs::path& path) {
    std::string error;
    auto file = AtomicFile::Create(path.string(), &error);
    EXPECT_NE(file, nullptr) << error;
    return file;
  }
  test_support::ScratchDir dir_;
};

TEST_F(AtomicFileTest, TheOldFileStaysUntilCommitThenTheWholeNewOneReplacesIt) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old\r\n");
  auto file = Open(out);
  file->stream() << "new 1\r\nnew 2\r\n";
  file->stream().flush();
  EXPECT_EQ(ReadBytes(out), "old\r\n");
  // The bytes wait in a file of their own, which a name opens.
  EXPECT_EQ(ReadBytes(file->writingTo()), "new 1\r\nnew 2\r\n");
  std::string error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadBytes(out), "new 1\r\nnew 2\r\n");
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});
}

// Synced or left to the cache, the destination's name goes from the old
// file to the new one, nothing else is left in the folder, and another
// name of the old file keeps its bytes.
TEST_F(AtomicFileTest, EitherDurabilityReplacesTheFileAndLeavesNothingElse) {
  for (const Durability durability : {Durability::Synced, Durability::Cached}) {
    const fs::path out = dir_ / "output.txt";
    const fs::path kept = dir_ / "kept.txt";
    WriteBytes(out, "old\r\n");
    fs::create_hard_link(out, kept);
    std::string error;
    auto file = AtomicFile::Create(out.string(), &error, durability);
    ASSERT_NE(file, nullptr) << error;
    file->stream() << "new\r\n";
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(ReadBytes(out), "new\r\n");
    EXPECT_EQ(ReadBytes(kept), "old\r\n");
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"kept.txt", "output.txt"}));
    fs::remove(kept);
  }
}

#ifndef _WIN32  // POSIX permission bits
TEST_F(AtomicFileTest, TheReplacedFileKeepsItsPermissions) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old\r\n");
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(out, mode);
  auto file = Open(out);
  file->stream() << "new\r\n";
  std::string error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadBytes(out), "new\r\n");
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::mask, mode);
}
#endif

TEST_F(AtomicFileTest, AFileNeverCommittedIsRemovedAndTheOldOneKept) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old\r\n");
  {
    auto file = Open(out);
    file->stream() << "half a resu";
  }
  EXPECT_EQ(ReadBytes(out), "old\r\n");
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});

  // Nor does anything appear where there was nothing.
  { auto file = Open(dir_ / "new.txt"); }
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});
}

#ifndef _WIN32  // a file size limit, links and devices as POSIX systems have them
TEST_F(AtomicFileTest, AWriteThatFailsMidwayLeavesTheOldFileAndNoPart) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old\r\n");
  // A file size limit makes the write fail as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto file = Open(out);
  const std::string line(100, '8');
  for (int i = 0; i < 2000; ++i) file->stream() << line << "\r\n";
  std::string error;
  const bool committed = file->Commit(&error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(committed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadBytes(out), "old\r\n");
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndAReadOnlyFileRefused) {
  fs::create_directory(dir_ / "data");
  WriteBytes(dir_ / "data" / "target.txt", "old");
  fs::create_symlink(dir_ / "data" / "target.txt", dir_ / "link.txt");
  auto file = Open(dir_ / "link.txt");
  file->stream() << "new";
  std::string error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadBytes(dir_ / "data" / "target.txt"), "new");

  const fs::path readOnly = dir_ / "read-only.txt";
  WriteBytes(readOnly, "kept");
  fs::permissions(readOnly, fs::perms::owner_read);
  EXPECT_EQ(AtomicFile::Create(readOnly.string(), &error), nullptr);
  EXPECT_EQ(error, "read-only file");
  EXPECT_EQ(AtomicFile::Create((dir_ / "no-such-folder" / "x.txt").string(), &error), nullptr);
}

TEST_F(AtomicFileTest, ADeviceIsWrittenInPlace) {
  std::string error;
  auto file = AtomicFile::Create("/dev/null", &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->writingTo(), "/dev/null");
  file->stream() << "anything";
  EXPECT_TRUE(file->Commit(&error)) << error;
}

#endif

// A writer elsewhere in the process (the drawing module) that takes a
// name writes through writingTo(), and Commit moves what it wrote.
TEST_F(AtomicFileTest, WhatIsWrittenThroughTheNameIsWhatCommitMoves) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing a file" : "a new file");
    const fs::path out = dir_ / "picture.svg";
    if (existed) WriteBytes(out, "old");
    auto file = Open(out);
    {
      std::ofstream by_name(file->writingTo(), std::ios::binary | std::ios::trunc);
      by_name << "<svg/>";
    }
    std::string error;
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(ReadBytes(out), "<svg/>");
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"picture.svg"});
    fs::remove(out);
  }
}

// The temporary name stays short whatever the destination's: names up to
// the systems' limit of 255 (bytes on Linux, UTF-16 units on Windows)
// work, for a new file and over an old one.
TEST_F(AtomicFileTest, ANameOfTheLongestLengthWorks) {
  for (const std::size_t length : {244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".txt";
    const fs::path out = dir_ / name;
    for (const char* text : {"first", "second"}) {
      auto file = Open(out);
      ASSERT_NE(file, nullptr);
      file->stream() << text;
      std::string error;
      ASSERT_TRUE(file->Commit(&error)) << error;
      EXPECT_EQ(ReadBytes(out), text);
    }
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{name});
    fs::remove(out);
  }
}

#ifdef _WIN32
// The names Windows keeps for devices, in any folder and with an extension,
// are written in place; nothing appears on the disk.
TEST_F(AtomicFileTest, AWindowsDeviceNameIsWrittenInPlace) {
  for (const fs::path& device : {fs::path("NUL"), fs::path("nul.txt"), dir_ / "Nul"}) {
    SCOPED_TRACE(device.string());
    std::string error;
    auto file = AtomicFile::Create(device.string(), &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->writingTo(), device.string());
    file->stream() << "anything";
    EXPECT_TRUE(file->Commit(&error)) << error;
  }
  EXPECT_TRUE(Names(dir_.path()).empty());
}
#endif

#ifndef _WIN32  // symbolic links without privileges, fork and SIGKILL
// A link that names no file yet is followed to the name it holds, through
// a chain of them, as writing through the link would; a loop of links is
// refused.
TEST_F(AtomicFileTest, ADanglingLinkIsFollowedToTheFileItNames) {
  fs::create_directory(dir_ / "data");
  // Relative links, each read from its own folder.
  fs::create_symlink("data/middle.json", dir_ / "first.json");
  fs::create_symlink("target.json", dir_ / "data" / "middle.json");
  EXPECT_EQ(fs::path(WrittenPath((dir_ / "first.json").string())), dir_ / "data" / "target.json");
  auto file = Open(dir_ / "first.json");
  file->stream() << "{}";
  std::string error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "first.json"));
  EXPECT_EQ(ReadBytes(dir_ / "data" / "target.json"), "{}");

  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  EXPECT_EQ(AtomicFile::Create((dir_ / "loop-a").string(), &error), nullptr);
  EXPECT_EQ(error, std::strerror(ELOOP));
  EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a"));
}

// On Linux the file has no name while it is written, so a process killed
// outright leaves nothing of it.
TEST_F(AtomicFileTest, AProcessKilledWhileWritingLeavesNoTemporaryFile) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old");
  {
    auto probe = Open(out);
    if (!probe->writingTo().starts_with("/proc/self/fd/")) {
      GTEST_SKIP() << "no unnamed files in " << dir_.path();
    }
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto file = AtomicFile::Create(out.string(), &error);
    if (file) file->stream() << std::string(1 << 20, 'x') << std::flush;
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});
  EXPECT_EQ(ReadBytes(out), "old");
}
#endif

TEST_F(AtomicFileTest, RemoveUnfinishedFilesLeavesOnlyTheOldFile) {
  const fs::path out = dir_ / "output.txt";
  WriteBytes(out, "old");
  auto file = Open(out);
  file->stream() << "new";
  file->stream().flush();
  RemoveUnfinishedFiles();  // what the signal handler does
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"output.txt"});
  EXPECT_EQ(ReadBytes(out), "old");
}

}  // namespace
}  // namespace vesk
