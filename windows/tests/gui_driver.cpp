// The real-window test of vesk.exe: a Windows program that starts vesk.exe
// and uses it as a person would, through the Windows API (finding windows,
// pressing buttons, typing into the open-file dialog, pressing keys), and
// checks each dialog and message box: caption, text, owner, buttons, icon,
// and which windows are enabled. It runs the scenarios of the headless
// table in ui/tests/dialogs_test.cpp, so that the stand-in and the real API
// can be compared, and saves a screenshot (BMP) of every window it checks.
//
//   vesk_gui_driver VESK_EXE WORK_DIR SHOT_DIR
//
// WORK_DIR is made afresh with the input files. Exit status 0 when every
// check held; each failed check is printed. Run under Wine with a display
// (windows/gui-test.sh).

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/dialogs.h"  // FillHelpText, helpBuffer: the text the help box must show
#include "ui/resource.h"

namespace {

// ---- Text -------------------------------------------------------------------

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The text of a window of the other process. GetWindowText would return
// only the stored caption there, not a control's text: WM_GETTEXT asks the
// window itself.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(static_cast<std::size_t>(copied));
  return Utf8(text);
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return Utf8(name);
}

// ---- Checks -----------------------------------------------------------------

int failures = 0;
std::string scene;  // the scenario being run, for the messages

void Check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::printf("FAILED [%s] %s\n", scene.c_str(), what.c_str());
  }
}

template <typename T>
void CheckEq(const T& got, const T& want, const std::string& what) {
  std::ostringstream message;
  message << what << ": got \"" << got << "\", want \"" << want << "\"";
  Check(got == want, message.str());
}

// ---- Windows of the program under test ----------------------------------------

DWORD vesk = 0;  // its process id
HANDLE veskProcess = nullptr;
std::string shotDir;
int shotCount = 0;

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == vesk && IsWindowVisible(window)) {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Polls `find` for up to `ms` milliseconds; NULL when nothing came.
HWND WaitFor(const std::function<HWND()>& find, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (HWND window = find()) return window;
    Sleep(50);
  }
  return nullptr;
}

void Shot(HWND window, const std::string& name);

// Waits until `window` is gone; if it stays, saves a picture of every
// window of vesk.exe, to show what held it.
bool WaitGone(HWND window, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (!IsWindow(window) || !IsWindowVisible(window)) return true;
    Sleep(50);
  }
  int n = 0;
  for (HWND other : TopLevelWindows()) Shot(other, "still-open-" + std::to_string(++n));
  return false;
}

// The visible top-level dialog of vesk.exe with this caption.
HWND DialogCaptioned(const std::string& caption) {
  for (HWND window : TopLevelWindows()) {
    if (ClassOf(window) == "#32770" && TextOf(window) == caption) return window;
  }
  return nullptr;
}

// Lets the program finish what it is doing (its queue drained).
void Settle() { Sleep(300); }

// A screenshot of `window` as it is on the screen, SHOT_DIR/NN-name.bmp.
void Shot(HWND window, const std::string& name) {
  Settle();
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  const DWORD size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + size;
  char index[8];
  std::snprintf(index, sizeof index, "%02d-", ++shotCount);
  std::ofstream out(Wide(shotDir + "\\" + index + name + ".bmp").c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), size);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// ---- Input ------------------------------------------------------------------

// A click on a button, as the mouse gives it (the button's own press and
// release): posted, so that a modal box it opens does not block us.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
void Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  Check(button != nullptr, "button " + std::to_string(id) + " exists");
  Click(button);
}

// The control of vesk.exe's dialogs that has the keyboard focus.
HWND FocusOf(HWND dialog) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui)) return nullptr;
  return gui.hwndFocus;
}

// A key pressed and released on the control that has the focus in `dialog`
// (the dialog's own message loop turns Escape and Enter into commands).
void Press(HWND dialog, WPARAM key) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  HWND target = dialog;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus) {
    target = gui.hwndFocus;
  }
  const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
  PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
}

// ---- The main dialog, its boxes and the open-file dialog --------------------------

const std::string kMain = "Vesk -心拍R-R間隔データ補間プログラム- Ver1.4";
const std::string kHelp = "Vesk -心拍R-R間隔データ補間プログラム- ヘルプ";
HWND mainDialog = nullptr;

struct Box {
  bool owned;  // by the main dialog; else by nothing
  std::string caption, text;
};
Box Error(const std::string& text) { return {true, "エラー", text}; }
Box Unowned(const std::string& text) { return {false, "エラー", text}; }
const Box kDone = {true, "完成", "output.txtに出力しました。"};

// A message box that must be showing now: checks it, saves its picture,
// and presses its OK button. `whileShown` runs before the button is pressed.
void ExpectBox(const Box& want, const std::string& shot,
               const std::function<void()>& whileShown = {}) {
  HWND box = WaitFor([&] { return DialogCaptioned(want.caption); });
  Check(box != nullptr, "a message box \"" + want.caption + "\" appears");
  if (box == nullptr) return;
  std::string text;
  int buttons = 0, icons = 0;
  bool okButton = false;
  for (HWND child : Children(box)) {
    if (!IsWindowVisible(child)) continue;
    const std::string kind = ClassOf(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (kind == "Button") {
      ++buttons;
      okButton = okButton || GetDlgCtrlID(child) == IDOK;
    } else if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      // Wine keeps an empty icon control in every box: what counts is an icon in it.
      if (SendMessageW(child, STM_GETICON, 0, 0) != 0) ++icons;
    } else if (kind == "Static" && !TextOf(child).empty()) {
      text = TextOf(child);
    }
  }
  CheckEq(text, want.text, "the box's text");
  CheckEq(buttons, 1, "the box's buttons");
  Check(okButton, "its one button is OK");
  CheckEq(icons, 0, "the box's icons");
  HWND owner = GetWindow(box, GW_OWNER);
  Check(owner == (want.owned ? mainDialog : nullptr),
        std::string("the box is owned by ") + (want.owned ? "the main dialog" : "nothing") +
            "; its owner is \"" + (owner ? TextOf(owner) : std::string("(none)")) + "\"");
  CheckEq(IsWindowEnabled(mainDialog) != FALSE, !want.owned,
          "the main dialog is enabled while the box shows");
  Shot(box, shot);
  if (whileShown) whileShown();
  Click(box, IDOK);
  Check(WaitGone(box), "the box closes on OK");
  Settle();
  Check(IsWindowEnabled(mainDialog) != FALSE, "the main dialog is enabled again");
}

void ExpectNoBox() {
  Settle();
  for (HWND window : TopLevelWindows()) {
    Check(window == mainDialog, "no window but the main dialog; found \"" + TextOf(window) + "\"");
  }
}

// The open-file dialog of vesk.exe: the visible top-level window that is
// neither the main dialog nor a message box.
HWND OpenFileDialog() {
  for (HWND window : TopLevelWindows()) {
    if (window != mainDialog && ClassOf(window) == "#32770" && GetDlgItem(window, IDOK) &&
        (GetDlgItem(window, 0x47C) || GetDlgItem(window, 0x480))) {  // cmb13 or edt1: the name box
      return window;
    }
  }
  return nullptr;
}

HWND OpenTheOpenFileDialog(const std::string& shot = "") {
  Click(mainDialog, IDC_LOAD);
  HWND dialog = WaitFor(OpenFileDialog);
  Check(dialog != nullptr, "the open-file dialog appears");
  if (dialog == nullptr) return nullptr;
  Check(GetWindow(dialog, GW_OWNER) == nullptr, "the open-file dialog has no owner");
  Check(IsWindowEnabled(mainDialog) != FALSE,
        "the main dialog stays enabled under the open-file dialog");
  if (!shot.empty()) Shot(dialog, shot);
  return dialog;
}

// Types `name` into the name box of the open-file dialog and presses Open.
void TypeAndOpen(HWND dialog, const std::string& name) {
  HWND box = GetDlgItem(dialog, 0x47C);  // cmb13, the Explorer-style name box
  if (box == nullptr) box = GetDlgItem(dialog, 0x480);
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
  Click(dialog, IDOK);
}

// Loads `path` by typing its full path into the open-file dialog.
void Load(const std::string& path, const std::string& shot = "") {
  HWND dialog = OpenTheOpenFileDialog(shot);
  if (dialog == nullptr) return;
  TypeAndOpen(dialog, path);
  Check(WaitGone(dialog), "the open-file dialog closes on Open with " + path);
  Settle();
}

void Choose(int id) {
  Click(mainDialog, id);
  Settle();
}

void Run() { Click(mainDialog, IDC_RUN); }

// ---- Files ------------------------------------------------------------------

std::string work;  // WORK_DIR, a full path

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(Wide(path).c_str(), std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(Wide(path).c_str(), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path) { CreateDirectoryW(Wide(path).c_str(), nullptr); }

// The help text's example at 1/100 seconds: 4 Hz and 2 Hz, as the Linux
// build writes them.
const char kExample[] = "88\r\n85\r\n92\r\n80\r\n76";
const char kExample4Hz[] =
    "88\r\n85.5791\r\n84.19\r\n84.8645\r\n88.0908\r\n91.7282\r\n92.8428\r\n88.8694\r\n"
    "82.3178\r\n79.3883\r\n84.8104\r\n89.2711\r\n76\r\n";

int LineCount(const std::string& text) {
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vesk_gui_driver VESK_EXE WORK_DIR SHOT_DIR\n");
    return 2;
  }
  wchar_t full[MAX_PATH];
  GetFullPathNameW(argv[2], MAX_PATH, full, nullptr);
  work = Utf8(full);
  GetFullPathNameW(argv[3], MAX_PATH, full, nullptr);
  shotDir = Utf8(full);
  MakeFolder(shotDir);

  // The input files, as in the headless table.
  const std::string start = work + "\\start";          // where vesk.exe starts
  const std::string japanese = work + "\\心拍データ";  // a folder with a Japanese name
  const std::string in = work + "\\input";
  const std::string blocked = work + "\\blocked";
  for (const std::string& folder : {work, start, japanese, in, blocked, blocked + "\\output.txt"}) {
    MakeFolder(folder);
  }
  Write(japanese + "\\example.txt", kExample);
  Write(in + "\\bad.txt", "88abc\r\n85");
  std::string many;
  for (int i = 0; i < 25001; ++i) many += i ? "\r\n80" : "80";
  Write(in + "\\many.txt", many);
  Write(in + "\\one.txt", "88");
  Write(in + "\\zero_interval.txt", "88\r\n0\r\n85");
  Write(in + "\\short_span.txt", "880\r\n850");
  Write(in + "\\long_span.txt", "1\r\n10000");
  Write(blocked + "\\example.txt", kExample);
  const std::string output = japanese + "\\output.txt";

  // vesk.exe, started in a folder of its own.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      Wide(start).c_str(), &startup, &process)) {
    std::printf("FAILED cannot start vesk.exe (error %lu)\n", GetLastError());
    return 1;
  }
  vesk = process.dwProcessId;
  veskProcess = process.hProcess;

  scene = "start";
  mainDialog = WaitFor([] { return DialogCaptioned(kMain); }, 30000);
  Check(mainDialog != nullptr, "the main dialog appears with its caption");
  if (mainDialog == nullptr) {
    TerminateProcess(veskProcess, 1);
    return 1;
  }
  Shot(mainDialog, "main");
  Check(GetWindow(mainDialog, GW_OWNER) == nullptr, "the main dialog has no owner");
  Check((GetWindowLongW(mainDialog, GWL_STYLE) & WS_SYSMENU) == 0,
        "the main dialog has no close box");
  Check(FocusOf(mainDialog) == GetDlgItem(mainDialog, IDC_LOAD),
        "データ読込, the first tab stop, has the focus");

  scene = "Escape and close requests do nothing";
  Press(mainDialog, VK_ESCAPE);
  PostMessageW(mainDialog, WM_CLOSE, 0, 0);
  ExpectNoBox();
  Check(IsWindowVisible(mainDialog) != FALSE, "the main dialog is still open");

  scene = "run at start";
  Run();
  ExpectBox(Error("データを入力してください。"), "no-data");

  scene = "load the help text's example from 心拍データ by its full path";
  Load(japanese + "\\example.txt", "open-file-dialog");
  ExpectNoBox();

  scene = "run without choosing";
  Run();
  ExpectBox(Error("単位と周波数を選択してください。"), "need-unit-and-rate");

  scene = "only 秒 chosen";
  Choose(IDC_UNIT_SECONDS);
  Run();
  ExpectBox(Error("単位と周波数を選択してください。"), "need-rate");

  scene = "1/100秒 and 4Hz: written beside the input";
  Choose(IDC_UNIT_CENTISECONDS);
  Choose(IDC_RATE_4HZ);
  Shot(mainDialog, "main-chosen");
  Run();
  ExpectBox(kDone, "done", [&] {
    CheckEq(Read(output), std::string(kExample4Hz), "心拍データ\\output.txt while the box shows");
  });
  Check(!Exists(start + "\\output.txt"), "no output.txt where vesk.exe started");

  scene = "2Hz and run again: output.txt overwritten";
  Choose(IDC_RATE_2HZ);
  Run();
  ExpectBox(kDone, "done-2hz");
  CheckEq(LineCount(Read(output)), 6, "lines of output.txt at 2 Hz");

  scene = "cancel the open-file dialog: data and selections unchanged";
  if (HWND dialog = OpenTheOpenFileDialog()) {
    Click(dialog, IDCANCEL);
    Check(WaitGone(dialog), "the open-file dialog closes on Cancel");
  }
  Run();
  ExpectBox(kDone, "done-after-cancel");

  scene = "a failed load: unowned message, the main dialog stays enabled";
  Load(in + "\\bad.txt");
  ExpectBox(Unowned("入力データが不正です。"), "invalid-input");

  scene = "after a failed load a run finds no data";
  Run();
  ExpectBox(Error("データを入力してください。"), "no-data-after-failed-load");

  scene = "more than 25000 values";
  Load(in + "\\many.txt");
  ExpectBox(Unowned("入力データが多すぎます。最大データ数は25000です。"), "too-many-values");
  Run();
  ExpectBox(Error("データを入力してください。"), "no-data-after-too-many");

  scene = "one value";
  Load(in + "\\one.txt");
  Choose(IDC_UNIT_CENTISECONDS);
  Choose(IDC_RATE_4HZ);
  Run();
  ExpectBox(Error("データが少なすぎます。2つ以上のデータを入力してください。"), "too-few-values");

  scene = "a zero interval";
  Load(in + "\\zero_interval.txt");
  Run();
  ExpectBox(Error("0以下のR-R間隔があります。入力データを確認してください。"), "bad-interval");

  scene = "a span too short for one sample";
  Load(in + "\\short_span.txt");
  Choose(IDC_UNIT_MILLISECONDS);
  Choose(IDC_RATE_1HZ);
  Run();
  ExpectBox(Error("出力データがありません。単位と周波数を確認してください。"), "no-samples");

  scene = "more than 25000 samples";
  Load(in + "\\long_span.txt");
  Choose(IDC_UNIT_SECONDS);
  Choose(IDC_RATE_4HZ);
  Run();
  ExpectBox(Error("出力データ数が25000を超えます。周波数を下げるか、データを分けてください。"),
            "too-many-samples");
  Check(!Exists(in + "\\output.txt"), "no run got as far as writing into input");

  scene = "output.txt cannot be written: no completion message";
  Load(blocked + "\\example.txt");
  Choose(IDC_UNIT_CENTISECONDS);
  Run();
  ExpectBox(Error("output.txtに出力できませんでした。"), "write-failed");
  Check(
      (GetFileAttributesW(Wide(blocked + "\\output.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0,
      "the folder output.txt is left alone");

  scene = "help opened, Escape, opened again, closed";
  FillHelpText();
  for (int round = 0; round < 2; ++round) {
    Click(mainDialog, IDC_HELP_BUTTON);
    HWND help = WaitFor([] { return DialogCaptioned(kHelp); });
    Check(help != nullptr, "the help dialog appears");
    if (help == nullptr) break;
    Check(GetWindow(help, GW_OWNER) == mainDialog, "the help dialog is owned by the main dialog");
    Settle();
    Check(IsWindowEnabled(mainDialog) == FALSE, "the main dialog waits while help shows");
    CheckEq(TextOf(GetDlgItem(help, IDC_HELP_TEXT)), std::string(helpBuffer), "the help text");
    Check(!IsWindowVisible(GetDlgItem(help, IDC_HELP_SPARE)), "the spare edit is hidden");
    Check((GetWindowLongW(help, GWL_STYLE) & WS_SYSMENU) != 0, "the help dialog has a close box");
    // No control of the help dialog is a visible tab stop: the focus goes
    // to the first visible control, the help text, and the dialog selects
    // all of it (an edit that handles EM_SETSEL).
    HWND text = GetDlgItem(help, IDC_HELP_TEXT);
    Check(FocusOf(help) == text, "the help text has the focus");
    DWORD from = 0, to = 0;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    CheckEq(static_cast<int>(from), 0, "selection start in the help text");
    CheckEq(static_cast<int>(to), static_cast<int>(SendMessageW(text, WM_GETTEXTLENGTH, 0, 0)),
            "selection end in the help text");
    CheckEq(static_cast<int>(SendMessageW(text, EM_GETFIRSTVISIBLELINE, 0, 0)) > 0, true,
            "the help text is scrolled away from its first line");
    if (round == 0) {
      Shot(help, "help");
      Press(help, VK_RETURN);  // does nothing here
      Settle();
      Check(IsWindowVisible(help) != FALSE, "Enter leaves the help dialog open");
      Press(help, VK_ESCAPE);
    } else {
      PostMessageW(help, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
    }
    Check(WaitGone(help), round == 0 ? "Escape closes the help dialog" : "the close box closes it");
    Settle();
    Check(IsWindowEnabled(mainDialog) != FALSE, "the main dialog is enabled after help");
  }

  scene = "Tab among the push buttons and the chosen radio buttons; Enter on データ読込";
  {
    // The checked radio buttons (1/100秒 and 4Hz from the last run) are
    // tab stops too: BM_SETCHECK gives a radio button WS_TABSTOP.
    const int order[] = {IDC_LOAD, IDC_UNIT_CENTISECONDS, IDC_RATE_4HZ, IDC_RUN,
                         IDC_EXIT, IDC_HELP_BUTTON,       IDC_LOAD};
    CheckEq(GetDlgCtrlID(FocusOf(mainDialog)), static_cast<int>(IDC_HELP_BUTTON),
            "the focus back on ヘルプ after help");
    for (int id : order) {
      Press(mainDialog, VK_TAB);
      Settle();
      CheckEq(GetDlgCtrlID(FocusOf(mainDialog)), id, "Tab moves the focus to");
    }
    Press(mainDialog, VK_RETURN);
    HWND dialog = WaitFor(OpenFileDialog);
    Check(dialog != nullptr, "Enter on the focused データ読込 opens the open-file dialog");
    if (dialog != nullptr) {
      // A full path without its extension would get lpstrDefExt added on
      // Windows; Wine 8 answers "File does not exist" instead (the stand-in
      // follows Windows). The extension is tried on a bare name below.
      TypeAndOpen(dialog, japanese + "\\example.txt");
      Check(WaitGone(dialog), "the dialog closes on Open with the full path");
    }
    Settle();
    DeleteFileW(Wide(output).c_str());
    Run();
    ExpectBox(kDone, "done-after-enter");
    CheckEq(Read(output), std::string(kExample4Hz), "心拍データ\\output.txt");
  }

  scene =
      "load from 心拍データ by going into the folder in the open-file dialog; the default extension";
  DeleteFileW(Wide(output).c_str());
  if (HWND dialog = OpenTheOpenFileDialog()) {
    TypeAndOpen(dialog, japanese);  // a folder: the dialog goes into it
    Settle();
    Check(IsWindowVisible(dialog) != FALSE, "the dialog stays open in the folder");
    Shot(dialog, "open-file-dialog-in-folder");
    // No extension: Windows adds lpstrDefExt, "txt", as documented. Wine 8
    // answers "File does not exist" instead (the stand-in follows Windows);
    // that is noted, not failed, and the full name is typed.
    TypeAndOpen(dialog, "example");
    if (!WaitGone(dialog, 3000)) {
      std::printf("NOTE [%s] Wine does not add the default extension to \"example\"\n",
                  scene.c_str());
      for (HWND window : TopLevelWindows()) {
        if (window != dialog && window != mainDialog) Click(window, IDOK);  // its error box
      }
      Settle();
      TypeAndOpen(dialog, "example.txt");
      Check(WaitGone(dialog), "the dialog closes on Open with example.txt");
    }
  }
  Settle();
  Choose(IDC_RATE_4HZ);
  Run();
  ExpectBox(kDone, "done-from-folder");
  CheckEq(Read(output), std::string(kExample4Hz), "心拍データ\\output.txt");

  scene = "終了";
  Click(mainDialog, IDC_EXIT);
  const bool ended = WaitForSingleObject(veskProcess, 15000) == WAIT_OBJECT_0;
  Check(ended, "vesk.exe ends on 終了");
  DWORD code = 1;
  GetExitCodeProcess(veskProcess, &code);
  CheckEq(static_cast<int>(code), 0, "exit code");
  if (!ended) TerminateProcess(veskProcess, 1);

  std::printf("%d screenshots in %s\n", shotCount, shotDir.c_str());
  std::printf(failures == 0 ? "all checks passed\n" : "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
