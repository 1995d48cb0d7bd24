// Building a dialog from its template: the DialogSpec and the control
// records, dialog units converted to pixels with the measured font, the
// dialog created hidden, then WM_INITDIALOG and the initial focus. Running
// it is dialog_loop.cpp's.

#include "platform/dialog_manager.h"

#include <cstdint>
#include <utility>

#include "platform/dialog_manager_internal.h"

namespace vesk::platform {
namespace {

// The predefined window class of a template item.
enum class ItemClass { Button, Edit, Static, Other };

// A nonzero atom decides alone; the class name is compared only when the atom is 0. Any other atom
// or name gives Other, which CreateDialogWindow turns into a Static control.
ItemClass ClassOf(const DialogItemTemplate& item) {
  switch (item.classAtom) {
    case 0x0080: return ItemClass::Button;
    case 0x0081: return ItemClass::Edit;
    case 0x0082: return ItemClass::Static;
    case 0: break;
    default: return ItemClass::Other;
  }
  if (internal::EqualsIgnoringAsciiCase(item.className, "button")) return ItemClass::Button;
  if (internal::EqualsIgnoringAsciiCase(item.className, "edit")) return ItemClass::Edit;
  if (internal::EqualsIgnoringAsciiCase(item.className, "static")) return ItemClass::Static;
  return ItemClass::Other;
}

// Expects a style already masked with BS_TYPEMASK. Automatic and manual variants share a kind
// because the kind only tells how the control looks; OnClicked goes by buttonType to decide
// whether a click changes the check state. Unlisted types fall back to a push button.
ControlKind ButtonKind(UINT type) {
  switch (type) {
    case BS_DEFPUSHBUTTON: return ControlKind::DefPushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return ControlKind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
    case BS_GROUPBOX: return ControlKind::GroupBox;
    default: return ControlKind::PushButton;
  }
}

}  // namespace

// Integer division truncates toward zero, so the half must carry the product's sign to round away
// from zero. With base 6 and divisor 4, 7 gives (42 + 2) / 4 = 11 and -7 gives (-42 - 2) / 4 =
// -11. The product is widened first so that it cannot overflow int. The divisor must be positive.
int DialogUnitsToPixels(int value, int base, int divisor) {
  const long long product = static_cast<long long>(value) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

// All records are in dialogs_ and controls_ before the driver or the procedure hears of the
// dialog, so a handle used during WM_INITDIALOG is already found. The returned dialog may already
// be marked ended, which RunModal checks before showing it.
WindowRef DialogManager::CreateDialogWindow(const DialogTemplate& tmpl, WindowRef owner,
                                            DLGPROC proc, LPARAM param) {
  DialogSpec params;
  params.ref = NewRef();
  params.owner = owner;
  params.caption = tmpl.title;
  if (tmpl.style & DS_SETFONT) {
    params.font.typeface = tmpl.typeface;
    params.font.pointSize = tmpl.pointSize;
    // A template weight of 0 means none was given and becomes 400, the normal weight.
    params.font.weight = tmpl.weight == 0 ? 400 : tmpl.weight;
    params.font.italic = tmpl.italic;
    params.font.charset = tmpl.charset;
  }
  DialogBaseUnits units = driver_->MeasureDialogFont(params.font);
  // Without a usable measurement, 8 by 16 pixels keeps the geometry from collapsing to zero. Both
  // axes then double: 10 units become 10 * 8 / 4 = 20 pixels across and 10 * 16 / 8 = 20 down.
  if (units.baseWidth <= 0 || units.baseHeight <= 0) units = {8, 16};
  auto px = [&](int v) { return DialogUnitsToPixels(v, units.baseWidth, 4); };
  auto py = [&](int v) { return DialogUnitsToPixels(v, units.baseHeight, 8); };
  params.client = {px(tmpl.x), py(tmpl.y), px(tmpl.cx), py(tmpl.cy)};
  params.centered = (tmpl.style & DS_CENTER) != 0;
  // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a plain border
  // alone must not give a title bar.
  params.titleBar = (tmpl.style & WS_CAPTION) == WS_CAPTION;
  params.closeBox = params.titleBar && (tmpl.style & WS_SYSMENU) != 0;
  params.modalFrame = (tmpl.style & DS_MODALFRAME) != 0;
  params.style = tmpl.style;
  params.exStyle = tmpl.exStyle;

  Dialog dialog;
  dialog.ref = params.ref;
  dialog.owner = owner;
  dialog.proc = proc;
  dialog.caption = tmpl.title;

  // The dialog's default button is the first BS_DEFPUSHBUTTON of the
  // template; only that one is drawn as the default, the others as plain
  // push buttons.
  bool haveDefault = false;
  for (const DialogItemTemplate& item : tmpl.items) {
    Control control;
    control.ref = NewRef();
    control.dialog = dialog.ref;
    control.id = item.id;
    control.style = item.style;
    control.text = item.text;
    control.enabled = (item.style & WS_DISABLED) == 0;
    control.visible = (item.style & WS_VISIBLE) != 0;
    switch (ClassOf(item)) {
      case ItemClass::Button:
        // Set for buttons only, as these low style bits mean something else in other classes.
        // Elsewhere it stays 0, which equals BS_PUSHBUTTON, so code that tests buttonType for push
        // buttons has to check the kind as well.
        control.buttonType = item.style & BS_TYPEMASK;
        control.kind = ButtonKind(control.buttonType);
        if (control.buttonType == BS_DEFPUSHBUTTON) {
          if (haveDefault) {
            // Only the kind is demoted. buttonType stays BS_DEFPUSHBUTTON, so OnKey still presses
            // this button on Enter when it has the focus.
            control.kind = ControlKind::PushButton;
          } else {
            haveDefault = true;
            // Without any BS_DEFPUSHBUTTON, defaultId keeps its initial IDOK.
            dialog.defaultId = item.id;
          }
        }
        break;
      case ItemClass::Edit: control.kind = ControlKind::Edit; break;
      default: control.kind = ControlKind::Static; break;
    }

    ControlSpec cs;
    cs.ref = control.ref;
    cs.id = control.id;
    cs.kind = control.kind;
    cs.text = control.text;
    cs.rect = {px(item.x), py(item.y), px(item.cx), py(item.cy)};
    cs.visible = control.visible;
    cs.enabled = control.enabled;
    cs.tabStop = (item.style & WS_TABSTOP) != 0;
    cs.clientEdge = (item.exStyle & WS_EX_CLIENTEDGE) != 0;
    cs.border = (item.style & WS_BORDER) != 0;
    cs.vScroll = (item.style & WS_VSCROLL) != 0;
    cs.hScroll = (item.style & WS_HSCROLL) != 0;
    // The bit is read by kind because class styles overlap: BS_PUSHLIKE and ES_WANTRETURN have the
    // same value.
    if (control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton) {
      cs.pushLike = (item.style & BS_PUSHLIKE) != 0;
    }
    if (control.kind == ControlKind::Edit) {
      cs.multiLine = (item.style & ES_MULTILINE) != 0;
      cs.readOnly = (item.style & ES_READONLY) != 0;
      cs.autoHScroll = (item.style & ES_AUTOHSCROLL) != 0;
      cs.wantReturn = (item.style & ES_WANTRETURN) != 0;
    }
    cs.style = item.style;
    cs.exStyle = item.exStyle;
    params.controls.push_back(std::move(cs));

    dialog.controls.push_back(control.ref);
    // The control is moved from here, so the spec has to take its copy of the text earlier.
    controls_.emplace(control.ref, std::move(control));
  }

  const WindowRef ref = dialog.ref;
  dialogs_.emplace(ref, std::move(dialog));
  driver_->CreateDialog(params);

  // WM_INITDIALOG carries the control that gets the focus when the
  // procedure returns TRUE: the first tab stop, or else the first control.
  const WindowRef firstTab = InitialFocus(*FindDialog(ref));
  // The focus candidate is chosen before the procedure runs, which may move the focus, disable
  // controls or end the dialog. Ending only marks the record, and RunModal erases it later, so the
  // dialog can still be looked up below.
  const INT_PTR setFocus =
      Send(ref, WM_INITDIALOG, reinterpret_cast<WPARAM>(internal::ToHwnd(firstTab)), param);
  // A FALSE return leaves the focus as the procedure set it. The candidate is kNoWindow when no
  // control is both visible and enabled.
  if (setFocus && firstTab != kNoWindow && FindControl(firstTab)) {
    MoveFocus(*FindDialog(ref), firstTab);
  }
  return ref;
}

}  // namespace vesk::platform
