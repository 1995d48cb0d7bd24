// The dialog manager: dialog behaviour over an abstract Driver.

#include "platform/dialog_manager.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vesk::platform {
namespace {

HWND ToHwnd(WindowRef ref) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(ref));
}

WindowRef ToRef(HWND hwnd) {
  const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
  return value > UINT32_MAX ? kNoWindow : static_cast<WindowRef>(value);
}

bool IsPushButtonType(UINT type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The predefined window class of a template item.
enum class ItemClass { Button, Edit, Static, Other };

ItemClass ClassOf(const DialogItemTemplate& item) {
  switch (item.classAtom) {
    case 0x0080: return ItemClass::Button;
    case 0x0081: return ItemClass::Edit;
    case 0x0082: return ItemClass::Static;
    case 0: break;
    default: return ItemClass::Other;
  }
  if (EqualsIgnoringAsciiCase(item.className, "button")) return ItemClass::Button;
  if (EqualsIgnoringAsciiCase(item.className, "edit")) return ItemClass::Edit;
  if (EqualsIgnoringAsciiCase(item.className, "static")) return ItemClass::Static;
  return ItemClass::Other;
}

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

MessageBoxButton Button(int result) {
  switch (result) {
    case IDOK: return {IDOK, "OK"};
    case IDCANCEL: return {IDCANCEL, "キャンセル"};
    case IDABORT: return {IDABORT, "中止"};
    case IDRETRY: return {IDRETRY, "再試行"};
    case IDIGNORE: return {IDIGNORE, "無視"};
    case IDYES: return {IDYES, "はい"};
    default: return {IDNO, "いいえ"};
  }
}

}  // namespace

int DialogUnitsToPixels(int value, int base, int divisor) {
  const long long product = static_cast<long long>(value) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

HINSTANCE ModuleHandle() {
  // Any fixed non-null value serves: only the dialog manager interprets it.
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}

DialogManager& DialogManager::Get() {
  static DialogManager manager;
  return manager;
}

void DialogManager::SetProcessArguments(int& argc, char** argv) {
  argc_ = &argc;
  argv_ = argv;
}

bool DialogManager::EnsureDriver() {
  if (!driver_ && !driverTried_) {
    driverTried_ = true;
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
  driverTried_ = true;
  sessionEnded_ = false;
  commonDialogError_ = 0;
}

void DialogManager::ShutDown() {
  driver_.reset();
  driverTried_ = true;
  sessionEnded_ = true;
}

// ---- Lookup ---------------------------------------------------------------

DialogManager::Dialog* DialogManager::FindDialog(WindowRef ref) {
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
  for (WindowRef ref : dialog.controls) {
    Control* c = FindControl(ref);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

// ---- Dialogs --------------------------------------------------------------

INT_PTR DialogManager::RunDialog(const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                 LPARAM param) {
  if (!EnsureDriver() || sessionEnded_) return -1;

  const WindowRef ownerRef = DialogOf(owner);

  DialogSpec params;
  params.ref = NewRef();
  params.owner = ownerRef;
  params.caption = tmpl.title;
  if (tmpl.style & DS_SETFONT) {
    params.font.typeface = tmpl.typeface;
    params.font.pointSize = tmpl.pointSize;
    params.font.weight = tmpl.weight == 0 ? 400 : tmpl.weight;
    params.font.italic = tmpl.italic;
    params.font.charset = tmpl.charset;
  }
  DialogBaseUnits units = driver_->MeasureDialogFont(params.font);
  if (units.baseWidth <= 0 || units.baseHeight <= 0) units = {8, 16};
  auto px = [&](int v) { return DialogUnitsToPixels(v, units.baseWidth, 4); };
  auto py = [&](int v) { return DialogUnitsToPixels(v, units.baseHeight, 8); };
  params.client = {px(tmpl.x), py(tmpl.y), px(tmpl.cx), py(tmpl.cy)};
  params.centered = (tmpl.style & DS_CENTER) != 0;
  params.titleBar = (tmpl.style & WS_CAPTION) == WS_CAPTION;
  params.closeBox = params.titleBar && (tmpl.style & WS_SYSMENU) != 0;
  params.modalFrame = (tmpl.style & DS_MODALFRAME) != 0;
  params.style = tmpl.style;
  params.exStyle = tmpl.exStyle;

  Dialog dialog;
  dialog.ref = params.ref;
  dialog.owner = ownerRef;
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
        control.buttonType = item.style & BS_TYPEMASK;
        control.kind = ButtonKind(control.buttonType);
        if (control.buttonType == BS_DEFPUSHBUTTON) {
          if (haveDefault) {
            control.kind = ControlKind::PushButton;
          } else {
            haveDefault = true;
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
    controls_.emplace(control.ref, std::move(control));
  }

  const WindowRef ref = dialog.ref;
  dialogs_.emplace(ref, std::move(dialog));
  driver_->CreateDialog(params);

  // WM_INITDIALOG carries the control that gets the focus when the
  // procedure returns TRUE: the first tab stop.
  const WindowRef firstTab = NextTabStop(*FindDialog(ref), kNoWindow, true);
  const INT_PTR setFocus =
      Send(ref, WM_INITDIALOG, reinterpret_cast<WPARAM>(ToHwnd(firstTab)), param);
  if (setFocus && firstTab != kNoWindow && FindControl(firstTab)) {
    GiveFocus(*FindDialog(ref), firstTab);
  }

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

INT_PTR DialogManager::Send(WindowRef ref, UINT message, WPARAM wParam, LPARAM lParam) {
  const Dialog* dialog = FindDialog(ref);
  if (!dialog || !dialog->proc) return FALSE;
  return dialog->proc(ToHwnd(ref), message, wParam, lParam);
}

void DialogManager::SendCommand(WindowRef dialog, int id, WindowRef from) {
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
       static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(ToHwnd(from))));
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

// ---- Events ---------------------------------------------------------------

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
    case DriverEvent::Type::Clicked:
      OnClicked(event.window, event.control);
      break;
    case DriverEvent::Type::KeyPressed:
      OnKey(event.window, event.key);
      break;
    case DriverEvent::Type::CloseRequested:
      OnCloseRequested(event.window);
      break;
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
    case DriverEvent::Type::Quit:
      sessionEnded_ = true;
      break;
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
      while (last < static_cast<long>(order.size()) && !(FindControl(order[last])->style & WS_GROUP)) {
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
    case BS_AUTO3STATE:
      SetCheckState(*control, (control->check + 1) % 3);
      break;
    case BS_CHECKBOX:
    case BS_3STATE:
    case BS_RADIOBUTTON:
      // Not automatic: the procedure decides. Restate the state in case the
      // backend's widget toggled itself.
      SetCheckState(*control, control->check);
      break;
    default:
      break;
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
      if (next != kNoWindow) GiveFocus(*dialog, next);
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
        if (focused->kind == ControlKind::PushButton || focused->kind == ControlKind::DefPushButton) {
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

void DialogManager::SetCheckState(Control& control, UINT state) {
  control.check = state;
  if (driver_) driver_->SetCheck(control.ref, state == BST_CHECKED);
}

// ---- Windows and controls -------------------------------------------------

HWND DialogManager::DialogItem(HWND hwnd, int id) const {
  const Dialog* dialog = FindDialog(ToRef(hwnd));
  if (!dialog) return nullptr;
  for (WindowRef ref : dialog->controls) {
    if (FindControl(ref)->id == id) return ToHwnd(ref);
  }
  return nullptr;
}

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
      return (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton) ? c->check
                                                                                    : BST_UNCHECKED;
    }
  }
  return BST_UNCHECKED;
}

BOOL DialogManager::SetButtonState(HWND hwnd, int id, UINT state) {
  Dialog* dialog = FindDialog(ToRef(hwnd));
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
    if (c->id >= first && c->id <= last && c->kind == ControlKind::RadioButton) {
      SetCheckState(*c, c->id == check ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  return TRUE;
}

BOOL DialogManager::SetText(HWND hwnd, const char* text) {
  const WindowRef ref = ToRef(hwnd);
  const std::string value = text ? text : "";
  if (Dialog* dialog = FindDialog(ref)) {
    dialog->caption = value;
  } else if (Control* control = FindControl(ref)) {
    control->text = value;
  } else {
    return FALSE;
  }
  if (driver_) driver_->SetText(ref, value);
  return TRUE;
}

std::optional<std::string> DialogManager::Text(HWND hwnd) const {
  const WindowRef ref = ToRef(hwnd);
  if (const Dialog* dialog = FindDialog(ref)) return dialog->caption;
  if (const Control* control = FindControl(ref)) return control->text;
  return std::nullopt;
}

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
  const bool wasDisabled = !*state;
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
    return control->visible && dialog && dialog->shown && !dialog->ended;
  }
  return false;
}

HWND DialogManager::Focus(HWND hwnd) {
  Control* control = FindControl(ToRef(hwnd));
  if (!control) return nullptr;
  Dialog* dialog = FindDialog(control->dialog);
  const WindowRef previous = dialog->focus;
  GiveFocus(*dialog, control->ref);
  return ToHwnd(previous);
}

HWND DialogManager::FocusedControl() const {
  if (shownDialogs_.empty()) return nullptr;
  const Dialog* dialog = FindDialog(shownDialogs_.back());
  return dialog ? ToHwnd(dialog->focus) : nullptr;
}

// ---- Message boxes --------------------------------------------------------

int DialogManager::ShowMessage(HWND owner, const char* text, const char* caption, UINT type) {
  if (!EnsureDriver() || sessionEnded_) return 0;

  MessageBoxSpec params;
  params.ref = NewRef();
  params.owner = DialogOf(owner);
  params.caption = caption ? caption : "エラー";
  params.text = text ? text : "";
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: params.icon = MessageBoxIcon::Error; break;
    case MB_ICONQUESTION: params.icon = MessageBoxIcon::Question; break;
    case MB_ICONEXCLAMATION: params.icon = MessageBoxIcon::Warning; break;
    case MB_ICONASTERISK: params.icon = MessageBoxIcon::Information; break;
    default: params.icon = MessageBoxIcon::None; break;
  }
  std::vector<int> results;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: results = {IDOK, IDCANCEL}; params.escapeResult = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: results = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: results = {IDYES, IDNO, IDCANCEL}; params.escapeResult = IDCANCEL; break;
    case MB_YESNO: results = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: results = {IDRETRY, IDCANCEL}; params.escapeResult = IDCANCEL; break;
    default: results = {IDOK}; params.escapeResult = IDOK; break;  // MB_OK and unknown types
  }
  for (int r : results) params.buttons.push_back(Button(r));
  const int defaultButton = static_cast<int>((type & MB_DEFMASK) >> 8);
  params.defaultButton = defaultButton < static_cast<int>(params.buttons.size()) ? defaultButton : 0;

  const WindowRef ref = params.ref;
  popups_.emplace(ref, Popup{});
  const bool ownerDisabled = DisableOwner(params.owner);
  driver_->ShowMessageBox(params);
  const bool answered = RunUntil([this, ref] { return popups_.at(ref).done; });
  int result = answered ? popups_.at(ref).result : 0;
  if (answered && std::find(results.begin(), results.end(), result) == results.end()) {
    result = params.escapeResult.value_or(results.front());
  }
  ReenableOwner(params.owner, ownerDisabled);
  if (driver_) driver_->DestroyWindow(ref);
  popups_.erase(ref);
  return result;
}

// ---- The open-file dialog -------------------------------------------------

BOOL DialogManager::OpenFile(OPENFILENAMEA* ofn) {
  commonDialogError_ = 0;
  if (ofn == nullptr) {
    commonDialogError_ = CDERR_INITIALIZATION;
    return FALSE;
  }
  // The full structure, or the older one without the last three members.
  if (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
      ofn->lStructSize != offsetof(OPENFILENAMEA, pvReserved)) {
    commonDialogError_ = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    commonDialogError_ = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (!EnsureDriver() || sessionEnded_) {
    commonDialogError_ = CDERR_DIALOGFAILURE;
    return FALSE;
  }

  OpenFileSpec params;
  params.ref = NewRef();
  params.owner = DialogOf(ofn->hwndOwner);
  if (ofn->lpstrTitle) params.title = ofn->lpstrTitle;
  if (const char* p = ofn->lpstrFilter) {
    // Pairs of strings, each NUL-terminated, ended by an empty string.
    while (*p) {
      FileFilter filter;
      filter.description = p;
      p += filter.description.size() + 1;
      if (!*p) break;
      filter.patterns = p;
      p += filter.patterns.size() + 1;
      params.filters.push_back(std::move(filter));
    }
  }
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= params.filters.size()) {
    params.initialFilter = static_cast<int>(ofn->nFilterIndex - 1);
  }
  if (ofn->lpstrInitialDir) params.initialDirectory = ofn->lpstrInitialDir;
  params.initialFileName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (ofn->lpstrDefExt) params.defaultExtension = ofn->lpstrDefExt;
  params.fileMustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
  params.pathMustExist = (ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
  params.hideReadOnly = (ofn->Flags & OFN_HIDEREADONLY) != 0;

  const WindowRef ref = params.ref;
  popups_.emplace(ref, Popup{});
  const bool ownerDisabled = DisableOwner(params.owner);
  driver_->ShowOpenFileDialog(params);
  const bool ended = RunUntil([this, ref] { return popups_.at(ref).done; });
  const Popup popup = popups_.at(ref);
  ReenableOwner(params.owner, ownerDisabled);
  if (driver_) driver_->DestroyWindow(ref);
  popups_.erase(ref);

  if (!ended) {
    commonDialogError_ = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  if (!popup.path || popup.path->empty()) return FALSE;  // cancelled

  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path chosen = fs::absolute(fs::path(*popup.path), error);
  if (error) {
    commonDialogError_ = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  const std::string path = chosen.string();
  if (params.fileMustExist) {
    const auto status = fs::status(chosen, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) {
      commonDialogError_ = FNERR_INVALIDFILENAME;
      return FALSE;
    }
  } else if (params.pathMustExist && !fs::is_directory(chosen.parent_path(), error)) {
    commonDialogError_ = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    commonDialogError_ = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }

  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const std::size_t nameAt = path.rfind('/') + 1;  // absolute: there is a '/'
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > nameAt;
  ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameAt, 0xffff));
  ofn->nFileExtension =
      static_cast<WORD>(std::min<std::size_t>(hasExtension ? dot + 1 : path.size(), 0xffff));
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string name = path.substr(nameAt);
    const std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  if (!params.filters.empty()) {
    ofn->nFilterIndex = static_cast<DWORD>(
        std::clamp(popup.filterIndex, 0, static_cast<int>(params.filters.size()) - 1) + 1);
  }
  ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (ofn->lpstrDefExt) {
    const std::string extension = hasExtension ? path.substr(dot + 1) : std::string();
    if (!EqualsIgnoringAsciiCase(extension, ofn->lpstrDefExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) fs::current_path(chosen.parent_path(), error);
  return TRUE;
}

}  // namespace vesk::platform
