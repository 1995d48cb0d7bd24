// What vesk-resample needs from the system it runs on, so that it behaves
// alike on Linux and Windows: the arguments in UTF-8 and standard streams
// that pass bytes through unchanged.
//
// process_posix.cpp implements this for Linux, process_win.cpp for Windows
// and process_web.cpp for the browser page (web/), where the page hands
// the module its arguments and collects its streams.

#ifndef VESK_OS_PROCESS_H_
#define VESK_OS_PROCESS_H_

#include <string>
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

}  // namespace vesk

#endif  // VESK_OS_PROCESS_H_
