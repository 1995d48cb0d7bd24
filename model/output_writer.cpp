// The run command's writer. See output_writer.h.

#include "model/output_writer.h"

#include <cstddef>

#include "files/number_format.h"
#include "files/series_writer.h"

namespace vesk {

std::ofstream OpenOutputFile(const char* path) {
  return std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc);
}

bool WriteOutput(std::ofstream& fout, const AppState& state) {
  if (!fout.is_open() || !fout) return false;
  if (state.sampleCount < 0 || state.sampleCount > kSeriesCapacity) return false;
  char line[kMaxLineLength];
  for (std::int32_t j = 0; j < state.sampleCount; ++j) {
    const std::size_t n = FormatLines({&state.resampled[static_cast<std::size_t>(j)], 1}, kDefaultDigits, line);
    fout.write(line, static_cast<std::streamsize>(n));
    fout.flush();
    if (!fout) return false;
  }
  return true;
}

}  // namespace vesk
