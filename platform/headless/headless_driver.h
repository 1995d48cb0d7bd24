// The headless backend: a Driver that draws nothing and takes its user from
// a script.
//
// Tests drive the real dialog manager (and so the real dialog procedures)
// through it. The driver mirrors everything the manager tells it (dialogs,
// controls, texts, check marks, enabled states, focus) and records every
// message box and open-file dialog in the order shown, with the state of
// its owner at that moment. The user is a queue of Actions: each time the
// manager waits for an event, the next action is performed. An action that
// a real user could not perform (pressing a disabled button, answering a
// message box that is not there) is a script error: it is recorded and the
// session ends with a Quit event, so the test fails instead of hanging.
// When the script runs out while a modal loop still waits, the session ends
// the same way and `scriptExhausted()` says so.
//
// Font metrics are fixed: base units 7 x 16 pixels, so one horizontal
// dialog unit is 1.75 pixels and one vertical unit 2 pixels.

#ifndef VESK_PLATFORM_HEADLESS_HEADLESS_DRIVER_H_
#define VESK_PLATFORM_HEADLESS_HEADLESS_DRIVER_H_

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver.h"

namespace vesk::platform {

class HeadlessDriver : public Driver {
 public:
  static constexpr DialogBaseUnits kBaseUnits{7, 16};

  // One step of the scripted user. Dialog-directed actions go to the dialog
  // whose caption is `dialog`, or, when that is empty, to the dialog shown
  // last that is still open.
  struct Action {
    enum class Type {
      Click,       // the control `controlId` (mouse click)
      Press,       // the key `key`
      Close,       // the dialog's close box
      ChooseFile,  // accept the open-file dialog with `path`
      CancelFile,  // cancel the open-file dialog
      Answer,      // press the button `result` of the message box shown last
      Inspect,     // run `inspect` (assertions on the state); no event
    };
    Type type = Type::Inspect;
    std::string dialog;
    int controlId = 0;
    Key key = Key::Escape;
    std::string path;
    int filterIndex = 0;
    int result = 1;  // IDOK
    std::function<void()> inspect;
  };

  static Action Click(int controlId, std::string dialog = {});
  static Action Press(Key key, std::string dialog = {});
  static Action Close(std::string dialog = {});
  // A relative path is taken relative to the current directory. As a file
  // dialog does, a name without an extension gets the default extension
  // when the name itself does not exist.
  static Action ChooseFile(std::string path, int filterIndex = 0);
  static Action CancelFile();
  static Action Answer(int result = 1);
  static Action Inspect(std::function<void()> inspect);

  // What a message box or open-file dialog showed, and its owner's state.
  struct ShownMessageBox {
    MessageBoxSpec params;
    std::string ownerCaption;                  // "" when unowned
    bool ownerEnabled = false;                 // at the time it was shown
    std::vector<std::string> disabledDialogs;  // captions of the open dialogs
                                               // that were disabled then
  };
  struct ShownOpenFile {
    OpenFileSpec params;
    std::string ownerCaption;
    bool ownerEnabled = false;
    std::vector<std::string> disabledDialogs;
  };
  struct ShownDialog {
    std::string caption;
    std::string ownerCaption;
    bool ownerEnabled = false;  // when shown
  };

  // The mirror of a window the manager created.
  struct Window {
    enum class Kind { Dialog, Control, MessageBox, OpenFile } kind = Kind::Dialog;
    WindowRef ref = kNoWindow;
    WindowRef parent = kNoWindow;  // a control's dialog, a window's owner
    DialogSpec dialog;             // Kind::Dialog (controls as created)
    ControlSpec control;           // Kind::Control
    std::string text;              // caption or control text, as last set
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    bool shown = false;
    bool allSelected = false;  // an edit's whole text (SelectAllText), until SetText
  };

  HeadlessDriver() = default;
  explicit HeadlessDriver(std::vector<Action> script);

  void Append(Action action) { script_.push_back(std::move(action)); }
  void Append(const std::vector<Action>& actions);

  // ---- What the tests read ----
  const std::vector<ShownMessageBox>& messageBoxes() const { return messageBoxes_; }
  const std::vector<ShownOpenFile>& openFileDialogs() const { return openFileDialogs_; }
  const std::vector<ShownDialog>& dialogsShown() const { return dialogsShown_; }
  const std::vector<std::string>& errors() const { return errors_; }
  bool scriptExhausted() const { return scriptExhausted_; }
  std::size_t actionsLeft() const { return script_.size(); }

  // The open dialog with this caption (the newest if several); nullptr if none.
  const Window* FindDialog(const std::string& caption) const;
  // A control of that dialog by id; nullptr if none.
  const Window* FindControl(const std::string& dialogCaption, int id) const;
  // The control that has the focus in that dialog; nullptr if none.
  const Window* FocusedControl(const std::string& dialogCaption) const;
  // Captions of the open dialogs, oldest first.
  std::vector<std::string> OpenDialogs() const;
  // Captions of the open dialogs that are disabled, oldest first.
  std::vector<std::string> DisabledDialogs() const;

  // ---- Driver ----
  DialogBaseUnits MeasureDialogFont(const DialogFont& font) override;
  void CreateDialog(const DialogSpec& params) override;
  void ShowDialog(WindowRef dialog) override;
  void DestroyWindow(WindowRef window) override;
  void SetText(WindowRef window, const std::string& text) override;
  void SetCheck(WindowRef control, bool checked) override;
  void SetEnabled(WindowRef window, bool enabled) override;
  void SetVisible(WindowRef control, bool visible) override;
  void SetFocus(WindowRef control) override;
  void SelectAllText(WindowRef edit) override;
  void ShowMessageBox(const MessageBoxSpec& params) override;
  void ShowOpenFileDialog(const OpenFileSpec& params) override;
  DriverEvent WaitEvent() override;

 private:
  Window* Find(WindowRef ref);
  const Window* Find(WindowRef ref) const;
  const Window* TargetDialog(const std::string& caption) const;
  const Window* Newest(Window::Kind kind) const;
  std::string CaptionOf(WindowRef ref) const;
  bool IsEnabled(WindowRef ref) const;
  DriverEvent Fail(std::string message);

  std::deque<Action> script_;
  std::map<WindowRef, Window> windows_;
  std::vector<WindowRef> order_;          // creation order of top-level windows
  std::map<WindowRef, WindowRef> focus_;  // dialog -> focused control
  std::vector<ShownMessageBox> messageBoxes_;
  std::vector<ShownOpenFile> openFileDialogs_;
  std::vector<ShownDialog> dialogsShown_;
  std::vector<std::string> errors_;
  bool scriptExhausted_ = false;
  bool ended_ = false;
};

}  // namespace vesk::platform

#endif  // VESK_PLATFORM_HEADLESS_HEADLESS_DRIVER_H_
