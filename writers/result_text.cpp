// The result file's text. See result_text.h.

#include "writers/result_text.h"

#include "files/series_writer.h"

namespace vesk {

bool WriteResultText(std::ostream& out, const ResampledSeries& series, int digits) {
  const SeriesSource source = [&series](std::size_t first, std::span<double> values) {
    series.Evaluate(first, values);
  };
  return WriteSeries(out, series.size(), source, digits);
}

}  // namespace vesk
