// The beats' files. See beats_file.h.

#include "writers/beats_file.h"

#include <algorithm>
#include <cstdint>

#include "writers/csv.h"

namespace vesk {
namespace {

constexpr unsigned kSkip = 59;
constexpr std::int64_t kLargestStep = 1023;

void PutWord(std::string& out, unsigned word) {
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>((word >> 8) & 0xFF);
}

}  // namespace

bool WriteBeatsCsv(std::ostream& out, std::span<const std::int64_t> samples,
                   std::span<const double> seconds) {
  CsvLine line;
  line.Plain("sample");
  line.Plain("time_s");
  out << line.Take();
  for (std::size_t i = 0; i < seconds.size() && out; ++i) {
    if (samples[i] >= 0) {
      line.Plain(std::to_string(samples[i]));
    } else {
      line.Empty();
    }
    line.Number(seconds[i]);
    out << line.Take();
  }
  return static_cast<bool>(out);
}

std::string MitAnnotationBytes(std::span<const std::int64_t> frames,
                               std::span<const std::uint8_t> codes) {
  std::string out;
  out.reserve(2 * frames.size() + 2);
  std::int64_t last = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::int64_t step = frames[i] - last;
    const unsigned code = static_cast<unsigned>(codes[i]) << 10;
    if (step > kLargestStep) {
      // A SKIP holds a 32-bit signed step: a longer one takes several.
      while (step > 0) {
        const std::int64_t part = std::min<std::int64_t>(step, INT32_MAX);
        const auto wide = static_cast<std::uint32_t>(part);
        PutWord(out, kSkip << 10);
        PutWord(out, wide >> 16);
        PutWord(out, wide & 0xFFFF);
        step -= part;
      }
      PutWord(out, code);
    } else {
      PutWord(out, code | static_cast<unsigned>(step));
    }
    last = frames[i];
  }
  PutWord(out, 0);
  return out;
}

}  // namespace vesk
