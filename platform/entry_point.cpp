// The process entry point: starts the backend and calls WinMain.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/dialog_manager.h"

int main(int argc, char** argv) {
  auto& manager = vesk::platform::DialogManager::Get();
  manager.SetProcessArguments(argc, argv);
  if (!manager.EnsureDriver()) {
    std::fputs(
        "vesk: cannot open a window here (no display?).\n"
        "  Run it on a desktop, or under a virtual display: xvfb-run vesk\n"
        "  Without windows, resample a file with: vesk-resample --help\n",
        stderr);
    return 1;
  }

  // WinMain's command line: the arguments after the program name.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  manager.ShutDown();
  return result;
}
