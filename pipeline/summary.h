// The summary table (--summary): the HRV figures of every input of a run,
// or of every epoch of each (--epochs), one row each, as CSV.
//
// Each job makes its rows (Pipeline::Run puts them in its JobResult); the
// table is written once, after the last job, from the rows in input order
// (Pipeline::WriteSummary), whole or not at all. So jobs may run in any
// order or side by side and the table stays the same.
//
// The file follows RFC 4180: a header line and one line per row, fields
// separated by commas, every line ended by CR LF, a field quoted ("...",
// with " doubled) when it holds a comma or a quote. Control characters in
// names and messages are written as \xNN, so a row never spans two lines.
// The text is UTF-8 and starts with a byte order mark (EF BB BF) before the
// header: Excel takes a CSV file without one to be in the system's code
// page (Shift_JIS on a Japanese Windows), which garbles every Japanese
// name, and with one reads it as UTF-8; pandas' read_csv and readr's
// read_csv skip it, base R's read.csv with fileEncoding = "UTF-8-BOM", and
// Python's csv module with encoding="utf-8-sig". With --no-header neither
// the mark nor the header is written, so that tables join by concatenation
// behind one that has them.
//
// A figure that its definition cannot give for the row is an empty field,
// never 0 or NaN; so is every field of a refused row but its file, status
// and message.

#ifndef VESK_PIPELINE_SUMMARY_H_
#define VESK_PIPELINE_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hrv_figures.h"
#include "pipeline/diagnostics.h"
#include "pipeline/request.h"
#include "spectrum/band_figures.h"

namespace vesk {

struct SummaryRow {
  std::string file;                            // the input as messages name it
  bool ok = false;                             // status: ok, or refused
  std::string message;                         // refused: what was said about the input
  std::optional<double> epochStart, epochEnd;  // s from the first beat; --epochs only
  std::string unit;                            // "s", "cs" or "ms"
  std::optional<std::size_t> intervals, flagged, corrected;
  std::optional<double> duration;  // s: the sum of the row's intervals
  HrvFigures hrv;
  std::string method, detrend;  // the spectrum's settings
  // In ms^2 (InSquareMilliseconds); nothing where the row's series has no
  // spectrum.
  std::optional<BandFigures> bands;
};

// The names of the columns, in order.
std::span<const std::string_view> SummaryColumns();

// The table: with `header`, the byte order mark and the header line first.
// Returns whether the stream took it all.
bool WriteSummaryTable(std::ostream& out, std::span<const SummaryRow* const> rows, bool header);

// Writes the table of `rows` to request.summaryPath ("-": standard output)
// whole or not at all (the file is checked against the inputs and the
// other outputs by CheckRequest); says so on `diagnostics` ("--summary:
// ..."). Returns false when it was not written.
bool WriteSummaryFile(const Request& request, std::span<const SummaryRow* const> rows,
                      std::ostream& standardOutput, Diagnostics& diagnostics);

// Passes every message on to another sink, and keeps the lines, for the
// message of a refused row.
class RecordingDiagnostics final : public Diagnostics {
 public:
  explicit RecordingDiagnostics(Diagnostics& next) : next_(next) {}
  void Say(std::string_view where, std::string_view what) override;

  // The lines said, as standard error shows them, joined by " | ".
  const std::string& Lines() const { return lines_; }

 private:
  Diagnostics& next_;
  std::string lines_;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_SUMMARY_H_
