// The dialog manager's behaviour through the headless backend: what a
// dialog procedure is sent, check marks, focus, Enter/Escape/close, modal
// loops and owners.

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dialog_manager.h"
#include "platform/headless/headless_driver.h"
#include "platform/tests/test_dialogs.h"

namespace {

using vesk::platform::DialogItemTemplate;
using vesk::platform::DialogManager;
using vesk::platform::DialogTemplate;
using vesk::platform::HeadlessDriver;
using vesk::platform::Key;
using namespace vesk::platform::dialog_test;
using H = HeadlessDriver;

// Runs modal dialogs and message boxes against a scripted backend and checks what comes back.
// Install takes the list of actions to play; the modal loop then consumes them, so an Inspect
// callback runs while the dialog is up and the expectations after RunModal see the finished
// session. RecordingProc is the dialog procedure throughout: the messages it gets are in
// TheRecorder().log, and the test's handler decides the answer. Install comes before the handler
// is set, and both before the loop starts. A dialog gives EndDialog's result, or -1 once the
// session has ended.
constexpr int kDone = 100;  // a push button whose click ends the dialog with 7

// Ends the dialog on the kDone button with result 7, on IDCANCEL with 2.
INT_PTR EndOnDoneOrCancel(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // EndDialog's nonzero return doubles as the procedure's "handled" answer, so one statement both
  // ends the dialog and reports the message as processed.
  if (message == WM_COMMAND && LOWORD(wParam) == kDone) return EndDialog(hwnd, 7);
  // Escape arrives here as IDCANCEL, which is why scripts that finish with Press(Key::Escape)
  // expect 2 from the modal call.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) return EndDialog(hwnd, 2);
  return FALSE;
}

INT_PTR RunModal(const DialogTemplate& t, HWND owner = nullptr) {
  return DialogManager::Get().RunDialog(t, owner, RecordingProc, 0);
}

// Truncation would turn 3.5 into 3, and adding a half and rounding down would turn -3.5 into -3;
// the second and fourth expectations rule out both. The second half converts a whole template and
// measures it as the backend sees it.
TEST(DialogManager, ConvertsDialogUnitsWithTheFontsBaseUnitsRoundingHalfAway) {
  EXPECT_EQ(vesk::platform::DialogUnitsToPixels(1, 7, 4), 2);    // 1.75
  EXPECT_EQ(vesk::platform::DialogUnitsToPixels(2, 7, 4), 4);    // 3.5
  EXPECT_EQ(vesk::platform::DialogUnitsToPixels(3, 7, 4), 5);    // 5.25
  EXPECT_EQ(vesk::platform::DialogUnitsToPixels(-2, 7, 4), -4);  // -3.5
  EXPECT_EQ(vesk::platform::DialogUnitsToPixels(9, 13, 8), 15);  // 14.625

  // The callbacks capture this by reference. It is still null while the script is being built and
  // gets its value when Install returns, before RunModal plays the first action.
  H* driver = nullptr;
  vesk::platform::PixelRect client, button;
  driver = Install({H::Inspect([&] {
                      client = driver->FindDialog("units")->dialog.client;
                      button = driver->FindControl("units", kDone)->control.rect;
                    }),
                    H::Click(kDone)});
  TheRecorder().handler = EndOnDoneOrCancel;
  auto t =
      Dialog("units", {Item(kDone, BS_PUSHBUTTON | WS_TABSTOP, "done", 0x80, 8, 161, 167, 37)});
  t.cx = 187;
  t.cy = 216;
  ASSERT_EQ(RunModal(t), 7);
  EXPECT_TRUE(driver->errors().empty());
  // Base units 7 x 16: x * 7 / 4 and y * 16 / 8, each value on its own.
  EXPECT_EQ(client, (vesk::platform::PixelRect{0, 0, 327, 432}));    // 327.25
  EXPECT_EQ(button, (vesk::platform::PixelRect{14, 322, 292, 74}));  // 14, 292.25
}

TEST(DialogManager, SendsInitDialogThenButtonCommandsWithIdAndBnClicked) {
  H* driver = Install({H::Click(kDone)});
  HWND button = nullptr;
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      button = GetDlgItem(hwnd, kDone);
      // wParam names the control that gets the focus: the first tab stop.
      EXPECT_EQ(reinterpret_cast<HWND>(wParam), button);
    }
    return EndOnDoneOrCancel(hwnd, message, wParam, lParam);
  };
  // A nonzero value, so that a parameter lost on the way to WM_INITDIALOG's lParam cannot pass as
  // 0.
  const LPARAM param = 0x1234;
  const INT_PTR result = DialogManager::Get().RunDialog(
      Dialog("init", {Item(kDone, BS_PUSHBUTTON | WS_TABSTOP, "done")}), nullptr, RecordingProc,
      param);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(driver->errors().empty());
  const auto& log = TheRecorder().log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(log[0].lParam, param);
  EXPECT_EQ(log[1].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(LOWORD(log[1].wParam), kDone);
  EXPECT_EQ(HIWORD(log[1].wParam), BN_CLICKED);
  EXPECT_EQ(reinterpret_cast<HWND>(log[1].lParam), button);
  EXPECT_EQ(log.back().message, static_cast<UINT>(WM_DESTROY));
}

TEST(DialogManager, AutoRadioButtonsAreExclusiveWithinTheirGroupOnly) {
  // Two groups of three, as in the main dialog: a WS_GROUP radio starts each.
  HWND dialog = nullptr;
  // One digit per radio button in the order 4, 5, 6, 11, 12, 13, so "010010" means that 5 and 12
  // are checked.
  auto states = [&] {
    std::string s;
    for (int id : {4, 5, 6, 11, 12, 13})
      s += IsDlgButtonChecked(dialog, id) == BST_CHECKED ? '1' : '0';
    return s;
  };
  struct Step {
    int click;
    const char* expected;
  };
  // Each row builds on the state the row before left. After 5, clicking 12 adds a mark in the
  // second group and leaves the first alone ("010010"); clicking 6 then moves the first group's
  // mark and keeps 12 ("001010").
  const Step steps[] = {
      {5, "010000"},  {12, "010010"}, {6, "001010"},
      {6, "001010"},  // clicking a checked one keeps it
      {13, "001001"}, {4, "100001"},  {11, "100100"},
  };
  std::vector<H::Action> script;
  H* driver = nullptr;
  for (const Step& step : steps) {
    script.push_back(H::Click(step.click));
    // step is copied because the callback runs later, inside the modal loop; dialog and driver are
    // taken by reference because they have no value yet.
    script.push_back(H::Inspect([&, step] {
      SCOPED_TRACE(step.click);
      EXPECT_EQ(states(), step.expected);
      // The backend was told the same.
      std::string shown;
      for (int id : {4, 5, 6, 11, 12, 13})
        shown += driver->FindControl("radio", id)->checked ? '1' : '0';
      EXPECT_EQ(shown, step.expected);
    }));
  }
  script.push_back(H::Click(kDone));
  driver = Install(script);
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) dialog = hwnd;
    return EndOnDoneOrCancel(hwnd, message, wParam, lParam);
  };
  const DWORD radio = BS_AUTORADIOBUTTON | BS_PUSHLIKE;
  // WS_GROUP on 11 is what ends the first set: without it 4 to 13 would be one run, and clicking
  // 12 would clear 5.
  RunModal(
      Dialog("radio",
             {Item(-1, BS_GROUPBOX | WS_GROUP, "units"), Item(-1, BS_GROUPBOX | WS_GROUP, "rates"),
              Item(4, radio | WS_GROUP), Item(5, radio), Item(6, radio), Item(11, radio | WS_GROUP),
              Item(12, radio), Item(13, radio), Item(kDone, BS_PUSHBUTTON | WS_TABSTOP)}));
  // The streamed part is evaluated when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(driver->errors().empty()) << driver->errors().front();
  EXPECT_EQ(driver->actionsLeft(), 0u);
  // Every click reached the procedure, radio buttons included.
  EXPECT_EQ(TheRecorder().Commands(), (std::vector<int>{5, 12, 6, 6, 13, 4, 11, kDone}));
}

TEST(DialogManager, TabMovesAmongVisibleEnabledTabStopsInTemplateOrder) {
  // a: tab stop; b: radio, no tab stop; c: hidden tab stop; d: disabled tab
  // stop; e: tab stop.
  auto focused = [](H* d) {
    // 0 stands for no focused control, so a lost focus fails the comparison instead of
    // dereferencing null.
    return d->FocusedControl("tab") ? d->FocusedControl("tab")->control.id : 0;
  };
  H* driver = nullptr;
  struct Step {
    H::Action action;
    int expectedFocus;
  };
  // Each action is followed by a check of the focus, so a row starts from the control the row
  // before ended on. Clicking 2 also checks that radio button, which turns it into a tab stop;
  // rows added after the last one have to count it in.
  const std::vector<Step> steps = {
      {H::Inspect([] {}), 1},        // initial focus: the first tab stop
      {H::Press(Key::Tab), 5},       // skips 2 (no tab stop), 3 (hidden), 4 (disabled)
      {H::Press(Key::Tab), 1},       // wraps
      {H::Press(Key::ShiftTab), 5},  // backwards, wrapping
      {H::Press(Key::ShiftTab), 1}, {H::Click(2), 2},  // a click focuses even a non-tab-stop
      {H::Press(Key::Tab), 5},                         // and Tab goes on from there
  };
  std::vector<H::Action> script;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script.push_back(steps[i].action);
    script.push_back(H::Inspect([&, i] {
      SCOPED_TRACE(i);
      EXPECT_EQ(focused(driver), steps[i].expectedFocus);
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), steps[i].expectedFocus);
    }));
  }
  script.push_back(H::Press(Key::Escape));
  driver = Install(script);
  TheRecorder().handler = EndOnDoneOrCancel;
  auto hidden = Item(3, BS_PUSHBUTTON | WS_TABSTOP);
  // Clearing WS_VISIBLE leaves WS_TABSTOP set, so it is the visibility test alone that makes Tab
  // pass over 3.
  hidden.style &= ~static_cast<std::uint32_t>(WS_VISIBLE);
  EXPECT_EQ(RunModal(Dialog(
                "tab", {Item(1, BS_PUSHBUTTON | WS_TABSTOP), Item(2, BS_AUTORADIOBUTTON | WS_GROUP),
                        hidden, Item(4, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED),
                        Item(5, BS_DEFPUSHBUTTON | WS_TABSTOP)})),
            2);
  EXPECT_TRUE(driver->errors().empty());
}

TEST(DialogManager, ACheckedRadioButtonIsATabStopWhileChecked) {
  // 1 and 9: push button tab stops around the auto radio group 2, 3, 4 (no
  // WS_TABSTOP in the template). Checking a radio button, by click or by
  // CheckRadioButton, makes it the group's tab stop.
  auto focused = [](H* d) {
    return d->FocusedControl("radio tab") ? d->FocusedControl("radio tab")->control.id : 0;
  };
  H* driver = nullptr;
  std::vector<int> seen;
  auto look = [&] { return H::Inspect([&] { seen.push_back(focused(driver)); }); };
  // The trace: 1, Tab to 9; click 3, then Tab to 9, to 1 and back into the group at 3.
  // CheckRadioButton then moves the mark to 4 while the focus stays on 3, so the next Tab goes to
  // 4. The double Tab passes 9 unrecorded and stops at 1, and one more reaches 4.
  driver = Install({look(), H::Press(Key::Tab), look(),  // nothing checked: 1, 9
                    H::Click(3), H::Press(Key::Tab), look(), H::Press(Key::Tab), look(),
                    H::Press(Key::Tab), look(),  // 3 checked: 9, 1, 3
                    H::Inspect([&] { CheckRadioButton(GetParent(GetFocus()), 2, 4, 4); }),
                    H::Press(Key::Tab), look(), H::Press(Key::Tab), H::Press(Key::Tab), look(),
                    H::Press(Key::Tab), look(),  // 4 checked: 4, 1, 4
                    H::Press(Key::Escape)});
  TheRecorder().handler = EndOnDoneOrCancel;
  const DWORD radio = BS_AUTORADIOBUTTON;
  EXPECT_EQ(RunModal(Dialog("radio tab", {Item(1, BS_PUSHBUTTON | WS_TABSTOP),
                                          Item(2, radio | WS_GROUP), Item(3, radio), Item(4, radio),
                                          Item(9, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP)})),
            2);
  EXPECT_TRUE(driver->errors().empty());
  EXPECT_EQ(seen, (std::vector<int>{1, 9, 9, 1, 3, 4, 1, 4}));
}

TEST(DialogManager, WithoutTabStopsTheFirstControlGetsTheFocusAndAnEditItsTextSelected) {
  // 1: a hidden tab stop, 2: a disabled edit, 3: an edit, no tab stop.
  H* driver = nullptr;
  int focused = 0;
  // Both flags start at the opposite of what is expected, so the test fails if the callback never
  // runs.
  bool selectedAtStart = false, selectedAfterSetText = true;
  int initDialogFocus = 0;
  driver = Install({H::Inspect([&] {
                      const auto* f = driver->FocusedControl("first");
                      focused = f ? f->control.id : 0;
                      selectedAtStart = f && f->allSelected;
                      SetWindowTextA(GetFocus(), "new text");
                      selectedAfterSetText = driver->FocusedControl("first")->allSelected;
                    }),
                    H::Press(Key::Escape)});
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    // wParam names the control about to get the focus; it must match the one the backend later
    // reports, 3 in both cases.
    if (message == WM_INITDIALOG) initDialogFocus = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
    return EndOnDoneOrCancel(hwnd, message, wParam, lParam);
  };
  auto hidden = Item(1, ES_AUTOHSCROLL | WS_TABSTOP, "", 0x0081);
  hidden.style &= ~static_cast<std::uint32_t>(WS_VISIBLE);
  // With no usable tab stop the choice falls to the first control that can take the focus: 1 is
  // hidden, 2 is disabled, so 3 gets it.
  EXPECT_EQ(RunModal(Dialog("first", {hidden, Item(2, ES_MULTILINE | WS_DISABLED, "off", 0x0081),
                                      Item(3, ES_MULTILINE | ES_READONLY, "help", 0x0081)})),
            2);
  EXPECT_TRUE(driver->errors().empty());
  EXPECT_EQ(focused, 3);
  EXPECT_EQ(initDialogFocus, 3);
  EXPECT_TRUE(selectedAtStart);
  EXPECT_FALSE(selectedAfterSetText);
}

TEST(DialogManager, DialogKeysAndCloseRequests) {
  // Each row: the controls' setup, where the focus goes, the key, and the
  // command the procedure then sees (0: none).
  struct Case {
    const char* name;
    std::vector<DialogItemTemplate> items;
    std::vector<H::Action> actions;
    std::vector<int> commands;  // what the procedure is sent, before kDone
  };
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
  const DWORD def = BS_DEFPUSHBUTTON | WS_TABSTOP;
  const DWORD radio = BS_AUTORADIOBUTTON | WS_GROUP;
  auto disabled = [](DialogItemTemplate item) {
    item.style |= WS_DISABLED;
    return item;
  };
  using enum Key;
  // A click on radio button 9 moves the focus off the push buttons, and is itself a command, hence
  // the leading 9. Enter then picks 11 over 12 because it comes first. IDOK is sent though no
  // control has that id, but a default button that is disabled gives nothing, not IDOK.
  const std::vector<Case> cases = {
      {"escape is IDCANCEL", {Item(10, def)}, {H::Press(Escape)}, {IDCANCEL}},
      {"close request: WM_CLOSE, then IDCANCEL", {Item(10, def)}, {H::Close()}, {IDCANCEL}},
      {"enter presses the initially focused button",
       {Item(10, push), Item(11, def)},
       {H::Press(Enter)},
       {10}},
      {"enter presses the push button tabbed to",
       {Item(10, def), Item(11, push)},
       {H::Press(Tab), H::Press(Enter)},
       {11}},
      {"enter elsewhere: the first default button",
       {Item(9, radio), Item(10, push), Item(11, def), Item(12, def)},
       {H::Click(9), H::Press(Enter)},
       {9, 11}},
      {"enter without a default button: IDOK",
       {Item(9, radio), Item(10, push)},
       {H::Click(9), H::Press(Enter)},
       {9, IDOK}},
      {"enter with the default button disabled: nothing",
       {Item(9, radio), disabled(Item(11, def))},
       {H::Click(9), H::Press(Enter)},
       {9}},
      {"enter in a multi-line edit that wants it: nothing",
       {Item(30, ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, "", 0x0081), Item(11, def)},
       {H::Press(Enter)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<H::Action> script = c.actions;
    script.push_back(H::Click(kDone));
    H* driver = Install(script);
    // EndOnDoneOrCancel would end the dialog at IDCANCEL with 2. Here it stays up, which shows
    // that neither Escape nor a close request destroys it unless the procedure says so, and the
    // closing click on kDone still gets its turn.
    TheRecorder().handler = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) return TRUE;
      if (message == WM_COMMAND && LOWORD(wParam) == kDone) return EndDialog(hwnd, 7);
      return FALSE;  // IDCANCEL and the rest: not handled, the dialog stays
    };
    auto items = c.items;
    // No WS_TABSTOP and last in the template, so this button takes no part in the initial focus or
    // in Tab.
    items.push_back(Item(kDone, BS_PUSHBUTTON));
    EXPECT_EQ(RunModal(Dialog("keys", items, WS_POPUP | WS_CAPTION | WS_SYSMENU)), 7);
    EXPECT_TRUE(driver->errors().empty());
    std::vector<int> expected = c.commands;
    expected.push_back(kDone);
    EXPECT_EQ(TheRecorder().Commands(), expected);
    bool sawClose = false;
    for (const Message& m : TheRecorder().log) sawClose |= m.message == WM_CLOSE;
    // WM_CLOSE belongs to the close request alone; Escape leads to IDCANCEL without it.
    EXPECT_EQ(sawClose, c.actions.back().type == H::Action::Type::Close);
  }
}

TEST(DialogManager, ClickingADisabledButtonIsAScriptErrorNotACommand) {
  // The refused click is the one action. It is recorded as an error and ends the session, so the
  // dialog returns -1 and not 7 or 2.
  H* driver = Install({H::Click(10)});
  TheRecorder().handler = EndOnDoneOrCancel;
  auto item = Item(10, BS_PUSHBUTTON | WS_DISABLED);
  EXPECT_EQ(RunModal(Dialog("disabled", {item})), -1);  // the session ended
  ASSERT_EQ(driver->errors().size(), 1u);
  EXPECT_TRUE(TheRecorder().Commands().empty());
}

TEST(DialogManager, ModalLoopsNestAndOwnedModalsDisableTheirOwnerOnly) {
  // The outer dialog's button 20 opens an inner dialog (owned or not), 21 a
  // message box (owned or not); each row checks the outer dialog's enabled
  // state while the inner window is up and after it is gone.
  struct Case {
    const char* name;
    int button;
    bool owned;
    H::Action answerInner;
  };
  // 20 and 22 open a dialog, 21 and 23 a message box; in each pair the lower number passes the
  // outer dialog as owner, the higher passes null.
  const Case cases[] = {
      {"owned dialog", 20, true, H::Press(Key::Escape, "inner")},
      {"unowned dialog", 22, false, H::Press(Key::Escape, "inner")},
      {"owned message box", 21, true, H::Answer(IDOK)},
      {"unowned message box", 23, false, H::Answer(IDOK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND outer = nullptr;
    INT_PTR innerResult = 0;
    // The first Inspect plays in the inner window's loop, because the outer handler is still
    // inside its WM_COMMAND call at that point. The second comes after the answer has closed the
    // inner window and control is back in the outer loop.
    std::vector<H::Action> script = {
        H::Click(c.button, "outer"),
        H::Inspect([&] { EXPECT_EQ(IsWindowEnabled(outer), c.owned ? FALSE : TRUE); }),
        c.answerInner,
        H::Inspect([&] { EXPECT_EQ(IsWindowEnabled(outer), TRUE); }),
        H::Click(kDone, "outer"),
    };
    H* driver = Install(script);
    static auto innerTemplate = Dialog("inner", {Item(1, BS_PUSHBUTTON)});
    TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      // Both dialogs share this handler. Without the null check the inner dialog's WM_INITDIALOG
      // would overwrite outer, and the enabled checks would look at the wrong window.
      if (message == WM_INITDIALOG && !outer) outer = hwnd;
      if (hwnd == outer && message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
          case 20:
            innerResult = DialogManager::Get().RunDialog(innerTemplate, hwnd, RecordingProc, 0);
            return TRUE;
          case 22:
            innerResult = DialogManager::Get().RunDialog(innerTemplate, nullptr, RecordingProc, 0);
            return TRUE;
          case 21: innerResult = MessageBoxA(hwnd, "text", "caption", MB_OK); return TRUE;
          case 23: innerResult = MessageBoxA(nullptr, "text", "caption", MB_OK); return TRUE;
        }
      }
      return EndOnDoneOrCancel(hwnd, message, wParam, lParam);
    };
    EXPECT_EQ(RunModal(Dialog("outer", {Item(20, BS_PUSHBUTTON), Item(21, BS_PUSHBUTTON),
                                        Item(22, BS_PUSHBUTTON), Item(23, BS_PUSHBUTTON),
                                        Item(kDone, BS_PUSHBUTTON)})),
              7);
    EXPECT_TRUE(driver->errors().empty()) << driver->errors().front();
    EXPECT_EQ(innerResult, c.button == 20 || c.button == 22 ? 2 : IDOK);
    if (c.button == 21 || c.button == 23) {
      ASSERT_EQ(driver->messageBoxes().size(), 1u);
      EXPECT_EQ(driver->messageBoxes()[0].ownerCaption, c.owned ? "outer" : "");
    } else {
      ASSERT_EQ(driver->dialogsShown().size(), 2u);
      EXPECT_EQ(driver->dialogsShown()[1].ownerCaption, c.owned ? "outer" : "");
      if (c.owned) {
        // The owner has to be disabled before the inner dialog is shown, not afterwards.
        EXPECT_FALSE(driver->dialogsShown()[1].ownerEnabled);
      }
    }
  }
}

TEST(DialogManager, AnOwnerThatWasAlreadyDisabledStaysDisabled) {
  HWND outer = nullptr;
  H* driver = Install({H::Click(20), H::Answer(IDOK),
                       H::Inspect([&] { EXPECT_EQ(IsWindowEnabled(outer), FALSE); })});
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) outer = hwnd;
    if (message == WM_COMMAND && LOWORD(wParam) == 20) {
      // Disabled by hand before the box opens. A message box that enabled its owner
      // unconditionally on closing would fail the check after it; the former state has to come
      // back instead.
      EnableWindow(hwnd, FALSE);
      MessageBoxA(hwnd, "t", "c", MB_OK);
      EXPECT_EQ(IsWindowEnabled(hwnd), FALSE);
      EnableWindow(hwnd, TRUE);
      EndDialog(hwnd, 3);
    }
    return FALSE;
  };
  EXPECT_EQ(RunModal(Dialog("outer", {Item(20, BS_PUSHBUTTON)})), 3);
  EXPECT_TRUE(driver->errors().empty());
}

TEST(DialogManager, MessageBoxTypesBecomeButtonsAndEscapeResults) {
  struct Case {
    UINT type;
    std::vector<int> buttons;
    // Yes/No and Abort/Retry/Ignore offer no cancel, so Escape has no result; a lone OK button
    // answers Escape with IDOK.
    std::optional<int> escape;
    vesk::platform::MessageBoxIcon icon;
  };
  using vesk::platform::MessageBoxIcon;
  const Case cases[] = {
      {MB_OK, {IDOK}, IDOK, MessageBoxIcon::None},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL, MessageBoxIcon::Question},
      {MB_YESNO | MB_ICONHAND, {IDYES, IDNO}, std::nullopt, MessageBoxIcon::Error},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL, MessageBoxIcon::None},
      {MB_ABORTRETRYIGNORE | MB_ICONASTERISK,
       {IDABORT, IDRETRY, IDIGNORE},
       std::nullopt,
       MessageBoxIcon::Information},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    H* driver = Install({H::Answer(c.buttons.back())});
    EXPECT_EQ(MessageBoxA(nullptr, "本文", nullptr, c.type), c.buttons.back());
    ASSERT_EQ(driver->messageBoxes().size(), 1u);
    const auto& params = driver->messageBoxes()[0].params;
    EXPECT_EQ(params.caption, "エラー");  // the caption of a NULL caption
    EXPECT_EQ(params.text, "本文");
    std::vector<int> results;
    for (const auto& b : params.buttons) results.push_back(b.result);
    EXPECT_EQ(results, c.buttons);
    EXPECT_EQ(params.escapeResult, c.escape);
    EXPECT_EQ(params.icon, c.icon);
  }
}

TEST(DialogManager, AnEndedSessionEndsEveryLoopAndLaterCallsFail) {
  // The script runs out inside a nested dialog: both loops end with -1.
  INT_PTR inner = 0;
  // One action, used up by opening the inner dialog, which then finds nothing left to play.
  H* driver = Install({H::Click(20)});
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND && LOWORD(wParam) == 20) {
      inner = DialogManager::Get().RunDialog(Dialog("inner", {}), hwnd, RecordingProc, 0);
      return TRUE;
    }
    return FALSE;
  };
  // The handler returned TRUE and nobody called EndDialog: the loop gives -1 because the session
  // is over, and that ends the outer loop as well as the inner one.
  EXPECT_EQ(RunModal(Dialog("outer", {Item(20, BS_PUSHBUTTON)})), -1);
  EXPECT_EQ(inner, -1);
  EXPECT_TRUE(driver->scriptExhausted());
  // 0 is MessageBoxA's failure value, which no button has as its id.
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK), 0);
  EXPECT_EQ(RunModal(Dialog("later", {})), -1);
}

TEST(DialogManager, WindowTextAndControlLookup) {
  H* driver = Install({H::Inspect([] {}), H::Press(Key::Escape)});
  HWND dialog = nullptr;
  TheRecorder().handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      dialog = hwnd;
      EXPECT_EQ(GetDlgItem(hwnd, 999), nullptr);
      HWND edit = GetDlgItem(hwnd, 30);
      EXPECT_NE(edit, nullptr);
      EXPECT_EQ(GetDlgCtrlID(edit), 30);
      EXPECT_EQ(GetParent(edit), hwnd);
      EXPECT_EQ(SetWindowTextA(edit, "一行目\r\n二行目"), TRUE);
      char buffer[8];
      // Lengths count UTF-8 bytes: three characters of three bytes, CR LF and three more make 9 +
      // 2 + 9 = 20. Seven bytes plus the NUL fill the buffer, and the cut falls one byte into the
      // third character.
      EXPECT_EQ(GetWindowTextA(edit, buffer, sizeof buffer), 7);  // truncated to 7 bytes
      EXPECT_EQ(GetWindowTextLengthA(edit), 20);
    }
    return EndOnDoneOrCancel(hwnd, message, wParam, lParam);
  };
  auto edit = Item(30, ES_MULTILINE | ES_READONLY | WS_VSCROLL, "", 0x0081);
  EXPECT_EQ(RunModal(Dialog("text", {edit})), 2);
  EXPECT_TRUE(driver->errors().empty());
  // The handle is dead after the dialog: calls fail instead of touching anything.
  EXPECT_EQ(SetWindowTextA(dialog, "x"), FALSE);
  EXPECT_EQ(IsWindow(dialog), FALSE);
}

}  // namespace
