// The ways FormatLines (number_lines.h) lays out its lines, for its tests
// and benchmarks: each gives the same text, and FormatLines takes the
// fastest that the processor runs. Internal to files/.

#ifndef VESK_FILES_LINE_KERNELS_H_
#define VESK_FILES_LINE_KERNELS_H_

#include <cstddef>
#include <span>

namespace vesk {

enum class LineKernel {
  kOneByOne,      // FormatNumber and CR LF for each value
  kFourAtATime,   // AVX2: runs of four values of one decade, up to 7 digits
  kEightAtATime,  // AVX-512 (F, BW, CD, VBMI, VBMI2): runs of eight, then of four
};

// Whether `kernel` runs on this processor.
bool LineKernelRuns(LineKernel kernel);

// FormatLines by `kernel`, which must run here (LineKernelRuns); above 7
// digits every kernel takes the values one by one. Same contract as
// FormatLines.
std::size_t FormatLinesWith(LineKernel kernel, std::span<const double> values, int digits,
                            char* out);

}  // namespace vesk

#endif  // VESK_FILES_LINE_KERNELS_H_
