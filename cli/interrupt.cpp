// Cleaning up after an interruption. See interrupt.h.

#include "cli/interrupt.h"

#include "files/atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace vesk {

#ifdef _WIN32

namespace {

BOOL WINAPI OnConsoleEvent(DWORD) {
  RemoveUnfinishedFiles();
  return FALSE;  // and then the default: the process ends
}

}  // namespace

void RemoveUnfinishedFilesOnInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

#else

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

extern "C" void OnSignal(int signal) {
  RemoveUnfinishedFiles();
  // The signal's own ending (and exit status) follows.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

}  // namespace

void RemoveUnfinishedFilesOnInterrupt() {
  for (const int signal : kSignals) {
    struct sigaction previous = {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // ignored by the caller: stays so
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

#endif

}  // namespace vesk
