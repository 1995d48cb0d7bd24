// Internal to the dialog manager: the helpers its source files share.

#ifndef VESK_PLATFORM_DIALOG_MANAGER_INTERNAL_H_
#define VESK_PLATFORM_DIALOG_MANAGER_INTERNAL_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/driver.h"

namespace vesk::platform::internal {

// A WindowRef as the HWND windows.h hands out, and back; an HWND that is no
// WindowRef becomes kNoWindow.
inline HWND ToHwnd(WindowRef ref) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(ref));
}

inline WindowRef ToRef(HWND hwnd) {
  const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
  return value > UINT32_MAX ? kNoWindow : static_cast<WindowRef>(value);
}

// Whether `a` and `b` are equal when ASCII letters are compared without
// regard to case (class names, file extensions).
inline bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace vesk::platform::internal

#endif  // VESK_PLATFORM_DIALOG_MANAGER_INTERNAL_H_
