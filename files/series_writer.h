// A series of doubles as text, one value per line, for long series.
//
// Every line is the value in number_format.h's form with a given number of
// significant digits, then CR LF; the dialog's output.txt has the same
// lines at six digits. WriteSeries gathers them into large blocks and
// flushes the stream once at the end.
// Long series are formatted by several threads at once, each into its own
// block; the blocks are written in order, so the text does not depend on
// the number of threads.

#ifndef VESK_FILES_SERIES_WRITER_H_
#define VESK_FILES_SERIES_WRITER_H_

#include <cstddef>
#include <ostream>
#include <span>

#include "files/number_format.h"

namespace vesk {

// The longest line: the longest number and CR LF.
inline constexpr std::size_t kMaxLineLength = kMaxFormattedLength + 2;

// Writes the lines of `values` to out[0 .. n-1] and returns n. `out` has
// room for values.size() * kMaxLineLength bytes. Nothing is terminated.
// Preconditions: 1 <= digits <= kMaxDigits.
std::size_t FormatLines(std::span<const double> values, int digits, char* out);

// Writes every value of `values` to `out`, one line each, with `digits`
// significant digits, and flushes `out`. Returns true when all was written
// and flushed; false when `out` had failed before or a write or the flush
// failed (some lines may have been written then).
//
// `threads` is the number of threads that format the text, the caller's
// among them. 0 chooses: one for fewer than 2 * kMinValuesPerThread
// values, otherwise one per kMinValuesPerThread values, at most one per
// CPU (ThreadsFor, fan_out.h).
// Preconditions: 1 <= digits <= kMaxDigits of number_format.h; `out` is a
// binary stream (the CR LF must reach the file as they are).
bool WriteSeries(std::ostream& out, std::span<const double> values, int digits,
                 unsigned threads = 0);

// Below this many values per thread, starting a thread costs more than it
// saves.
inline constexpr std::size_t kMinValuesPerThread = std::size_t{1} << 14;

// The most values one thread formats before its block is written; a block
// holds at most this many lines.
inline constexpr std::size_t kMaxValuesPerBlock = std::size_t{1} << 16;

}  // namespace vesk

#endif  // VESK_FILES_SERIES_WRITER_H_
