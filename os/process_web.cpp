// vesk-resample in a browser page (web/): the page passes the arguments as
// UTF-8 and collects the standard streams itself; the allocator has no
// settings to make, and no terminal watches. See process.h.

#include "os/process.h"

namespace vesk {

std::vector<std::string> PrepareProcess(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() { return false; }

unsigned ConsoleCodePage() { return 0; }

std::optional<std::string> Utf8FromCodePage(std::string_view, unsigned) { return std::nullopt; }

}  // namespace vesk
