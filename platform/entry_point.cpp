// The process entry point: starts the backend and calls WinMain.

#include <windows.h>

#include <string>

#include "platform/dialog_manager.h"

int main(int argc, char** argv) {
  auto& manager = vesk::platform::DialogManager::Get();
  manager.SetProcessArguments(argc, argv);
  // A backend that cannot start (no display) has said why on stderr.
  if (!manager.EnsureDriver()) return 1;

  // WinMain's command line: the arguments after the program name.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int result =
      WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  manager.ShutDown();
  return result;
}
