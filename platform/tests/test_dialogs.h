// Helpers for the dialog manager tests: templates built in code and a
// dialog procedure that records what it is sent.

#ifndef VESK_PLATFORM_TESTS_TEST_DIALOGS_H_
#define VESK_PLATFORM_TESTS_TEST_DIALOGS_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_manager.h"
#include "platform/headless/headless_driver.h"
#include "platform/res/resources.h"

namespace vesk::platform::dialog_test {

inline DialogItemTemplate Item(int id, DWORD style, std::string text = {},
                               std::uint16_t atom = 0x0080, std::int16_t x = 0, std::int16_t y = 0,
                               std::int16_t cx = 10, std::int16_t cy = 10) {
  DialogItemTemplate item;
  item.id = id;
  item.style = static_cast<std::uint32_t>(WS_CHILD | WS_VISIBLE | style);
  item.text = std::move(text);
  item.classAtom = atom;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

inline DialogTemplate Dialog(std::string caption, std::vector<DialogItemTemplate> items,
                             DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME) {
  DialogTemplate t;
  t.extended = true;
  t.style = static_cast<std::uint32_t>(style);
  t.cx = 100;
  t.cy = 50;
  t.title = std::move(caption);
  t.items = std::move(items);
  return t;
}

struct Message {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The procedure of every test dialog: logs each message, then asks
// `handler` (default: FALSE for everything).
struct Recorder {
  std::vector<Message> log;
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;

  std::vector<int> Commands() const {
    std::vector<int> ids;
    for (const Message& m : log) {
      if (m.message == WM_COMMAND) ids.push_back(LOWORD(m.wParam));
    }
    return ids;
  }
};

inline Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

inline INT_PTR CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder& r = TheRecorder();
  r.log.push_back({hwnd, message, wParam, lParam});
  return r.handler ? r.handler(hwnd, message, wParam, lParam) : FALSE;
}

// Installs a fresh headless driver with `script` and a fresh recorder; the
// returned driver stays owned by the manager until the next install.
inline HeadlessDriver* Install(std::vector<HeadlessDriver::Action> script) {
  auto driver = std::make_unique<HeadlessDriver>(std::move(script));
  HeadlessDriver* raw = driver.get();
  DialogManager::Get().InstallDriver(std::move(driver));
  TheRecorder() = Recorder{};
  return raw;
}

}  // namespace vesk::platform::dialog_test

#endif  // VESK_PLATFORM_TESTS_TEST_DIALOGS_H_
