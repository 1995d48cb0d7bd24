// The headless backend.

#include "platform/headless/headless_driver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace vesk::platform {

// ---- Script actions -------------------------------------------------------

HeadlessDriver::Action HeadlessDriver::Click(int controlId, std::string dialog) {
  Action a;
  a.type = Action::Type::Click;
  a.controlId = controlId;
  a.dialog = std::move(dialog);
  return a;
}

HeadlessDriver::Action HeadlessDriver::Press(Key key, std::string dialog) {
  Action a;
  a.type = Action::Type::Press;
  a.key = key;
  a.dialog = std::move(dialog);
  return a;
}

HeadlessDriver::Action HeadlessDriver::Close(std::string dialog) {
  Action a;
  a.type = Action::Type::Close;
  a.dialog = std::move(dialog);
  return a;
}

// The path is stored as given. WaitEvent makes it absolute and applies the default extension when
// the action is played, so the current directory of that moment counts.
HeadlessDriver::Action HeadlessDriver::ChooseFile(std::string path, int filterIndex) {
  Action a;
  a.type = Action::Type::ChooseFile;
  a.path = std::move(path);
  a.filterIndex = filterIndex;
  return a;
}

// No path is set, and WaitEvent leaves the event's path empty as well, which is how the contract
// reports a cancelled dialog.
HeadlessDriver::Action HeadlessDriver::CancelFile() {
  Action a;
  a.type = Action::Type::CancelFile;
  return a;
}

// The result is not checked here, as the box need not exist yet. WaitEvent compares it with the
// answers of the box that is open when the action is played.
HeadlessDriver::Action HeadlessDriver::Answer(int result) {
  Action a;
  a.type = Action::Type::Answer;
  a.result = result;
  return a;
}

// The callback runs inside WaitEvent, between two events, and produces no event of its own.
HeadlessDriver::Action HeadlessDriver::Inspect(std::function<void()> inspect) {
  Action a;
  a.type = Action::Type::Inspect;
  a.inspect = std::move(inspect);
  return a;
}

HeadlessDriver::HeadlessDriver(std::vector<Action> script) { Append(script); }

// Actions go to the end of the queue and leave those still waiting in place. Once ended_ is set,
// WaitEvent no longer reads the queue, so actions added after that are not played.
void HeadlessDriver::Append(const std::vector<Action>& actions) {
  for (const Action& a : actions) script_.push_back(a);
}

// ---- The mirror -----------------------------------------------------------

HeadlessDriver::Window* HeadlessDriver::Find(WindowRef ref) {
  auto it = windows_.find(ref);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessDriver::Window* HeadlessDriver::Find(WindowRef ref) const {
  auto it = windows_.find(ref);
  return it == windows_.end() ? nullptr : &it->second;
}

// An unknown ref gives an empty string, so the records of unowned windows carry an empty owner
// caption.
std::string HeadlessDriver::CaptionOf(WindowRef ref) const {
  const Window* w = Find(ref);
  return w ? w->text : std::string();
}

// An unknown ref counts as not enabled. In the records of shown windows, false can therefore mean
// a disabled owner or no owner at all.
bool HeadlessDriver::IsEnabled(WindowRef ref) const {
  const Window* w = Find(ref);
  return w && w->enabled;
}

// order_ holds top-level windows in order of creation, so walking it backwards meets the newest
// first. The shown test passes over dialogs that were created but not yet shown, and boxes that
// were answered but not yet destroyed.
const HeadlessDriver::Window* HeadlessDriver::Newest(Window::Kind kind) const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Window* w = Find(*it);
    if (w && w->kind == kind && w->shown) return w;
  }
  return nullptr;
}

const HeadlessDriver::Window* HeadlessDriver::FindDialog(const std::string& caption) const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Window* w = Find(*it);
    // The current text is compared, so after SetText a dialog is found only under its new caption.
    // Hidden dialogs match too, unlike in Newest.
    if (w && w->kind == Window::Kind::Dialog && w->text == caption) return w;
  }
  return nullptr;
}

const HeadlessDriver::Window* HeadlessDriver::TargetDialog(const std::string& caption) const {
  // An empty caption stands for the newest shown dialog. A named one may still be hidden, which is
  // why WaitEvent tests shown again.
  return caption.empty() ? Newest(Window::Kind::Dialog) : FindDialog(caption);
}

const HeadlessDriver::Window* HeadlessDriver::FindControl(const std::string& dialogCaption,
                                                          int id) const {
  const Window* dialog = FindDialog(dialogCaption);
  if (!dialog) return nullptr;
  for (const ControlSpec& c : dialog->dialog.controls) {
    // The id comes from the spec saved at creation, but the result is the live record with its
    // current text, check and enabled state. The first control with the id wins.
    if (c.id == id) return Find(c.ref);
  }
  return nullptr;
}

const HeadlessDriver::Window* HeadlessDriver::FocusedControl(
    const std::string& dialogCaption) const {
  const Window* dialog = FindDialog(dialogCaption);
  if (!dialog) return nullptr;
  // focus_ maps each dialog to the control focused last, whether by SetFocus or by a scripted
  // click. A dialog without an entry gives nullptr.
  auto it = focus_.find(dialog->ref);
  return it == focus_.end() ? nullptr : Find(it->second);
}

// Captions come oldest first, so in a nested run the innermost dialog is the last element.
std::vector<std::string> HeadlessDriver::OpenDialogs() const {
  std::vector<std::string> captions;
  for (WindowRef ref : order_) {
    const Window* w = Find(ref);
    if (w && w->kind == Window::Kind::Dialog && w->shown) captions.push_back(w->text);
  }
  return captions;
}

std::vector<std::string> HeadlessDriver::DisabledDialogs() const {
  std::vector<std::string> captions;
  for (WindowRef ref : order_) {
    const Window* w = Find(ref);
    if (w && w->kind == Window::Kind::Dialog && w->shown && !w->enabled)
      captions.push_back(w->text);
  }
  return captions;
}

// ---- Driver ---------------------------------------------------------------

DialogBaseUnits HeadlessDriver::MeasureDialogFont(const DialogFont&) { return kBaseUnits; }

void HeadlessDriver::CreateDialog(const DialogSpec& params) {
  Window dialog;
  dialog.kind = Window::Kind::Dialog;
  dialog.ref = params.ref;
  dialog.parent = params.owner;
  // The whole spec is kept because FindControl and DestroyWindow later read the list of controls
  // from it.
  dialog.dialog = params;
  dialog.text = params.caption;
  windows_[params.ref] = dialog;
  order_.push_back(params.ref);
  // Controls get an entry in windows_ but none in order_, so the searches that walk order_ see
  // top-level windows only.
  for (const ControlSpec& c : params.controls) {
    Window control;
    control.kind = Window::Kind::Control;
    control.ref = c.ref;
    control.parent = params.ref;
    control.control = c;
    control.text = c.text;
    control.enabled = c.enabled;
    control.visible = c.visible;
    windows_[c.ref] = control;
  }
}

void HeadlessDriver::ShowDialog(WindowRef ref) {
  Window* w = Find(ref);
  if (!w) return;
  w->shown = true;
  // The owner's caption and enabled state are copied at this moment, so the entry still tells
  // whether the owner was disabled when the dialog appeared, even after it is enabled again or
  // destroyed.
  dialogsShown_.push_back({w->text, CaptionOf(w->parent), IsEnabled(w->parent)});
}

void HeadlessDriver::DestroyWindow(WindowRef ref) {
  Window* w = Find(ref);
  if (!w) return;
  if (w->kind == Window::Kind::Dialog) {
    // The list being walked lives in the dialog's own record, so the controls have to go before
    // that record is erased below. The other order would read a destroyed object.
    for (const ControlSpec& c : w->dialog.controls) windows_.erase(c.ref);
    focus_.erase(ref);
  }
  windows_.erase(ref);
  std::erase(order_, ref);
}

void HeadlessDriver::SetText(WindowRef ref, const std::string& text) {
  if (Window* w = Find(ref)) {
    w->text = text;
    // The contract says that setting the text drops the selection, so the mark left by
    // SelectAllText is cleared.
    w->allSelected = false;
  }
}

void HeadlessDriver::SetCheck(WindowRef ref, bool checked) {
  if (Window* w = Find(ref)) w->checked = checked;
}

void HeadlessDriver::SetEnabled(WindowRef ref, bool enabled) {
  if (Window* w = Find(ref)) w->enabled = enabled;
}

void HeadlessDriver::SetVisible(WindowRef ref, bool visible) {
  if (Window* w = Find(ref)) w->visible = visible;
}

void HeadlessDriver::SetFocus(WindowRef ref) {
  // The entry is keyed on the parent dialog, so each dialog remembers its own focus while another
  // one is in use. Refs that are not controls are ignored.
  if (Window* w = Find(ref); w && w->kind == Window::Kind::Control) focus_[w->parent] = ref;
}

void HeadlessDriver::SelectAllText(WindowRef ref) {
  if (Window* w = Find(ref); w && w->kind == Window::Kind::Control) w->allSelected = true;
}

void HeadlessDriver::ShowMessageBox(const MessageBoxSpec& params) {
  Window box;
  box.kind = Window::Kind::MessageBox;
  box.ref = params.ref;
  box.parent = params.owner;
  box.text = params.caption;
  // A message box has no separate show step, so it can be answered from here on.
  box.shown = true;
  windows_[params.ref] = box;
  order_.push_back(params.ref);
  // The entry stays after the box is destroyed. It holds copies of the spec, the owner's state and
  // the list of disabled dialogs as they were when the box opened.
  messageBoxes_.push_back(
      {params, CaptionOf(params.owner), IsEnabled(params.owner), DisabledDialogs()});
}

void HeadlessDriver::ShowOpenFileDialog(const OpenFileSpec& params) {
  Window dialog;
  dialog.kind = Window::Kind::OpenFile;
  dialog.ref = params.ref;
  dialog.parent = params.owner;
  dialog.shown = true;
  windows_[params.ref] = dialog;
  order_.push_back(params.ref);
  openFileDialogs_.push_back(
      {params, CaptionOf(params.owner), IsEnabled(params.owner), DisabledDialogs()});
}

// The first script error ends the session: the message is kept in errors_, and because ended_ is
// set, every later WaitEvent returns Quit without playing the remaining actions.
DriverEvent HeadlessDriver::Fail(std::string message) {
  errors_.push_back(std::move(message));
  ended_ = true;
  return DriverEvent{};  // Quit
}

DriverEvent HeadlessDriver::WaitEvent() {
  while (!ended_) {
    // Running out of actions ends the session like an error does, but it sets scriptExhausted_ and
    // adds nothing to errors_, so the two endings can be told apart.
    if (script_.empty()) {
      scriptExhausted_ = true;
      ended_ = true;
      break;
    }
    // The action leaves the queue before it is played, so an Inspect callback may call Append
    // without disturbing the action in hand.
    Action action = std::move(script_.front());
    script_.pop_front();

    DriverEvent event;
    switch (action.type) {
      case Action::Type::Inspect:
        if (action.inspect) action.inspect();
        // This continues the while loop, so several Inspect actions in a row run within one call,
        // until an action yields an event or the session ends.
        continue;

      case Action::Type::Click:
      case Action::Type::Press:
      case Action::Type::Close: {
        const Window* dialog = TargetDialog(action.dialog);
        if (!dialog || !dialog->shown) {
          return Fail("no open dialog \"" + action.dialog + "\" to act on");
        }
        // A disabled window raises no events under the contract, so acting on one is reported as a
        // script error instead of being passed to the manager.
        if (!dialog->enabled) {
          return Fail("dialog \"" + dialog->text + "\" is disabled");
        }
        event.window = dialog->ref;
        if (action.type == Action::Type::Press) {
          event.type = DriverEvent::Type::KeyPressed;
          event.key = action.key;
        } else if (action.type == Action::Type::Close) {
          event.type = DriverEvent::Type::CloseRequested;
        } else {
          const Window* control = FindControl(dialog->text, action.controlId);
          if (!control) {
            return Fail("dialog \"" + dialog->text + "\" has no control " +
                        std::to_string(action.controlId));
          }
          if (!control->visible || !control->enabled) {
            return Fail("control " + std::to_string(action.controlId) + " is hidden or disabled");
          }
          const ControlKind kind = control->control.kind;
          // The contract sends Clicked for buttons only, so these three kinds are refused.
          if (kind == ControlKind::GroupBox || kind == ControlKind::Edit ||
              kind == ControlKind::Static) {
            return Fail("control " + std::to_string(action.controlId) + " is not a button");
          }
          event.type = DriverEvent::Type::Clicked;
          event.control = control->ref;
          // Only the focus changes here. The check state stays as it is until the manager answers
          // the event with SetCheck.
          focus_[dialog->ref] = control->ref;  // a click focuses the button
        }
        return event;
      }

      case Action::Type::ChooseFile:
      case Action::Type::CancelFile: {
        const Window* dialog = Newest(Window::Kind::OpenFile);
        if (!dialog) return Fail("no open-file dialog to answer");
        event.type = DriverEvent::Type::OpenFileClosed;
        event.window = dialog->ref;
        if (action.type == Action::Type::ChooseFile) {
          namespace fs = std::filesystem;
          std::error_code error;
          fs::path path = fs::absolute(fs::path(action.path), error);
          // If the path cannot be made absolute, it is passed on as the script gave it.
          if (error) path = action.path;
          const auto& params = openFileDialogs_.back().params;
          // With default extension "txt", "notes" becomes "notes.txt" unless a file named "notes"
          // exists, while "notes.md" is left alone.
          if (!params.defaultExtension.empty() && !path.filename().has_extension() &&
              !fs::exists(path, error)) {
            path += "." + params.defaultExtension;
          }
          event.path = path.string();
          event.filterIndex = action.filterIndex;
        }
        // Hiding the dialog keeps a second ChooseFile or CancelFile from finding it again. Its
        // record stays until the manager calls DestroyWindow. Find is needed because the pointer
        // above is const.
        Find(dialog->ref)->shown = false;
        return event;
      }

      case Action::Type::Answer: {
        const Window* box = Newest(Window::Kind::MessageBox);
        if (!box) return Fail("no message box to answer");
        const MessageBoxSpec* params = nullptr;
        for (const ShownMessageBox& shown : messageBoxes_) {
          // The Window record holds only the caption, so the buttons are looked up by ref in the
          // history, which also keeps boxes that closed earlier.
          if (shown.params.ref == box->ref) params = &shown.params;
        }
        // An OK and Cancel box with results 1 and 2 accepts either, but 6 fails. escapeResult is
        // compared as an optional, so an empty one matches no answer.
        const bool offered =
            std::any_of(params->buttons.begin(), params->buttons.end(),
                        [&](const MessageBoxButton& b) { return b.result == action.result; }) ||
            params->escapeResult == action.result;
        if (!offered) {
          return Fail("message box \"" + params->text + "\" has no answer " +
                      std::to_string(action.result));
        }
        event.type = DriverEvent::Type::MessageBoxClosed;
        event.window = box->ref;
        event.result = action.result;
        Find(box->ref)->shown = false;
        return event;
      }
    }
  }
  return DriverEvent{};  // Quit
}

// A program linked with the headless backend has no user: its first wait
// ends the session.
std::unique_ptr<Driver> CreateDriver(int&, char**) {
  std::fputs("vesk: built without a window backend (headless); no dialog can be shown\n", stderr);
  // A driver is returned instead of nullptr, so windows can still be created and mirrored until
  // the first wait.
  return std::make_unique<HeadlessDriver>();
}

}  // namespace vesk::platform
