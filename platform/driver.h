// The backend contract of the stand-in for the Windows dialog API.
//
// The dialog manager (dialog_manager.h) implements DialogBoxParamA, EndDialog,
// MessageBoxA, GetOpenFileNameA and the rest of windows.h in platform-neutral
// code. Whatever has to be drawn or read from the user it asks of one Driver:
// a backend such as the Qt one (platform/qt) or the headless one for tests
// (platform/headless). The model is a video driver of a portable media
// library: one abstract interface, a dummy implementation beside the real one.
//
// Division of work
//   The manager owns every piece of dialog *behaviour*: it reads templates,
//   converts dialog units to pixels, keeps check states, runs the auto radio
//   groups, moves the focus on Tab/Shift-Tab, turns Escape and close requests
//   into IDCANCEL, picks the button that Enter presses, disables and re-enables
//   owners, runs the (nested) modal loops, fills OPENFILENAMEA, enforces its
//   buffer size and changes the current directory.
//   The driver owns *presentation*: native windows and widgets, fonts, the
//   screen, and the inner working of message boxes and the open-file dialog.
//   It never changes a check state, the focus or an enabled state on its own
//   initiative, and never closes a dialog by itself: it reports what the user
//   did as a DriverEvent and lets the manager decide.
//
// Handles
//   Every window the manager creates (a dialog, a control, a message box, an
//   open-file dialog) has a WindowRef chosen by the manager, unique for the
//   life of the process and never 0. The driver keys its native objects on
//   them and uses them in events. A WindowRef passed to the driver always
//   names a window the manager created and has not destroyed yet.
//
// Text
//   All strings are UTF-8 (the stand-in's "ANSI" code page). Line breaks in
//   control text are CR LF as on Windows; a driver shows them as line breaks.
//
// Threads
//   One thread. The manager calls the driver only from the thread that called
//   CreateDriver, and the driver delivers events only as results of
//   WaitEvent; it never calls back into the manager.
//
// Selecting a backend
//   The executable links the platform core (vesk_platform) and exactly one
//   backend library (vesk_platform_qt, or vesk_platform_headless). Each
//   backend library defines CreateDriver below. The manager calls it once,
//   lazily, before the first window; tests may instead hand the manager a
//   driver of their own with DialogManager::InstallDriver.

#ifndef VESK_PLATFORM_DRIVER_H_
#define VESK_PLATFORM_DRIVER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::platform {

using WindowRef = std::uint32_t;  // 0: no window
inline constexpr WindowRef kNoWindow = 0;

// A rectangle in pixels. For a control: relative to the client area of its
// dialog. For a dialog: x, y is the client area's top-left corner on the
// screen and width, height its size (see DialogSpec::centered).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The font a dialog template names (DS_SETFONT). An empty typeface means
// the system's default dialog font. The driver substitutes a font it has
// when the named one is missing, and uses the same font for the dialog and
// every control on it.
struct DialogFont {
  std::string typeface;  // e.g. "HG丸ｺﾞｼｯｸM-PRO"
  int pointSize = 0;     // points; 0 with an empty typeface
  int weight = 400;      // 100..900, 400 normal, 700 bold
  bool italic = false;
  int charset = 0;  // Windows character set, 128 = Shift-JIS
  friend bool operator==(const DialogFont&, const DialogFont&) = default;
};

// The dialog base units of a font, in pixels, as Windows defines them: the
// average width of the Latin letters ("A".."Z" and "a".."z", total width of
// the 52 letters divided by 52, rounded to nearest) and the font's line
// height (ascent + descent). One horizontal dialog unit is baseWidth / 4
// pixels and one vertical unit is baseHeight / 8 pixels; the manager does
// that conversion (rounding half away from zero), the driver only measures.
struct DialogBaseUnits {
  int baseWidth = 0;
  int baseHeight = 0;
};

enum class ControlKind {
  PushButton,     // BS_PUSHBUTTON
  DefPushButton,  // BS_DEFPUSHBUTTON: a push button drawn with the default frame.
                  // Only the dialog's default button (the first
                  // BS_DEFPUSHBUTTON of the template) has this kind; later
                  // ones come as PushButton, as a dialog shows one default.
  CheckBox,       // BS_CHECKBOX, BS_AUTOCHECKBOX
  RadioButton,    // BS_RADIOBUTTON, BS_AUTORADIOBUTTON
  GroupBox,       // BS_GROUPBOX: a frame with a caption, never takes input
  Edit,           // the EDIT class
  Static,         // the STATIC class (plain text)
};

struct ControlSpec {
  WindowRef ref = kNoWindow;
  int id = 0;  // the control id of the template (-1 for IDC_STATIC)
  ControlKind kind = ControlKind::Static;
  std::string text;         // initial text (a button's caption, an edit's content)
  PixelRect rect;           // in the dialog's client area, already converted
  bool visible = true;      // WS_VISIBLE; an invisible control exists but is not drawn
  bool enabled = true;      // !WS_DISABLED
  bool tabStop = false;     // WS_TABSTOP (informative: the manager moves the focus)
  bool clientEdge = false;  // WS_EX_CLIENTEDGE: a sunken 3-D border
  bool border = false;      // WS_BORDER: a thin border
  // Buttons
  bool pushLike = false;  // BS_PUSHLIKE: a check box or radio button drawn as a
                          // push button that stays pressed while checked
  // Edits
  bool multiLine = false;    // ES_MULTILINE: CR LF in the text break lines
  bool readOnly = false;     // ES_READONLY: selectable and scrollable, not editable
  bool vScroll = false;      // WS_VSCROLL: a vertical scroll bar
  bool hScroll = false;      // WS_HSCROLL: a horizontal scroll bar
  bool autoHScroll = false;  // ES_AUTOHSCROLL
  bool wantReturn = false;   // ES_WANTRETURN: Enter is the edit's own (a new line,
                             // nothing when read-only), never the default button
  // The raw template values, for whatever the fields above do not cover.
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
};

struct DialogSpec {
  WindowRef ref = kNoWindow;
  WindowRef owner = kNoWindow;  // the owning dialog, or kNoWindow
  std::string caption;
  DialogFont font;
  // Client area in pixels. When `centered` (DS_CENTER) the driver ignores x
  // and y and centres the window on the screen (on the owner's screen when
  // there is an owner); otherwise x, y are relative to the owner's client
  // area, or to the screen when there is no owner.
  PixelRect client;
  bool centered = false;
  bool titleBar = true;               // WS_CAPTION
  bool closeBox = false;              // WS_SYSMENU: a system menu and a close box; without it
                                      // the window shows no close button at all
  bool modalFrame = false;            // DS_MODALFRAME: a dialog frame, not resizable
  std::vector<ControlSpec> controls;  // in template order = tab and z order
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
};

// One button of a message box and the value MessageBoxA returns for it.
struct MessageBoxButton {
  int result = 1;     // IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5,
                      // IDYES 6, IDNO 7
  std::string label;  // "OK", "キャンセル", ... chosen by the manager
};

enum class MessageBoxIcon { None, Error, Question, Warning, Information };

struct MessageBoxSpec {
  WindowRef ref = kNoWindow;
  WindowRef owner = kNoWindow;  // the owning dialog (already disabled by the
                                // manager), or kNoWindow
  std::string caption;          // never empty: the manager puts "エラー" for NULL
  std::string text;
  MessageBoxIcon icon = MessageBoxIcon::None;
  std::vector<MessageBoxButton> buttons;  // left to right, at least one
  int defaultButton = 0;                  // index into buttons
  // What Escape and the close box give; std::nullopt when the box has no
  // cancel-like button, in which case it has no close box and ignores Escape.
  std::optional<int> escapeResult;
};

struct FileFilter {
  std::string description;  // "text file(*.txt)"
  std::string patterns;     // "*.txt", several separated by ';'
};

struct OpenFileSpec {
  WindowRef ref = kNoWindow;
  WindowRef owner = kNoWindow;      // kNoWindow: an unowned dialog
  std::string title;                // empty: the driver's default ("開く")
  std::vector<FileFilter> filters;  // may be empty: every file shown
  int initialFilter = 0;            // index into filters
  std::string initialDirectory;     // empty: the current directory
  std::string initialFileName;      // may be empty
  std::string defaultExtension;     // without the dot; empty: none
  bool fileMustExist = false;       // OFN_FILEMUSTEXIST: accept only existing files
  bool pathMustExist = false;       // OFN_PATHMUSTEXIST
  bool hideReadOnly = false;        // OFN_HIDEREADONLY: no read-only check box
};

enum class Key { Tab, ShiftTab, Escape, Enter };

struct DriverEvent {
  enum class Type {
    // The user activated control `control` of dialog `window` (a mouse click,
    // or Space on the focused button). Sent for buttons of every kind except
    // group boxes; never for edits or statics. The driver does not toggle
    // the check state itself: the manager follows up with SetCheck calls.
    Clicked,
    // One of the dialog keys was pressed while dialog `window` was active.
    // The driver intercepts these four keys in dialogs (they must not reach
    // the native focus chain or close the native window) and reports them;
    // Enter in a focused multi-line edit with wantReturn is the edit's own
    // and is not reported.
    KeyPressed,
    // The user asked dialog `window` to close (its close box, Alt+F4, the
    // window manager). The native window stays open; the manager decides.
    CloseRequested,
    // Message box `window` was answered; `result` is the chosen button's
    // MessageBoxButton::result (or escapeResult). The driver has already
    // hidden it; the manager then calls DestroyWindow.
    MessageBoxClosed,
    // Open-file dialog `window` ended: `path` holds the chosen file as an
    // absolute UTF-8 path (default extension applied, existence checked as
    // OpenFileSpec asked for), or std::nullopt when the user cancelled or the dialog
    // failed. `filterIndex` is the index into OpenFileSpec::filters in force
    // when the user accepted. The driver has already hidden it.
    OpenFileClosed,
    // The session is over (the display went away, the application was asked
    // to quit, a test script ran out). Every modal loop ends: open dialogs
    // return -1, message boxes 0, open-file dialogs FALSE, and every later
    // call fails the same way. WaitEvent keeps returning Quit afterwards.
    Quit,
  };
  Type type = Type::Quit;
  WindowRef window = kNoWindow;     // the dialog, message box or file dialog
  WindowRef control = kNoWindow;    // Clicked only
  Key key = Key::Escape;            // KeyPressed only
  int result = 0;                   // MessageBoxClosed only
  std::optional<std::string> path;  // OpenFileClosed only
  int filterIndex = 0;              // OpenFileClosed only
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Measures `font` (after the driver's own substitution) for the dialog
  // unit conversion; see DialogBaseUnits. Always positive values.
  virtual DialogBaseUnits MeasureDialogFont(const DialogFont& font) = 0;

  // Creates the dialog window with all its controls, hidden. Geometry is in
  // pixels (converted by the manager). Controls keep their ControlSpec's text,
  // visibility and enabled state until told otherwise; every check box and
  // radio button starts unchecked. The dialog itself starts enabled.
  virtual void CreateDialog(const DialogSpec& params) = 0;

  // Shows a dialog created by CreateDialog, raises and activates it. Called
  // once, after WM_INITDIALOG has been handled.
  virtual void ShowDialog(WindowRef dialog) = 0;

  // Destroys a dialog (with its controls), a message box or an open-file
  // dialog. After the call the ref is never used again.
  virtual void DestroyWindow(WindowRef window) = 0;

  // Sets the text of a control (button caption, edit content) or the caption
  // of a dialog.
  virtual void SetText(WindowRef window, const std::string& text) = 0;

  // Shows a check box or radio button checked or unchecked. Called by the
  // manager after every change, including for the button the user clicked.
  virtual void SetCheck(WindowRef control, bool checked) = 0;

  // Enables or disables a dialog (the owner of a modal window) or a control.
  // A disabled window takes no input and raises no events; a disabled dialog
  // still repaints and may be moved by the window manager.
  virtual void SetEnabled(WindowRef window, bool enabled) = 0;

  // Shows or hides a control.
  virtual void SetVisible(WindowRef control, bool visible) = 0;

  // Gives the keyboard focus to a control of a dialog (drawing a focused
  // push button with the default frame as Windows does is optional).
  virtual void SetFocus(WindowRef control) = 0;

  // Selects the whole text of an edit control, the caret at its end and
  // scrolled into view. The manager does this when the dialog itself moves
  // the focus into an edit (the initial focus, Tab), as Windows does for
  // every control that takes EM_SETSEL; a click selects nothing. Setting the
  // text later drops the selection.
  virtual void SelectAllText(WindowRef edit) = 0;

  // Shows a message box and returns at once; its answer arrives as a
  // MessageBoxClosed event. The box is modal only in the sense that the
  // manager has disabled its owner; an unowned box blocks no other window.
  virtual void ShowMessageBox(const MessageBoxSpec& params) = 0;

  // Shows the open-file dialog and returns at once; its end arrives as an
  // OpenFileClosed event. As with message boxes, it blocks only what the
  // manager disabled (nothing when unowned). The driver does not change the
  // current directory and knows nothing of buffer sizes: the manager does
  // both once for every backend.
  virtual void ShowOpenFileDialog(const OpenFileSpec& params) = 0;

  // Blocks until the next event and returns it. Runs the native event loop
  // meanwhile (repaints, window moves, the inner working of message boxes
  // and file dialogs). Events for windows that were destroyed in the
  // meantime may be dropped by the driver; the manager ignores them too, as
  // it ignores events for disabled windows.
  virtual DriverEvent WaitEvent() = 0;
};

// Defined by the backend library linked into the executable. Creates the
// driver; called at most once per process, from main's thread, before any
// window. argc and argv are main's (a toolkit may take its options from
// them; they live as long as the process). Returns nullptr, without
// aborting, when the backend cannot run, for example when there is no
// display; it then writes one line to stderr that names the reason and
// the way out (a virtual display, the windowless command). The entry point
// adds nothing to that line and ends the process with status 1.
std::unique_ptr<Driver> CreateDriver(int& argc, char** argv);

}  // namespace vesk::platform

#endif  // VESK_PLATFORM_DRIVER_H_
