// The current-directory function of windows.h. Paths are POSIX paths in
// UTF-8, as everywhere in the stand-in.

#include <windows.h>
#include <unistd.h>

extern "C" {

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (lpPathName == nullptr || lpPathName[0] == '\0') return FALSE;
  return chdir(lpPathName) == 0 ? TRUE : FALSE;
}

}  // extern "C"
