// A series of doubles as text, one value per line, for long series.
//
// The lines are those of output_writer.h (number_format.h's form, CR LF
// after every line) with any number of significant digits; they are
// gathered into large blocks and the stream is flushed once at the end.

#ifndef VESK_FILES_SERIES_WRITER_H_
#define VESK_FILES_SERIES_WRITER_H_

#include <ostream>
#include <span>

namespace vesk {

// Writes every value of `values` to `out`, one line each, with `digits`
// significant digits, and flushes `out`. Returns true when all was written
// and flushed; false when `out` had failed before or a write or the flush
// failed (some lines may have been written then).
// Preconditions: 1 <= digits <= kMaxDigits of number_format.h; `out` is a
// binary stream (the CR LF must reach the file as they are).
bool WriteSeries(std::ostream& out, std::span<const double> values, int digits);

}  // namespace vesk

#endif  // VESK_FILES_SERIES_WRITER_H_
