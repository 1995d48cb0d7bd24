// A series of doubles as text, one value per line, for long series.
//
// Every line is the value in number_format.h's form with a given number of
// significant digits, then CR LF; the dialog's output.txt has the same
// lines at six digits. WriteSeries formats the lines in blocks of
// ValuesPerBlock values, writes each block to the stream in one piece and
// flushes the stream once at the end. Long series are formatted by several
// threads at once, each block by one of them into a buffer of its own; the
// blocks are written in order, so the text does not depend on the number of
// threads. The thread that finishes the block written next writes it and
// the blocks after it that are ready, while the others format on into
// buffers that are free: no thread waits for its turn to write. The memory
// used is that of two blocks more than the threads, whatever the length of
// the series.

#ifndef VESK_FILES_SERIES_WRITER_H_
#define VESK_FILES_SERIES_WRITER_H_

#include <cstddef>
#include <functional>
#include <ostream>
#include <span>

#include "files/number_format.h"
#include "files/number_lines.h"

namespace vesk {

// Fills out[0 .. out.size()-1] with values first .. first + out.size() - 1
// of a series. WriteSeries calls it from several threads at once, for
// ranges that do not overlap, in pieces of at most ValuesPerBlock values.
using SeriesSource = std::function<void(std::size_t first, std::span<double> out)>;

// Writes values 0 .. count-1 of `source` to `out`, one line each, with
// `digits` significant digits, and flushes `out`. Returns true when all was
// written and flushed; false when `out` had failed before or a write or
// the flush failed (the blocks before the failure may have been written
// then). An exception from `source` is rethrown here, once every thread has
// stopped; the blocks before the one it came from may have been written.
//
// `threads` is the number of threads that format the text, the caller's
// among them. 0 chooses: one for fewer than 2 * kMinValuesPerThread
// values, otherwise one per kMinValuesPerThread values, at most one per
// CPU (ThreadsFor, fan_out.h) and kMostThreads; no thread is started with
// one.
// Preconditions: 1 <= digits <= kMaxDigits of number_format.h; `out` is a
// binary stream (the CR LF must reach the file as they are).
bool WriteSeries(std::ostream& out, std::size_t count, const SeriesSource& source, int digits,
                 unsigned threads = 0);

// The same for the values of an array.
bool WriteSeries(std::ostream& out, std::span<const double> values, int digits,
                 unsigned threads = 0);

// Below this many values per thread, starting a thread costs more than it
// saves.
inline constexpr std::size_t kMinValuesPerThread = std::size_t{1} << 14;

// The most threads 0 chooses. The blocks are written one after another,
// and a block takes a thread about as long to evaluate and format as its
// write takes the system (about 60 and 50 us for 16384 lines of a day at
// 4 Hz with AVX-512, twice as long to format with AVX2 only): more threads
// would wait for their turn to write, and each costs its start.
inline constexpr unsigned kMostThreads = 6;

// The values of a block, one write each, for `threads` formatting threads.
// Every write costs the system a little of its own (the file's times are
// updated at each), so a block is as large as memory allows: 32768 values
// for up to two threads, 16384 for up to six and 8192 for more, so that the
// blocks in flight (two more than the threads) stay near a megabyte of text.
std::size_t ValuesPerBlock(unsigned threads);

}  // namespace vesk

#endif  // VESK_FILES_SERIES_WRITER_H_
