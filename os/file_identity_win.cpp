// Which file a path or an open descriptor is, on Windows: the volume serial
// number and the file index. See file_identity.h.

#include <io.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "os/file_identity.h"
#include "os/utf8_path.h"
#include "os/windows_devices.h"

namespace vesk {

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // Backup semantics open folders too; sharing everything disturbs no one.
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> id = IdentityOfHandle(handle);
  CloseHandle(handle);
  return id;
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  // A console or a pipe has no file index; only disk files compare.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  return IdentityOfHandle(handle);
}

}  // namespace vesk

namespace vesk {

// Devices by name are the null device's and AtomicFile's concern; a named
// pipe (\\.\pipe\...) is a stream.
bool IsStreamPath(const std::string& path) {
  return path.starts_with("\\\\.\\pipe\\") || !windows_devices::DeviceOf(path).empty();
}

bool IsStreamDescriptor(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

std::string FoldedName(const std::string& name) {
  // As the system compares names: CharUpperBuffW's upper case, the table
  // NTFS and FAT fold with.
  std::wstring wide = PathFromUtf8(name).wstring();
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8FromPath(std::filesystem::path(wide));
}

bool IsHiddenFile(const std::string& path) {
  const std::filesystem::path p = PathFromUtf8(path);
  const std::wstring name = (p.has_filename() ? p.filename() : p.parent_path().filename()).wstring();
  if (name.size() > 1 && name[0] == L'.' && name != L"..") return true;
  const DWORD attributes = GetFileAttributesW(p.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::optional<std::string> WhyFolderTakesNoFiles(const std::string& dir) {
  const std::filesystem::path probe =
      PathFromUtf8(dir) / (L".vesk-write-check." + std::to_wstring(GetCurrentProcessId()) + L".tmp");
  const HANDLE file = CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // One left by a process of the same number that ended before it closed
    // it: the folder takes files.
    if (error == ERROR_FILE_EXISTS) return std::nullopt;
    return std::system_category().message(static_cast<int>(error));
  }
  CloseHandle(file);
  return std::nullopt;
}

bool IsNullDevice(const std::string& path) { return windows_devices::DeviceOf(path) == "NUL"; }

std::optional<std::string> WindowsDeviceOf(const std::string& path) {
  const std::string device = windows_devices::DeviceOf(path);
  if (device.empty()) return std::nullopt;
  if (device != "\\\\.\\") return device;
  // \\.\pipe\NAME, in any case and with either slash: a named pipe, a stream.
  std::string kind = path.substr(4, 5);
  for (char& c : kind) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (kind == "pipe\\" || kind == "pipe/") return std::nullopt;
  return path;
}

}  // namespace vesk
