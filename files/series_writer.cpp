// A series of doubles as text. See series_writer.h.

#include "files/series_writer.h"

#include <cstddef>
#include <string>

#include "files/number_format.h"

namespace vesk {

bool WriteSeries(std::ostream& out, std::span<const double> values, int digits) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  constexpr std::size_t kLine = kMaxFormattedLength + 2;
  if (!out) return false;
  std::string block(kBlock + kLine, '\0');
  std::size_t used = 0;
  for (const double value : values) {
    used += FormatNumber(value, digits, block.data() + used);
    block[used++] = '\r';
    block[used++] = '\n';
    if (used >= kBlock) {
      if (!out.write(block.data(), static_cast<std::streamsize>(used))) return false;
      used = 0;
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(used));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vesk
