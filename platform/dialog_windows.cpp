// The window and control functions of windows.h: control ids and parents,
// check states and radio groups, text, enabled and visible states, focus.
// Each changes the manager's record first and then tells the driver.

#include "platform/dialog_manager.h"

#include "platform/dialog_manager_internal.h"

namespace vesk::platform {

using internal::ToHwnd;
using internal::ToRef;

// The controls are searched in their stored order, so when two share an id the first one wins. A
// control's own handle finds no dialog here and gives nullptr.
HWND DialogManager::DialogItem(HWND hwnd, int id) const {
  const Dialog* dialog = FindDialog(ToRef(hwnd));
  if (!dialog) return nullptr;
  for (WindowRef ref : dialog->controls) {
    if (FindControl(ref)->id == id) return ToHwnd(ref);
  }
  return nullptr;
}

// 0 is also the answer for a dialog handle or an unknown one, so a control whose id really is 0
// cannot be told apart from them.
int DialogManager::ControlId(HWND hwnd) const {
  const Control* control = FindControl(ToRef(hwnd));
  return control ? control->id : 0;
}

HWND DialogManager::ParentOf(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  if (const Control* control = FindControl(ref)) return ToHwnd(control->dialog);
  if (const Dialog* dialog = FindDialog(ref)) return ToHwnd(dialog->owner);
  return nullptr;
}

bool DialogManager::Exists(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  return FindDialog(ref) || FindControl(ref);
}

UINT DialogManager::ButtonState(HWND hwnd, int id) const {
  const Dialog* dialog = FindDialog(ToRef(hwnd));
  if (!dialog) return BST_UNCHECKED;
  for (WindowRef ref : dialog->controls) {
    const Control* c = FindControl(ref);
    if (c->id == id) {
      // A control of another kind gives the same value as a missing id or dialog, so BST_UNCHECKED
      // does not prove that the button exists.
      return (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton)
                 ? c->check
                 : BST_UNCHECKED;
    }
  }
  return BST_UNCHECKED;
}

BOOL DialogManager::SetButtonState(HWND hwnd, int id, UINT state) {
  Dialog* dialog = FindDialog(ToRef(hwnd));
  // UINT is unsigned, so this one bound limits the state to 0, 1 or 2 (unchecked, checked,
  // indeterminate).
  if (!dialog || state > BST_INDETERMINATE) return FALSE;
  Control* c = ControlById(*dialog, id);
  if (!c || (c->kind != ControlKind::CheckBox && c->kind != ControlKind::RadioButton)) return FALSE;
  SetCheckState(*c, state);
  return TRUE;
}

BOOL DialogManager::CheckRadio(HWND hwnd, int first, int last, int check) {
  Dialog* dialog = FindDialog(ToRef(hwnd));
  if (!dialog) return FALSE;
  for (WindowRef ref : dialog->controls) {
    Control* c = FindControl(ref);
    // Both ends of the range count. With first 10, last 12 and check 11, buttons 10 and 12 are
    // cleared and 11 is checked. A check outside the range clears every radio button in it, and
    // other kinds of control inside the range are left alone.
    if (c->id >= first && c->id <= last && c->kind == ControlKind::RadioButton) {
      SetCheckState(*c, c->id == check ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  return TRUE;
}

BOOL DialogManager::SetText(HWND hwnd, const char* text) {
  const WindowRef ref = ToRef(hwnd);
  // A null pointer counts as empty text. The copy is made before the record changes, so text may
  // even point into the caption or control text being replaced.
  const std::string value = text ? text : "";
  if (Dialog* dialog = FindDialog(ref)) {
    dialog->caption = value;
  } else if (Control* control = FindControl(ref)) {
    control->text = value;
  } else {
    return FALSE;
  }
  // Without a driver the record alone changes, and Text still returns the new value.
  if (driver_) driver_->SetText(ref, value);
  return TRUE;
}

// An empty string means a window without text, while std::nullopt means that the handle names
// neither a dialog nor a control.
std::optional<std::string> DialogManager::Text(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  if (const Dialog* dialog = FindDialog(ref)) return dialog->caption;
  if (const Control* control = FindControl(ref)) return control->text;
  return std::nullopt;
}

// The result is the earlier state, not success: TRUE if the window was disabled before the call.
// FALSE therefore covers both a window that was already enabled and an unknown handle.
BOOL DialogManager::Enable(HWND hwnd, bool enable) {
  const WindowRef ref = ToRef(hwnd);
  bool* state = nullptr;
  if (Dialog* dialog = FindDialog(ref)) {
    state = &dialog->enabled;
  } else if (Control* control = FindControl(ref)) {
    state = &control->enabled;
  } else {
    return FALSE;
  }
  // This must be read before the assignment below, which overwrites the old state through the same
  // pointer.
  const bool wasDisabled = !*state;
  // The driver hears only of real changes, so enabling an enabled window costs no driver call.
  if (*state != enable) {
    *state = enable;
    if (driver_) driver_->SetEnabled(ref, enable);
  }
  return wasDisabled ? TRUE : FALSE;
}

bool DialogManager::IsEnabled(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  if (const Dialog* dialog = FindDialog(ref)) return dialog->enabled;
  if (const Control* control = FindControl(ref)) return control->enabled;
  return false;
}

bool DialogManager::IsVisible(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  if (const Dialog* dialog = FindDialog(ref)) return dialog->shown && !dialog->ended;
  if (const Control* control = FindControl(ref)) {
    const Dialog* dialog = FindDialog(control->dialog);
    // A control's own flag is not enough: it counts as visible only while its dialog is shown and
    // has not ended.
    return control->visible && dialog && dialog->shown && !dialog->ended;
  }
  return false;
}

HWND DialogManager::Focus(HWND hwnd) {
  Control* control = FindControl(ToRef(hwnd));
  if (!control) return nullptr;
  Dialog* dialog = FindDialog(control->dialog);
  // GiveFocus is about to change the dialog's focus, so the old one is saved first. It is the
  // earlier focus within this same dialog, whichever dialog is in front.
  const WindowRef previous = dialog->focus;
  GiveFocus(*dialog, control->ref);
  return ToHwnd(previous);
}

HWND DialogManager::FocusedControl() const {
  if (shownDialogs_.empty()) return nullptr;
  // Only the last entry of shownDialogs_ is asked, so focus remembered by the dialogs before it
  // does not show here.
  const Dialog* dialog = FindDialog(shownDialogs_.back());
  return dialog ? ToHwnd(dialog->focus) : nullptr;
}

// A radio button is a tab stop exactly while it is checked, as BM_SETCHECK
// makes it under Windows: Tab then stops at the chosen button of each group.
void DialogManager::SetCheckState(Control& control, UINT state) {
  control.check = state;
  if (control.buttonType == BS_RADIOBUTTON || control.buttonType == BS_AUTORADIOBUTTON) {
    control.style = state == BST_CHECKED ? control.style | WS_TABSTOP : control.style & ~WS_TABSTOP;
  }
  // The driver takes a bool, so BST_INDETERMINATE reaches it as unchecked, while the record keeps
  // the value 2 for ButtonState to return.
  if (driver_) driver_->SetCheck(control.ref, state == BST_CHECKED);
}

}  // namespace vesk::platform
