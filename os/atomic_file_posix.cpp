// The system calls under AtomicFile on POSIX systems. See
// atomic_file_calls.h.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "os/atomic_file_calls.h"

namespace vesk::atomic_file_calls {

int CreateNew(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  // The name is given through /proc (linkat with AT_EMPTY_PATH needs a
  // privilege): without /proc, no unnamed file.
  static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
  if (!procMounted) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

std::string NameOfUnnamed(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool LinkNew(int fd, const std::string& path) {
  return ::linkat(AT_FDCWD, NameOfUnnamed(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
         0;
}

bool IsReservedDevice(const std::string&) { return false; }

void SetPermissions(int fd, const std::string&, unsigned mode) {
  ::fchmod(fd, static_cast<mode_t>(mode & 07777));
}

void StartWriteback(int fd, unsigned long long from, unsigned long long size) {
#if defined(SYNC_FILE_RANGE_WRITE) && defined(__linux__)  // declared, not there, in emscripten
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)from, (void)size;
#endif
}

void SyncFolderOf(const std::string& path) {
  // As LevelDB syncs the folder of its CURRENT file after renaming it into
  // place. A folder that cannot be opened or synced (some file systems
  // refuse fsync on folders) leaves the result in place as it is: nothing
  // to report.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

int OpenExisting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

long Write(int fd, const char* data, unsigned size) { return ::write(fd, data, size); }

int Close(int fd) { return ::close(fd); }

void RemoveOpen(int, const char* path) noexcept { ::unlink(path); }

void Remove(const std::string& path) noexcept { ::unlink(path.c_str()); }

bool SyncData(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::error_code Replace(const std::string& from, const std::string& to, bool durable) {
  if (::rename(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  if (durable) SyncFolderOf(to);  // the new entry of the folder
  return {};
}

static_assert(sizeof(sigset_t) <= 128, "SignalsHeld keeps the mask in 128 bytes");

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved_));
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

}  // namespace vesk::atomic_file_calls
