// The summary table (--summary): the HRV figures of every input of a run,
// or of every epoch of each (--epochs), one row each, as CSV by the one
// policy of csv.h. Rows can be written one at a time, as they are made.
//
// The text is UTF-8 and starts with a byte order mark (EF BB BF) before the
// header: Excel takes a CSV file without one to be in the system's code
// page (Shift_JIS on a Japanese Windows), which garbles every Japanese
// name, and with one reads it as UTF-8; pandas' read_csv and readr's
// read_csv skip it, base R's read.csv with fileEncoding = "UTF-8-BOM", and
// Python's csv module with encoding="utf-8-sig". Tables written without
// their header (and so without the mark) join by concatenation behind one
// that has them.
//
// A figure that its definition cannot give for the row is an empty field,
// never 0 or NaN; so is every field of a refused row but its file, status
// and message.

#ifndef VESK_WRITERS_SUMMARY_CSV_H_
#define VESK_WRITERS_SUMMARY_CSV_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "engine/hrv_figures.h"
#include "spectrum/band_figures.h"

namespace vesk {

struct SummaryRow {
  std::string file;     // the input as messages name it
  bool ok = false;      // status: ok (or partial), or refused
  bool partial = false;  // status partial: an epoch that ends after the last beat
  std::string message;  // refused: what was said about the input
  std::optional<double> epochStart, epochEnd;  // s from the first beat; --epochs only
  // The clock time of the row's start in ISO 8601 (formats/clock_time.h),
  // "" when the file states none.
  std::string startTime;
  std::string unit;  // "s", "cs" or "ms"
  std::optional<std::size_t> intervals, flagged, corrected;
  // corrected as a percentage of the intervals as read that the row stands
  // for; empty when it stands for none.
  std::optional<double> correctedPct;
  std::optional<double> duration;  // s: the sum of the row's intervals
  HrvFigures hrv;
  SegmentFigures segments;  // SDANN and SDNNi: the row of a whole recording only
  std::string method, detrend;  // the spectrum's settings
  // In ms^2 (InSquareMilliseconds); nothing where the row's series has no
  // spectrum.
  std::optional<BandFigures> bands;
};

// The names of the columns, in order.
std::span<const std::string_view> SummaryColumns();

// What a column's fields hold, for a reader that takes the table's values
// rather than its text (the Python module): text, a count (a whole number
// in decimal digits) or a number (the shortest text that reads back as the
// same double); an empty field holds none of them.
enum class ColumnKind { Text, Count, Number };

// The kind of each column, in the order of SummaryColumns().
std::span<const ColumnKind> SummaryColumnKinds();

// The field of `row` in column `column` (an index into SummaryColumns()),
// as the table holds it before the CSV policy (csv.h) quotes, escapes or
// guards it. Requires column < SummaryColumns().size().
std::string SummaryField(const SummaryRow& row, std::size_t column);

// The byte order mark and the header line.
void WriteSummaryHeader(std::ostream& out);

// One row's line.
void WriteSummaryRow(std::ostream& out, const SummaryRow& row);

// The table: with `header`, the byte order mark and the header line first.
// Returns whether the stream took it all.
bool WriteSummaryTable(std::ostream& out, std::span<const SummaryRow* const> rows, bool header);

}  // namespace vesk

#endif  // VESK_WRITERS_SUMMARY_CSV_H_
