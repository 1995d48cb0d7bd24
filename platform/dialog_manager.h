// The dialog manager of the stand-in for the Windows API.
//
// Everything windows.h promises about dialogs happens here, in code that
// knows no toolkit: building a dialog from its template, the messages to
// the dialog procedure, check states and auto radio groups, keyboard focus
// and the dialog keys, modal loops and owner disabling, message boxes and
// the open-file dialog's structure. Drawing and user input come from the
// Driver (driver.h). The functions of windows.h forward to the one
// DialogManager of the process.
//
// The member functions are defined by concern: dialog_manager.cpp (the
// driver, lookup), dialog_create.cpp (a dialog from its template),
// dialog_loop.cpp (the modal loop and input), dialog_windows.cpp (the
// window and control functions), message_box.cpp, open_file.cpp and
// dialog_box.cpp (the template lookup).
//
// Window handles (HWND) are the WindowRefs the manager gives out: never
// reused, so a stale handle is simply not found and the call fails as on
// Windows (FALSE, 0 or NULL) instead of touching another window.

#ifndef VESK_PLATFORM_DIALOG_MANAGER_H_
#define VESK_PLATFORM_DIALOG_MANAGER_H_

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/res/resources.h"

namespace vesk::platform {

// One dialog-unit value in pixels: value * base / divisor, rounded half away
// from zero (the rounding of the platform's MulDiv). Horizontal values use
// baseWidth / 4, vertical ones baseHeight / 8.
int DialogUnitsToPixels(int value, int base, int divisor);

// The executable's module handle (GetModuleHandleA(NULL)).
HINSTANCE ModuleHandle();

class DialogManager {
 public:
  // The process's one manager.
  static DialogManager& Get();

  DialogManager(const DialogManager&) = delete;
  DialogManager& operator=(const DialogManager&) = delete;

  // Remembers main's arguments for CreateDriver. Call before EnsureDriver.
  void SetProcessArguments(int& argc, char** argv);

  // Creates the driver with CreateDriver unless one is installed. Tried once
  // per process; returns whether a driver is available.
  bool EnsureDriver();

  // Replaces the driver (tests). Precondition: no window is open. Also clears
  // the end of a session that an earlier driver's Quit event began.
  void InstallDriver(std::unique_ptr<Driver> driver);

  // Destroys the driver; every later window call fails. Called by main after
  // WinMain has returned.
  void ShutDown();

  // ---- Dialogs (DialogBoxParamA and DialogBoxIndirectParam's work) ----
  // Runs `dialog` modally: creates it and its controls, sends WM_INITDIALOG
  // with `param`, sets the initial focus when the procedure returns TRUE,
  // disables `owner`'s dialog if it was enabled, shows the dialog and runs
  // events until EndDialog. Then re-enables the owner (only if this call had
  // disabled it), sends WM_DESTROY and destroys the dialog. Returns the
  // EndDialog result, or -1 when there is no driver or the session ended.
  INT_PTR RunDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param);

  // Looks the template up in the executable's resources (RT_DIALOG).
  // std::nullopt when absent or malformed.
  static std::optional<DialogTemplate> LoadDialogTemplate(LPCSTR name);

  BOOL EndDialogWindow(HWND dialog, INT_PTR result);

  // ---- Windows and controls ----
  HWND DialogItem(HWND dialog, int id) const;
  int ControlId(HWND control) const;
  HWND ParentOf(HWND window) const;
  bool Exists(HWND window) const;
  UINT ButtonState(HWND dialog, int id) const;
  BOOL SetButtonState(HWND dialog, int id, UINT state);
  BOOL CheckRadio(HWND dialog, int first, int last, int check);
  BOOL SetText(HWND window, const char* text);
  std::optional<std::string> Text(HWND window) const;
  BOOL Enable(HWND window, bool enable);  // previous state: TRUE if it was disabled
  bool IsEnabled(HWND window) const;
  bool IsVisible(HWND window) const;
  HWND Focus(HWND control);  // previous focus of that dialog
  HWND FocusedControl() const;

  // ---- Message boxes ----
  // Shows a box owned by `owner`'s dialog (disabled while it shows) or by
  // nothing, and waits for the answer. NULL caption: "エラー". Returns the
  // chosen button's id, or 0 when there is no driver or the session ended.
  int ShowMessage(HWND owner, const char* text, const char* caption, UINT type);

  // ---- The open-file dialog ----
  // GetOpenFileNameA: see windows.h. Fails like a cancel (FALSE) when the
  // chosen path with its NUL does not fit nMaxFile (CommDlgExtendedError
  // FNERR_BUFFERTOOSMALL; the buffer is left as it was), or when
  // OFN_FILEMUSTEXIST is set and the path is not an existing file. On
  // success changes the current directory to the file's folder unless
  // OFN_NOCHANGEDIR.
  BOOL OpenFile(OPENFILENAMEA* ofn);
  DWORD LastCommonDialogError() const { return commonDialogError_; }

 private:
  struct Control {
    WindowRef ref = kNoWindow;
    WindowRef dialog = kNoWindow;
    int id = 0;
    ControlKind kind = ControlKind::Static;
    UINT buttonType = 0;  // style & BS_TYPEMASK for buttons
    DWORD style = 0;
    std::string text;
    UINT check = BST_UNCHECKED;
    bool enabled = true;
    bool visible = true;
  };
  struct Dialog {
    WindowRef ref = kNoWindow;
    WindowRef owner = kNoWindow;
    DLGPROC proc = nullptr;
    std::string caption;
    std::vector<WindowRef> controls;  // template order
    int defaultId = IDOK;
    WindowRef focus = kNoWindow;
    bool enabled = true;
    bool shown = false;
    bool ended = false;
    INT_PTR result = 0;
  };
  struct Popup {
    bool done = false;
    int result = 0;
    std::optional<std::string> path;
    int filterIndex = 0;
  };

  DialogManager() = default;

  WindowRef NewRef() { return nextRef_++; }
  Dialog* FindDialog(WindowRef ref);
  const Dialog* FindDialog(WindowRef ref) const;
  Control* FindControl(WindowRef ref);
  const Control* FindControl(WindowRef ref) const;
  // The dialog a window belongs to: itself for a dialog, the parent for a
  // control; kNoWindow for anything else.
  WindowRef DialogOf(HWND window) const;
  Control* ControlById(Dialog& dialog, int id);

  // Creating a dialog is kept apart from running it. CreateDialogWindow
  // (dialog_create.cpp) builds `tmpl` owned by `owner` (kNoWindow: none):
  // the records, the pixel geometry, the driver's hidden window, then
  // WM_INITDIALOG with `param` and the initial focus. Precondition: a
  // driver. RunModal (dialog_loop.cpp) then disables the owner, shows the
  // dialog unless WM_INITDIALOG already ended it, runs events until
  // EndDialog or the session's end, re-enables the owner, sends WM_DESTROY
  // and destroys the dialog; it returns RunDialog's result.
  WindowRef CreateDialogWindow(const DialogTemplate& tmpl, WindowRef owner, DLGPROC proc,
                               LPARAM param);
  INT_PTR RunModal(WindowRef dialog);

  INT_PTR Send(WindowRef dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void SendCommand(WindowRef dialog, int id, WindowRef from);
  // Runs events until `done` holds; false when the session ended first.
  bool RunUntil(const std::function<bool()>& done);
  void Dispatch(const DriverEvent& event);
  bool AcceptsInput(const Dialog& dialog) const;
  void OnClicked(WindowRef dialog, WindowRef control);
  void OnKey(WindowRef dialog, Key key);
  void OnCloseRequested(WindowRef dialog);
  // The next WS_TABSTOP control (visible, enabled) after `from` in template
  // order, wrapping around; `from` kNoWindow starts before the first (or
  // after the last, backwards). kNoWindow when there is none.
  WindowRef NextTabStop(const Dialog& dialog, WindowRef from, bool forward) const;
  WindowRef InitialFocus(const Dialog& dialog) const;
  void GiveFocus(Dialog& dialog, WindowRef control);
  void MoveFocus(Dialog& dialog, WindowRef control);  // the dialog's own move
  void SetCheckState(Control& control, UINT state);
  // Disables the owner if it is enabled; returns whether it did.
  bool DisableOwner(WindowRef owner);
  void ReenableOwner(WindowRef owner, bool disabledByUs);

  std::unique_ptr<Driver> driver_;
  bool driverTried_ = false;
  bool sessionEnded_ = false;
  int* argc_ = nullptr;
  char** argv_ = nullptr;
  WindowRef nextRef_ = 0x1000;
  std::map<WindowRef, Dialog> dialogs_;
  std::map<WindowRef, Control> controls_;
  std::map<WindowRef, Popup> popups_;
  std::vector<WindowRef> shownDialogs_;  // open and shown, oldest first
  DWORD commonDialogError_ = 0;
};

}  // namespace vesk::platform

#endif  // VESK_PLATFORM_DIALOG_MANAGER_H_
