// Numbers as lines of text: each value in number_format.h's form, then CR LF.
//
// FormatLines is the loop behind every series written, the dialog's one
// value at a time and the command's in pieces of hundreds. Its text is, byte
// for byte, FormatNumber's for each value followed by CR LF. On processors
// with AVX2 (chosen when the program runs), runs of four values with up to
// seven digits that share their decimal exponent are formatted together, by
// the same operations as FormatNumber's fast rounding; with AVX-512 (F, BW,
// CD, VBMI, VBMI2) runs of eight, their lines laid out in the registers and
// stored at once; every other value goes through FormatNumber.

#ifndef VESK_FILES_NUMBER_LINES_H_
#define VESK_FILES_NUMBER_LINES_H_

#include <cstddef>
#include <span>

#include "files/number_format.h"

namespace vesk {

// The longest line: the longest number and CR LF.
inline constexpr std::size_t kMaxLineLength = kMaxFormattedLength + 2;

// Writes the lines of `values` with `digits` significant digits to
// out[0 .. n-1] and returns n. `out` has room for values.size() *
// kMaxLineLength bytes, all of which may be overwritten; nothing is
// terminated.
// Preconditions: 1 <= digits <= kMaxDigits.
std::size_t FormatLines(std::span<const double> values, int digits, char* out);

}  // namespace vesk

#endif  // VESK_FILES_NUMBER_LINES_H_
