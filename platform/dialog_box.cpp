// DialogBoxParamA: the dialog templates come from the executable's embedded
// resources, so this is the one part of the API that needs them.

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/dialog_manager.h"
#include "platform/res/resources.h"

namespace vesk::platform {

std::optional<DialogTemplate> DialogManager::LoadDialogTemplate(LPCSTR name) {
  ResourceId id = std::uint16_t{0};
  if (name == nullptr) return std::nullopt;
  if (IS_INTRESOURCE(name)) {
    id = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
  } else if (name[0] == '#') {
    unsigned long value = 0;
    const char* p = name + 1;
    if (*p == '\0') return std::nullopt;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9' || value > 0xffff) return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (value > 0xffff) return std::nullopt;
    id = static_cast<std::uint16_t>(value);
  } else {
    // Resource names are stored in upper case; the lookup ignores ASCII case.
    std::u16string text;
    for (const char* p = name; *p; ++p) {
      char c = *p;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;  // ASCII names only
      text.push_back(static_cast<char16_t>(c));
    }
    id = std::move(text);
  }
  auto bytes = FindResource(EmbeddedResources(), std::uint16_t{kResourceTypeDialog}, id);
  if (!bytes) return std::nullopt;
  return ParseDialogTemplate(*bytes);
}

}  // namespace vesk::platform

extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName,
                                          HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam) {
  using vesk::platform::DialogManager;
  // NULL and the module handle both name the executable; it has no other module.
  if (hInstance != nullptr && hInstance != vesk::platform::ModuleHandle()) return -1;
  const auto dialog = DialogManager::LoadDialogTemplate(lpTemplateName);
  if (!dialog) return -1;
  return DialogManager::Get().RunDialog(*dialog, hWndParent, lpDialogFunc, dwInitParam);
}
