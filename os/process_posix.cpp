// vesk-resample on Linux: arguments are bytes as the user typed them (UTF-8
// in a UTF-8 locale), streams never translate, and the allocator is set up
// for the command's large blocks.

#include "os/process.h"

#include <malloc.h>
#include <unistd.h>

namespace vesk {

std::vector<std::string> PrepareProcess(int argc, char** argv) {
  // Large blocks from the heap, and kept there when freed, in one arena for
  // all threads: the memory the parse frees is reused by the spline's
  // arrays, instead of fresh pages being mapped and faulted in for them.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_ARENA_MAX, 1);
  // The heap grows 16 MiB at a time (pages are still given only as they
  // are written): each growth holds every other thread's page faults up,
  // and with glibc's steps of 128 KiB a batch's workers, growing the heap
  // together for their first recordings, spent a fifth of their time so.
  mallopt(M_TOP_PAD, 16 << 20);
  return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

unsigned ConsoleCodePage() { return 0; }

std::optional<std::string> Utf8FromCodePage(std::string_view, unsigned) { return std::nullopt; }

}  // namespace vesk
