// The run command's writer. See output_writer.h.

#include "model/output_writer.h"

#include <cstddef>

#include "files/number_format.h"
#include "files/series_writer.h"

namespace vesk {

OutputFile OpenOutputFile(const char* path) {
  OutputFile fout;
  fout.file = AtomicFile::Create(path, &fout.error);
  return fout;
}

bool WriteOutput(OutputFile& fout, const AppState& state) {
  if (!fout.file || !fout.file->stream()) return false;
  if (state.sampleCount < 0 || state.sampleCount > kSeriesCapacity) return false;
  std::ostream& out = fout.file->stream();
  char line[kMaxLineLength];
  for (std::int32_t j = 0; j < state.sampleCount; ++j) {
    const std::size_t n =
        FormatLines({&state.resampled[static_cast<std::size_t>(j)], 1}, kDefaultDigits, line);
    out.write(line, static_cast<std::streamsize>(n));
    out.flush();
    if (!out) return false;
  }
  return true;
}

bool CommitOutput(OutputFile& fout) {
  if (!fout.file) return false;
  const bool ok = fout.file->Commit(&fout.error);
  fout.file.reset();
  return ok;
}

}  // namespace vesk
