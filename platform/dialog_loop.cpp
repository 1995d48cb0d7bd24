// Running a dialog: the modal loop (RunUntil) that the dialogs, message
// boxes and the open-file dialog share, owner disabling, and what the
// driver's events do to a dialog: clicks and the auto buttons, the dialog
// keys, close requests, the tab order and the focus.

#include "platform/dialog_manager.h"

#include <algorithm>
#include <functional>

#include "platform/dialog_manager_internal.h"

namespace vesk::platform {
namespace {

bool IsPushButtonType(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

}  // namespace

using internal::ToHwnd;
using internal::ToRef;

INT_PTR DialogManager::RunDialog(const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                 LPARAM param) {
  if (!EnsureDriver() || sessionEnded_) return -1;
  return RunModal(CreateDialogWindow(tmpl, DialogOf(owner), proc, param));
}

INT_PTR DialogManager::RunModal(WindowRef ref) {
  const WindowRef ownerRef = FindDialog(ref)->owner;
  const bool ownerDisabled = DisableOwner(ownerRef);
  if (!FindDialog(ref)->ended) {
    driver_->ShowDialog(ref);
    FindDialog(ref)->shown = true;
    shownDialogs_.push_back(ref);
  }

  const bool ended = RunUntil([this, ref] { return FindDialog(ref)->ended; });
  const INT_PTR result = ended ? FindDialog(ref)->result : -1;

  ReenableOwner(ownerRef, ownerDisabled);
  Send(ref, WM_DESTROY, 0, 0);
  std::erase(shownDialogs_, ref);
  if (driver_) driver_->DestroyWindow(ref);
  for (WindowRef c : FindDialog(ref)->controls) controls_.erase(c);
  dialogs_.erase(ref);
  return result;
}

BOOL DialogManager::EndDialogWindow(HWND hwnd, INT_PTR result) {
  Dialog* dialog = FindDialog(ToRef(hwnd));
  if (!dialog) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

bool DialogManager::DisableOwner(WindowRef owner) {
  Dialog* dialog = FindDialog(owner);
  if (!dialog || !dialog->enabled) return false;
  dialog->enabled = false;
  if (driver_) driver_->SetEnabled(owner, false);
  return true;
}

void DialogManager::ReenableOwner(WindowRef owner, bool disabledByUs) {
  Dialog* dialog = FindDialog(owner);
  if (!disabledByUs || !dialog) return;
  dialog->enabled = true;
  if (driver_) driver_->SetEnabled(owner, true);
}

bool DialogManager::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (sessionEnded_ || !driver_) return false;
    Dispatch(driver_->WaitEvent());
  }
  return true;
}

bool DialogManager::AcceptsInput(const Dialog& dialog) const {
  return dialog.shown && dialog.enabled && !dialog.ended;
}

void DialogManager::Dispatch(const DriverEvent& event) {
  switch (event.type) {
    case DriverEvent::Type::Clicked: OnClicked(event.window, event.control); break;
    case DriverEvent::Type::KeyPressed: OnKey(event.window, event.key); break;
    case DriverEvent::Type::CloseRequested: OnCloseRequested(event.window); break;
    case DriverEvent::Type::MessageBoxClosed:
    case DriverEvent::Type::OpenFileClosed: {
      auto it = popups_.find(event.window);
      if (it == popups_.end() || it->second.done) break;
      it->second.done = true;
      it->second.result = event.result;
      it->second.path = event.path;
      it->second.filterIndex = event.filterIndex;
      break;
    }
    case DriverEvent::Type::Quit: sessionEnded_ = true; break;
  }
}

void DialogManager::OnClicked(WindowRef dialogRef, WindowRef controlRef) {
  Control* control = FindControl(controlRef);
  if (!control) return;
  if (dialogRef == kNoWindow) dialogRef = control->dialog;
  Dialog* dialog = FindDialog(dialogRef);
  if (!dialog || control->dialog != dialogRef || !AcceptsInput(*dialog)) return;
  if (!control->enabled || !control->visible || control->kind == ControlKind::GroupBox ||
      control->kind == ControlKind::Edit || control->kind == ControlKind::Static) {
    return;
  }

  // A mouse click gives a button the focus before it acts.
  GiveFocus(*dialog, controlRef);

  switch (control->buttonType) {
    case BS_AUTORADIOBUTTON: {
      // Check it and clear every other auto radio button of its group: the
      // run of controls from the nearest WS_GROUP at or before it up to the
      // next WS_GROUP.
      const auto& order = dialog->controls;
      const auto at = std::find(order.begin(), order.end(), controlRef) - order.begin();
      auto first = at;
      while (first > 0 && !(FindControl(order[first])->style & WS_GROUP)) --first;
      auto last = at + 1;
      while (last < static_cast<long>(order.size()) &&
             !(FindControl(order[last])->style & WS_GROUP)) {
        ++last;
      }
      for (auto i = first; i < last; ++i) {
        Control* other = FindControl(order[i]);
        if (other->buttonType == BS_AUTORADIOBUTTON) {
          SetCheckState(*other, other->ref == controlRef ? BST_CHECKED : BST_UNCHECKED);
        }
      }
      break;
    }
    case BS_AUTOCHECKBOX:
      SetCheckState(*control, control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE: SetCheckState(*control, (control->check + 1) % 3); break;
    case BS_CHECKBOX:
    case BS_3STATE:
    case BS_RADIOBUTTON:
      // Not automatic: the procedure decides. Restate the state in case the
      // backend's widget toggled itself.
      SetCheckState(*control, control->check);
      break;
    default: break;
  }
  SendCommand(dialogRef, control->id, controlRef);
}

void DialogManager::OnKey(WindowRef dialogRef, Key key) {
  Dialog* dialog = FindDialog(dialogRef);
  if (!dialog || !AcceptsInput(*dialog)) return;
  switch (key) {
    case Key::Tab:
    case Key::ShiftTab: {
      const WindowRef next = NextTabStop(*dialog, dialog->focus, key == Key::Tab);
      if (next != kNoWindow) MoveFocus(*dialog, next);
      break;
    }
    case Key::Escape: {
      const Control* cancel = ControlById(*dialog, IDCANCEL);
      SendCommand(dialogRef, IDCANCEL, cancel ? cancel->ref : kNoWindow);
      break;
    }
    case Key::Enter: {
      // A focused push button is pressed; a focused multi-line edit that
      // wants Return keeps it; otherwise the dialog's default button (the
      // first BS_DEFPUSHBUTTON, or IDOK) is sent unless it is disabled.
      if (const Control* focused = FindControl(dialog->focus)) {
        if (focused->kind == ControlKind::PushButton ||
            focused->kind == ControlKind::DefPushButton) {
          if (IsPushButtonType(focused->buttonType) && focused->enabled && focused->visible) {
            SendCommand(dialogRef, focused->id, focused->ref);
            break;
          }
        }
        if (focused->kind == ControlKind::Edit && (focused->style & ES_MULTILINE) &&
            (focused->style & ES_WANTRETURN)) {
          break;
        }
      }
      const Control* def = ControlById(*dialog, dialog->defaultId);
      if (def && !def->enabled) break;
      SendCommand(dialogRef, dialog->defaultId, def ? def->ref : kNoWindow);
      break;
    }
  }
}

void DialogManager::OnCloseRequested(WindowRef dialogRef) {
  Dialog* dialog = FindDialog(dialogRef);
  if (!dialog || !AcceptsInput(*dialog)) return;
  // The procedure sees WM_CLOSE first; unhandled, it becomes IDCANCEL.
  if (Send(dialogRef, WM_CLOSE, 0, 0)) return;
  dialog = FindDialog(dialogRef);
  if (!dialog || dialog->ended) return;
  const Control* cancel = ControlById(*dialog, IDCANCEL);
  SendCommand(dialogRef, IDCANCEL, cancel ? cancel->ref : kNoWindow);
}

WindowRef DialogManager::NextTabStop(const Dialog& dialog, WindowRef from, bool forward) const {
  const auto& order = dialog.controls;
  const long n = static_cast<long>(order.size());
  if (n == 0) return kNoWindow;
  long start = std::find(order.begin(), order.end(), from) - order.begin();
  if (start == n) start = forward ? -1 : n;  // no current control
  for (long step = 1; step <= n; ++step) {
    long i = forward ? start + step : start - step;
    i = ((i % n) + n) % n;
    const Control* c = FindControl(order[i]);
    if (c && (c->style & WS_TABSTOP) && c->visible && c->enabled) return c->ref;
  }
  return kNoWindow;
}

void DialogManager::GiveFocus(Dialog& dialog, WindowRef control) {
  dialog.focus = control;
  if (driver_) driver_->SetFocus(control);
}

// The first visible, enabled tab stop; without one, the first visible,
// enabled control (so a dialog whose only tab stop is hidden still gives
// its text box the focus).
WindowRef DialogManager::InitialFocus(const Dialog& dialog) const {
  const WindowRef tab = NextTabStop(dialog, kNoWindow, true);
  if (tab != kNoWindow) return tab;
  for (WindowRef ref : dialog.controls) {
    const Control* c = FindControl(ref);
    if (c && c->visible && c->enabled) return c->ref;
  }
  return kNoWindow;
}

// The dialog moving the focus itself selects all the text of an edit.
void DialogManager::MoveFocus(Dialog& dialog, WindowRef control) {
  GiveFocus(dialog, control);
  const Control* c = FindControl(control);
  if (driver_ && c && c->kind == ControlKind::Edit) driver_->SelectAllText(control);
}

}  // namespace vesk::platform
