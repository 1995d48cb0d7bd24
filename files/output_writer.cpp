// The run command's writer. See output_writer.h.

#include "files/output_writer.h"

#include <cstddef>

#include "files/number_format.h"

namespace vesk {

std::ofstream OpenOutputFile(const char* path) {
  return std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc);
}

bool WriteOutput(std::ofstream& fout, const AppState& state) {
  if (!fout.is_open() || !fout) return false;
  if (state.sampleCount < 0 || state.sampleCount > kSeriesCapacity) return false;
  char line[kMaxFormattedLength + 2];
  for (std::int32_t j = 0; j < state.sampleCount; ++j) {
    std::size_t n = FormatNumber(state.resampled[static_cast<std::size_t>(j)], kDefaultDigits, line);
    line[n++] = '\r';
    line[n++] = '\n';
    fout.write(line, static_cast<std::streamsize>(n));
    fout.flush();
    if (!fout) return false;
  }
  return true;
}

}  // namespace vesk
