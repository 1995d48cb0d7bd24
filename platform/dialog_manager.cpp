// The dialog manager: the process's one manager, its driver, and finding
// its windows and sending them messages. The rest of its work is in files of
// their own, one concern each (listed in dialog_manager.h).

#include "platform/dialog_manager.h"

#include <cassert>
#include <cstdint>
#include <utility>

#include "platform/dialog_manager_internal.h"

namespace vesk::platform {

using internal::ToHwnd;
using internal::ToRef;

HINSTANCE ModuleHandle() {
  // Any fixed non-null value serves: only the dialog manager interprets it.
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

// The manager is constructed on the first call and is the only instance, since the constructor is
// private and copying is deleted.
DialogManager& DialogManager::Get() {
  static DialogManager manager;
  return manager;
}

// Keeps pointers, not copies, so both arguments must stay alive until EnsureDriver has used them.
void DialogManager::SetProcessArguments(int& argc, char** argv) {
  argc_ = &argc;
  argv_ = argv;
}

bool DialogManager::EnsureDriver() {
  if (!driver_ && !driverTried_) {
    // Set before the attempt, so a CreateDriver that returns null is not tried again by later
    // calls.
    driverTried_ = true;
    // These are static because argc_ and argv_ go on pointing at them after this function returns.
    static int defaultArgc = 1;
    static char defaultName[] = "vesk";
    static char* defaultArgv[] = {defaultName, nullptr};
    if (argc_ == nullptr) SetProcessArguments(defaultArgc, defaultArgv);
    driver_ = CreateDriver(*argc_, argv_);
  }
  return driver_ != nullptr;
}

void DialogManager::InstallDriver(std::unique_ptr<Driver> driver) {
  assert(dialogs_.empty() && popups_.empty());
  driver_ = std::move(driver);
  // Marks the attempt as made, so that installing a null driver leaves the manager without one
  // instead of letting EnsureDriver create it.
  driverTried_ = true;
  sessionEnded_ = false;
  commonDialogError_ = 0;
}

void DialogManager::ShutDown() {
  driver_.reset();
  // Keeps EnsureDriver from creating a new driver, while sessionEnded_ makes any RunUntil still
  // waiting return false.
  driverTried_ = true;
  sessionEnded_ = true;
}

// ---- Lookup ---------------------------------------------------------------

DialogManager::Dialog* DialogManager::FindDialog(WindowRef ref) {
  // Map nodes do not move when others are added, so the returned pointer stays valid until this
  // dialog's own entry is erased.
  auto it = dialogs_.find(ref);
  return it == dialogs_.end() ? nullptr : &it->second;
}
const DialogManager::Dialog* DialogManager::FindDialog(WindowRef ref) const {
  auto it = dialogs_.find(ref);
  return it == dialogs_.end() ? nullptr : &it->second;
}
DialogManager::Control* DialogManager::FindControl(WindowRef ref) {
  auto it = controls_.find(ref);
  return it == controls_.end() ? nullptr : &it->second;
}
const DialogManager::Control* DialogManager::FindControl(WindowRef ref) const {
  auto it = controls_.find(ref);
  return it == controls_.end() ? nullptr : &it->second;
}

WindowRef DialogManager::DialogOf(HWND window) const {
  const WindowRef ref = ToRef(window);
  if (FindDialog(ref)) return ref;
  if (const Control* c = FindControl(ref)) return c->dialog;
  return kNoWindow;
}

DialogManager::Control* DialogManager::ControlById(Dialog& dialog, int id) {
  // When several controls share an id, the first in template order is returned.
  for (WindowRef ref : dialog.controls) {
    Control* c = FindControl(ref);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

INT_PTR DialogManager::Send(WindowRef ref, UINT message, WPARAM wParam, LPARAM lParam) {
  const Dialog* dialog = FindDialog(ref);
  // A dialog that is gone or has no procedure answers FALSE, the same as a message left unhandled.
  if (!dialog || !dialog->proc) return FALSE;
  return dialog->proc(ToHwnd(ref), message, wParam, lParam);
}

void DialogManager::SendCommand(WindowRef dialog, int id, WindowRef from) {
  // MAKEWPARAM keeps only the low 16 bits of the id, so -1 arrives as 0xFFFF. The command is sent
  // even when no control has the id, as with Escape in a dialog without a cancel button.
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
       static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(ToHwnd(from))));
}

}  // namespace vesk::platform
