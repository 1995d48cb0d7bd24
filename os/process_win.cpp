// vesk-resample on Windows.
//
// - Arguments: taken from the UTF-16 command line and converted to UTF-8,
//   so that every name arrives whole on every Windows; the manifest's UTF-8
//   code page alone makes argv UTF-8 only from Windows 10 1903 on.
// - All three standard streams in binary mode: the C runtime's text mode
//   would turn the "\r\n" of every output line into "\r\r\n", drop the
//   byte 0x1A and what follows it from the input, and (on a console) pass
//   messages through the C locale's code page.
// - A console shows standard error's UTF-8 (output code page 65001) while
//   the program runs; the console's own code page comes back at exit.
//   Standard error gets a buffer, which std::cerr empties after every
//   insertion: unbuffered, the runtime writes byte by byte, and a console
//   cannot decode a character whose bytes come in separate writes.
// - std::cin is untied from std::cout: the tie flushes std::cout before every
//   read of std::cin, and the command reads its input while its results are
//   being written; under the Windows C runtime that flush from the reading
//   side locked up against the writing one (seen under Wine: a long input on
//   standard input, the result to standard output). The tie serves prompts,
//   and the command has none.

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "os/process.h"

namespace vesk {
namespace {

UINT consoleOutputCodePage = 0;  // 0: not changed

void RestoreConsoleCodePage() {
  if (consoleOutputCodePage != 0) SetConsoleOutputCP(consoleOutputCodePage);
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace

std::vector<std::string> PrepareProcess(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::setvbuf(stderr, nullptr, _IOFBF, 4096);
  std::cin.tie(nullptr);

  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    const UINT previous = GetConsoleOutputCP();
    if (previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      consoleOutputCodePage = previous;
      std::atexit(RestoreConsoleCodePage);
    }
  }

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned ConsoleCodePage() {
  if (consoleOutputCodePage != 0) return consoleOutputCodePage;
  if (const UINT page = GetConsoleOutputCP(); page != 0) return page;
  // No console: the system's OEM code page, which consoles start in. Not
  // GetOEMCP(), which the manifest's UTF-8 code page makes 65001 too.
  DWORD page = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(wchar_t)) == 0) {
    return 0;
  }
  return page;
}

std::optional<std::string> Utf8FromCodePage(std::string_view bytes, unsigned page) {
  if (page == 0 || page == CP_UTF8) return std::nullopt;
  if (bytes.empty()) return std::string();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // Refused where a byte is no character of the page (not every page can
  // say so: then every byte is taken as the page maps it).
  DWORD flags = MB_ERR_INVALID_CHARS;
  int wide = MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
  if (wide == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    wide = MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
  }
  if (wide <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  if (MultiByteToWideChar(page, flags, bytes.data(), size, text.data(), wide) != wide) {
    return std::nullopt;
  }
  const int utf8 = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (utf8 <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(utf8), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), utf8, nullptr, nullptr);
  return out;
}

}  // namespace vesk
