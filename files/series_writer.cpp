// A series of doubles as text. See series_writer.h.

#include "files/series_writer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "files/fan_out.h"
#include "files/number_format.h"

namespace vesk {

std::size_t FormatLines(std::span<const double> values, int digits, char* out) {
  char* p = out;
  for (const double value : values) {
    p += FormatNumber(value, digits, p);
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
  }
  return static_cast<std::size_t>(p - out);
}

bool WriteSeries(std::ostream& out, std::span<const double> values, int digits,
                 unsigned threads) {
  if (!out) return false;
  if (threads == 0) threads = ThreadsFor(values.size(), kMinValuesPerThread);

  // The values go out in rounds of up to `threads` blocks of up to
  // kMaxValuesPerBlock values each, the blocks of a round of about equal
  // length, formatted side by side (FanOut) and each written once it and
  // the ones before it are done. The buffers are kept from round to round,
  // and only the bytes formatted into them are ever touched.
  const std::size_t perRound = std::size_t{threads} * kMaxValuesPerBlock;
  const auto blockSize = [threads](std::size_t roundSize) {
    return (roundSize + threads - 1) / threads;
  };
  const std::size_t capacity = blockSize(std::min(values.size(), perRound)) * kMaxLineLength;
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& buffer : buffers) buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::vector<std::size_t> used(threads);

  for (std::size_t start = 0; start < values.size(); start += perRound) {
    const std::span<const double> round =
        values.subspan(start, std::min(perRound, values.size() - start));
    const std::size_t blockValues = blockSize(round.size());
    const std::size_t blocks = (round.size() + blockValues - 1) / blockValues;
    const bool written = FanOut(
        blocks,
        [&](std::size_t b) {
          const std::span<const double> block =
              round.subspan(b * blockValues, std::min(blockValues, round.size() - b * blockValues));
          used[b] = FormatLines(block, digits, buffers[b].get());
        },
        [&](std::size_t b) {
          return static_cast<bool>(out.write(buffers[b].get(), static_cast<std::streamsize>(used[b])));
        });
    if (!written) return false;
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vesk
