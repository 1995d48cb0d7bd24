// What vesk-resample needs from the system it runs on, so that it behaves
// alike on Linux and Windows: the arguments in UTF-8 and standard streams
// that pass bytes through unchanged.
//
// process_posix.cpp implements this for Linux, process_win.cpp for Windows
// and process_web.cpp for the browser page (web/), where the page hands
// the module its arguments and collects its streams.

#ifndef VESK_OS_PROCESS_H_
#define VESK_OS_PROCESS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Call once, first thing in main(), with main's arguments. Returns the
// arguments, program name first, each as UTF-8. The standard streams then
// pass bytes unchanged (on Windows: binary mode, so "\n" stays "\n" and
// "\r\n" is never "\r\r\n"). Messages on standard error are UTF-8, and a
// console shows them as such while the program runs. On Linux it also sets
// glibc's allocator up for large blocks.
std::vector<std::string> PrepareProcess(int argc, char** argv);

// True when standard error is a terminal (a console on Windows), where a
// person watches; false for a file or a pipe.
bool StandardErrorIsTerminal();

// On Windows, the code page that text a command wrote in this console is
// in (`dir /b > list.txt` writes in the console's output code page): that
// of the console before PrepareProcess set it to UTF-8, or the system's
// OEM code page (the system locale's, which the UTF-8 code page of the
// manifest leaves alone) where there is no console. 0 elsewhere, where
// names are bytes and no code page applies.
unsigned ConsoleCodePage();

// `bytes` read in code page `page` (Windows), as UTF-8; nothing when they
// are not text of that page, when `page` is UTF-8 itself or 0, and on the
// other systems.
std::optional<std::string> Utf8FromCodePage(std::string_view bytes, unsigned page);

}  // namespace vesk

#endif  // VESK_OS_PROCESS_H_
