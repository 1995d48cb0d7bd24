// Loading of the drawing module on POSIX systems. See plot_loader.h.

#include "writers/plot_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "plot/vesk_plot.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The places the module may be, in the order they are tried.
std::vector<fs::path> ModuleCandidates() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without the executable's path there is no folder to try, and LoadModule then reports the
  // module as not installed.
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / VESK_PLOT_MODULE_NAME,
          (dir / VESK_PLOT_MODULE_DIR / VESK_PLOT_MODULE_NAME).lexically_normal()};
}

bool ReadAt(int fd, void* out, std::size_t size, off_t at) {
  // A short read counts as a failure, so on true the whole structure is filled.
  return ::pread(fd, out, size, at) == static_cast<ssize_t>(size);
}

// Whether [offset, offset + size) lies within a file of `length` bytes.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  // Subtracts rather than adds, since offset + size can wrap: offset 10 with size 2^64 - 5 would
  // sum to 5. The first test keeps length - offset from wrapping in its turn.
  return offset <= length && size <= length - offset;
}

int Collect(void* context, const void* bytes, std::size_t size) {
  // The context is the png string of DrawWithModule; appending lets the bytes come in several
  // pieces.
  static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
  return 0;
}

}  // namespace

std::string ModuleProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // A folder can be opened read-only too, and st_size is the length of the contents only for a
  // regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "not a regular file";
  const auto length = static_cast<std::uint64_t>(st.st_size);
  ElfW(Ehdr) header{};
  if (length < sizeof header) return "truncated: shorter than an ELF header";
  if (!ReadAt(fd, &header, sizeof header, 0)) return "unreadable";
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
  // The class must match this process's pointer size. The entry size must equal the structure's,
  // because the loop below steps through the table by sizeof segment.
  if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    return "not a module of this platform";
  }
  // The counts are widened to 64 bits before they are multiplied. A section table offset of 0
  // means that the file has no such table, which is allowed.
  if (!Within(header.e_phoff, std::uint64_t{header.e_phnum} * header.e_phentsize, length) ||
      (header.e_shoff != 0 &&
       !Within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, length))) {
    return "truncated: its headers end beyond the file";
  }
  for (unsigned k = 0; k < header.e_phnum; ++k) {
    ElfW(Phdr) segment{};
    if (!ReadAt(fd, &segment, sizeof segment,
                static_cast<off_t>(header.e_phoff + std::uint64_t{k} * sizeof segment))) {
      return "unreadable";
    }
    // PT_NULL entries are unused and their other fields mean nothing. The size in the file is
    // tested, not the one in memory, which may be larger for zero-filled data.
    if (segment.p_type != PT_NULL && !Within(segment.p_offset, segment.p_filesz, length)) {
      return "truncated: a segment ends beyond the file";
    }
  }
  return "";
}

namespace {

// The module's entries, or why there are none.
struct LoadedModule {
  VeskPlotPngFn draw = nullptr;
  VeskPlotPrepareFn prepare = nullptr;  // none in a module before it
  std::string error;
};

LoadedModule LoadModule() {
  LoadedModule m;
  std::string looked;
  // The first candidate that exists decides: if it is damaged or does not load, its error is
  // returned and the next one is not tried.
  for (const fs::path& path : ModuleCandidates()) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      looked += (looked.empty() ? "" : ", ") + path.string();
      continue;
    }
    if (const std::string problem = ModuleProblem(path); !problem.empty()) {
      m.error = "the drawing module " + path.string() + " is damaged (" + problem + ")";
      return m;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one gives a message now instead
    // of ending the process in the middle of a drawing.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      m.error = "the drawing module does not load: " + std::string(dlerror());
      return m;
    }
    m.draw = reinterpret_cast<VeskPlotPngFn>(dlsym(module, VESK_PLOT_ENTRY_NAME));
    m.prepare = reinterpret_cast<VeskPlotPrepareFn>(dlsym(module, VESK_PLOT_PREPARE_NAME));
    // Only the drawing entry is required; prepare may stay null, which PreparePng tests.
    if (m.draw == nullptr) {
      m.error = "the drawing module " + path.string() + " has no " VESK_PLOT_ENTRY_NAME;
    }
    return m;
  }
  m.error = "--plot needs the drawing module " VESK_PLOT_MODULE_NAME
            ", which is not installed "
            "(looked in " +
            looked + ")";
  return m;
}

// Loaded once, by PreparePng or the first picture of the run, while the
// workers of a batch wait for it; and kept: Qt is not made to be unloaded.
const LoadedModule& Module() {
  // The language runs this initializer once even when threads arrive together. A failure is kept
  // as well, so later pictures get the same error without another search.
  static const LoadedModule module = LoadModule();
  return module;
}

bool DrawWithModule(const plot::DisplayList& list, std::string& png, std::string& error) {
  const LoadedModule& module = Module();
  const VeskPlotPngFn draw = module.draw;
  if (draw == nullptr) {
    error = module.error;
    return false;
  }
  const VeskPlotList view = list.View();
  char message[512] = "";
  // Collect only appends, so bytes left from before would end up ahead of the picture.
  png.clear();
  if (draw(&view, Collect, &png, message, sizeof message) != 0) {
    // The message starts empty, so an empty one here means that the module gave no reason.
    error = message[0] != '\0' ? message : "the drawing module failed";
    return false;
  }
  return true;
}

}  // namespace

void PreparePng() {
  // A failed load is passed over here; its error stays in Module for the first DrawPng.
  if (const LoadedModule& module = Module(); module.prepare != nullptr) module.prepare();
}

DrawnPicture DrawPng(const plot::DisplayList& list) {
  DrawnPicture drawn;
  std::string png;
  // The bytes are set only on success, so a picture broken off halfway is dropped and the problem
  // alone is returned.
  if (DrawWithModule(list, png, drawn.problem)) drawn.bytes = std::move(png);
  return drawn;
}

}  // namespace vesk
