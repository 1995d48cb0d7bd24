// The functions of windows.h, forwarded to the process's dialog manager.
// DialogBoxParamA, which needs the embedded resources, is in dialog_box.cpp.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dialog_manager.h"

using vesk::platform::DialogManager;

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  return lpModuleName == nullptr ? vesk::platform::ModuleHandle() : nullptr;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  return DialogManager::Get().EndDialogWindow(hDlg, nResult);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  return DialogManager::Get().DialogItem(hDlg, nIDDlgItem);
}

int WINAPI GetDlgCtrlID(HWND hWnd) { return DialogManager::Get().ControlId(hWnd); }

HWND WINAPI GetParent(HWND hWnd) { return DialogManager::Get().ParentOf(hWnd); }

BOOL WINAPI IsWindow(HWND hWnd) { return DialogManager::Get().Exists(hWnd) ? TRUE : FALSE; }

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return DialogManager::Get().ButtonState(hDlg, nIDButton);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  return DialogManager::Get().SetButtonState(hDlg, nIDButton, uCheck);
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  return DialogManager::Get().CheckRadio(hDlg, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  return DialogManager::Get().SetText(hWnd, lpString);
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  const auto text = DialogManager::Get().Text(hWnd);
  if (!text) {
    lpString[0] = '\0';
    return 0;
  }
  const std::size_t n =
      std::min<std::size_t>(text->size(), static_cast<std::size_t>(nMaxCount) - 1);
  std::memcpy(lpString, text->data(), n);
  lpString[n] = '\0';
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  const auto text = DialogManager::Get().Text(hWnd);
  return text ? static_cast<int>(text->size()) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = DialogManager::Get().DialogItem(hDlg, nIDDlgItem);
  return item ? DialogManager::Get().SetText(item, lpString) : FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  return DialogManager::Get().Enable(hWnd, bEnable != FALSE);
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  return DialogManager::Get().IsEnabled(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  return DialogManager::Get().IsVisible(hWnd) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND hWnd) { return DialogManager::Get().Focus(hWnd); }

HWND WINAPI GetFocus(void) { return DialogManager::Get().FocusedControl(); }

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return DialogManager::Get().ShowMessage(hWnd, lpText, lpCaption, uType);
}

BOOL APIENTRY GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
  return DialogManager::Get().OpenFile(lpofn);
}

DWORD APIENTRY CommDlgExtendedError(void) { return DialogManager::Get().LastCommonDialogError(); }

}  // extern "C"
