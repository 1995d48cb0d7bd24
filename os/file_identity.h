// Which file a path or an open descriptor is, to tell when two names (or
// standard input or output and a name) are one file.
//
// Two identities are equal exactly when they name the same file: the same
// device and inode on POSIX systems, the same volume and file index on
// Windows. Hard links and symbolic links to one file have one identity.

#ifndef VESK_OS_FILE_IDENTITY_H_
#define VESK_OS_FILE_IDENTITY_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The file `path` names, links followed; std::nullopt when there is none
// (or it cannot be examined).
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The file open as descriptor `fd` (0 standard input, 1 standard output);
// std::nullopt when it is closed or cannot be examined.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// True when `path` ("-" or a name: IsStreamDescriptor of 0 for "-" is the
// caller's) or descriptor `fd` is a stream that keeps nothing written to it
// for a later reader (a terminal, a pipe, a socket): reading from it and
// writing to it never lose data, so it is no input that an output could
// overwrite. False for files, and for what cannot be examined.
bool IsStreamPath(const std::string& path);
bool IsStreamDescriptor(int fd);

// A file name (one component, UTF-8) as a folder compares names for
// equality where the system may fold case: Windows (NTFS, FAT), and FAT
// or case-folding folders that Linux mounts. Two names that differ only in
// case give the same text: on Windows as the system folds them, elsewhere
// by ASCII letters. Used to tell when two names not yet taken would be one
// file; a name that folds alike on a case-sensitive system is refused with
// them, which costs a rename and loses no file.
std::string FoldedName(const std::string& name);

// True when the file or folder `path` is hidden from a folder's listing: its
// name starts with a dot (on every system), or on Windows it has the
// hidden attribute, as Explorer and `dir` hide it.
bool IsHiddenFile(const std::string& path);

// Why no file can be made in the folder `dir`, as the system says it
// ("Permission denied", "Read-only file system"), or nothing when one can.
// POSIX systems are asked for write and search permission (access(2):
// access control lists and read-only mounts included), which touches
// nothing; Windows, whose permissions say more
// than a mode, is asked by making a file there that is removed as it is
// closed.
std::optional<std::string> WhyFolderTakesNoFiles(const std::string& dir);

// True when `path` names the null device (/dev/null; NUL on Windows, in any
// folder and with any extension), which keeps nothing written to it: any
// number of outputs may go there.
bool IsNullDevice(const std::string& path);

// The device that `path` (UTF-8) names by a name that Windows keeps for it,
// upper case: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$ or
// CONOUT$, in any folder and case, with any extension and trailing spaces
// ("aux.txt" is AUX); or the path itself when it begins "\\.\" (a device
// named directly), but for a named pipe ("\\.\pipe\..."). Such a name is
// never a file, and reading one may wait for ever (AUX, COM1). Nothing for
// any other path, and always on POSIX systems, whose devices are files
// (/dev/...) that can be examined.
std::optional<std::string> WindowsDeviceOf(const std::string& path);

}  // namespace vesk

#endif  // VESK_OS_FILE_IDENTITY_H_
