// Which file a path or an open descriptor is, on POSIX systems: the device
// and inode. See file_identity.h.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/file_identity.h"

#include <filesystem>

namespace vesk {

namespace {

FileIdentity Of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Of(st);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return Of(st);
}

namespace {
bool IsStream(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}
}  // namespace

bool IsStreamPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && IsStream(st);
}

bool IsStreamDescriptor(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && IsStream(st);
}

std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool IsHiddenFile(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string name = (p.has_filename() ? p.filename() : p.parent_path().filename()).string();
  return name.size() > 1 && name[0] == '.' && name != "..";
}

std::optional<std::string> WhyFolderTakesNoFiles(const std::string& dir) {
  // (The real IDs are the effective ones: the program is never set-user-ID.)
  if (::access(dir.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

bool IsNullDevice(const std::string& path) {
  struct stat st;
  struct stat null;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 &&
         st.st_rdev == null.st_rdev;
}

std::optional<std::string> WindowsDeviceOf(const std::string&) { return std::nullopt; }

}  // namespace vesk
