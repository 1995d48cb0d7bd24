// A series of doubles as text. See series_writer.h.

#include "files/series_writer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "files/number_format.h"

namespace vesk {
namespace {

constexpr std::size_t kMaxLine = kMaxFormattedLength + 2;  // the number and CR LF

// Writes the lines of `values` to out[0 .. n-1] and returns n. `out` has
// room for values.size() * kMaxLine bytes.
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

unsigned ChooseThreads(std::size_t count) {
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<std::size_t>(count / kMinValuesPerThread, 1, hardware));
}

}  // namespace

bool WriteSeries(std::ostream& out, std::span<const double> values, int digits,
                 unsigned threads) {
  if (!out) return false;
  if (threads == 0) threads = ChooseThreads(values.size());

  // The values go out in rounds of up to `threads` blocks of up to
  // kMaxValuesPerBlock values each, the blocks of a round of about equal
  // length. Block 0 of a round is formatted here, the others by threads of
  // their own (here, too, when no thread can be started); each block is
  // written once it and the ones before it are done. The buffers are kept
  // from round to round, and only the bytes formatted into them are ever
  // touched.
  const std::size_t perRound = std::size_t{threads} * kMaxValuesPerBlock;
  const auto blockSize = [threads](std::size_t roundSize) {
    return (roundSize + threads - 1) / threads;
  };
  const std::size_t capacity = blockSize(std::min(values.size(), perRound)) * kMaxLine;
  std::vector<std::unique_ptr<char[]>> buffers(threads);
  for (auto& buffer : buffers) buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::vector<std::size_t> used(threads);

  for (std::size_t start = 0; start < values.size(); start += perRound) {
    const std::span<const double> round =
        values.subspan(start, std::min(perRound, values.size() - start));
    const std::size_t blockValues = blockSize(round.size());
    const auto block = [&](std::size_t b) {
      const std::size_t first = std::min(round.size(), b * blockValues);
      return round.subspan(first, std::min(blockValues, round.size() - first));
    };
    const auto format = [&](std::size_t b) {
      used[b] = FormatLines(block(b), digits, buffers[b].get());
    };
    std::vector<std::jthread> workers;  // workers[b - 1] formats block b
    for (std::size_t b = 1; b < threads && !block(b).empty(); ++b) {
      try {
        workers.emplace_back(format, b);
      } catch (const std::system_error&) {
        break;
      }
    }
    for (std::size_t b = 0; b < threads && !block(b).empty(); ++b) {
      if (b == 0 || b > workers.size()) {
        format(b);
      } else {
        workers[b - 1].join();
      }
      if (!out.write(buffers[b].get(), static_cast<std::streamsize>(used[b]))) return false;
    }
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vesk
