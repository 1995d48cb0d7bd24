// The resampled series as a result file: one value per line, each in the
// %g form with `digits` significant digits and a CR LF line break, as the
// dialog writes output.txt (files/series_writer.h, files/number_format.h).

#ifndef VESK_WRITERS_RESULT_TEXT_H_
#define VESK_WRITERS_RESULT_TEXT_H_

#include <ostream>

#include "engine/resample.h"

namespace vesk {

// Writes every sample of the fitted `series` to `out`, evaluated block by
// block as it is written (never all held at once). Returns whether the
// stream took it all.
bool WriteResultText(std::ostream& out, const ResampledSeries& series, int digits);

}  // namespace vesk

#endif  // VESK_WRITERS_RESULT_TEXT_H_
