// The summary table. See summary_csv.h.

#include "writers/summary_csv.h"

#include <array>
#include <cmath>

#include "files/shortest_text.h"
#include "writers/csv.h"

namespace vesk {
namespace {

// A figure that is not a finite number is as empty as one that is not
// there: no nan or inf is ever written.
std::string Number(const std::optional<double>& v) {
  // Presence is tested, not the value, so a figure of 0 is written as "0" and only a missing or
  // non-finite one gives an empty field. The optional is tested first because it must not be read
  // when empty.
  return v && std::isfinite(*v) ? Shortest(*v) : std::string();
}
std::string Count(const std::optional<std::size_t>& v) {
  // A count of zero is likewise "0"; only an absent count is empty.
  return v ? std::to_string(*v) : std::string();
}
// A band figure of a row with bands.
std::string Band(const SummaryRow& r, std::optional<double> BandFigures::*figure) {
  // The pointer to member picks the figure, so one function serves all the plain band columns.
  // There are two ways to an empty field: the row has no bands at all, or its bands lack this one
  // figure.
  return r.bands ? Number((*r.bands).*figure) : std::string();
}
// The natural logarithm of a band power of a row with bands (LnPower).
std::string LnBand(const SummaryRow& r, std::optional<double> BandFigures::*power) {
  // The logarithm goes through Number as well, so a result that is not finite leaves the field
  // empty.
  return r.bands ? Number(LnPower((*r.bands).*power)) : std::string();
}
// Settings and counts belong to a row whose figures were computed.
std::string IfOk(const SummaryRow& row, const std::string& text) {
  // A refused row may still carry settings text; this keeps it out of the table.
  return row.ok ? text : std::string();
}

constexpr ColumnKind kText = ColumnKind::Text;
constexpr ColumnKind kCount = ColumnKind::Count;
constexpr ColumnKind kNumber = ColumnKind::Number;

// One column of the table. The kind only describes the field to readers of the values; what is
// written depends on `text` and `outside`.
struct Column {
  std::string_view name;
  ColumnKind kind;
  // A plain function pointer lets the whole list be a compile-time constant. The lambdas below
  // must therefore capture nothing and return std::string exactly.
  std::string (*text)(const SummaryRow&);
  bool outside = false;  // text from outside (a name, a message): guarded, csv.h
};

// The one list of the columns: their names, what they hold, their order and
// their fields.
constexpr std::array kColumns = {
    Column{"file", kText, [](const SummaryRow& r) { return r.file; }, true},
    Column{"status", kText,
           [](const SummaryRow& r) {
             // Refused is tested first, so a row with both ok false and partial true says
             // "refused". The conversion to std::string gives the lambda the return type that
             // Column needs.
             return std::string(!r.ok ? "refused" : r.partial ? "partial" : "ok");
           }},
    Column{"message", kText, [](const SummaryRow& r) { return r.message; }, true},
    Column{"epoch_start_s", kNumber, [](const SummaryRow& r) { return Number(r.epochStart); }},
    Column{"epoch_end_s", kNumber, [](const SummaryRow& r) { return Number(r.epochEnd); }},
    Column{"start_time", kText, [](const SummaryRow& r) { return r.startTime; }},
    Column{"unit", kText, [](const SummaryRow& r) { return r.unit; }},
    Column{"intervals", kCount, [](const SummaryRow& r) { return Count(r.intervals); }},
    Column{"duration_s", kNumber, [](const SummaryRow& r) { return Number(r.duration); }},
    Column{"flagged", kCount, [](const SummaryRow& r) { return Count(r.flagged); }},
    Column{"corrected", kCount, [](const SummaryRow& r) { return Count(r.corrected); }},
    Column{"corrected_pct", kNumber, [](const SummaryRow& r) { return Number(r.correctedPct); }},
    Column{"mean_rr_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.meanRr); }},
    Column{"sdnn_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.sdnn); }},
    Column{"sdann_ms", kNumber, [](const SummaryRow& r) { return Number(r.segments.sdann); }},
    Column{"sdnni_ms", kNumber, [](const SummaryRow& r) { return Number(r.segments.sdnni); }},
    Column{"rmssd_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.rmssd); }},
    Column{"sdsd_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.sdsd); }},
    Column{"nn50", kCount, [](const SummaryRow& r) { return Count(r.hrv.time.nn50); }},
    Column{"pnn50_pct", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.pnn50); }},
    Column{"nn20", kCount, [](const SummaryRow& r) { return Count(r.hrv.time.nn20); }},
    Column{"pnn20_pct", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.pnn20); }},
    Column{"median_rr_ms", kNumber,
           [](const SummaryRow& r) { return Number(r.hrv.time.medianRr); }},
    Column{"iqr_rr_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.iqrRr); }},
    Column{"cvnn", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.cvnn); }},
    Column{"mean_hr_bpm", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.meanHr); }},
    Column{"sd_hr_bpm", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.sdHr); }},
    Column{"min_hr_bpm", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.minHr); }},
    Column{"max_hr_bpm", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.maxHr); }},
    Column{"hti", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.hti); }},
    Column{"tinn_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.time.tinn); }},
    Column{"method", kText, [](const SummaryRow& r) { return IfOk(r, r.method); }},
    Column{"detrend", kText, [](const SummaryRow& r) { return IfOk(r, r.detrend); }},
    Column{"vlf_ms2", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::vlf); }},
    Column{"lf_ms2", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::lf); }},
    Column{"hf_ms2", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::hf); }},
    Column{"total_ms2", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::total); }},
    Column{"lf_hf", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::lfHf); }},
    Column{"lf_nu", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::lfNu); }},
    Column{"hf_nu", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::hfNu); }},
    Column{"vlf_pct", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::vlfPct); }},
    Column{"lf_pct", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::lfPct); }},
    Column{"hf_pct", kNumber, [](const SummaryRow& r) { return Band(r, &BandFigures::hfPct); }},
    Column{"ln_vlf", kNumber, [](const SummaryRow& r) { return LnBand(r, &BandFigures::vlf); }},
    Column{"ln_lf", kNumber, [](const SummaryRow& r) { return LnBand(r, &BandFigures::lf); }},
    Column{"ln_hf", kNumber, [](const SummaryRow& r) { return LnBand(r, &BandFigures::hf); }},
    Column{"vlf_peak_hz", kNumber,
           [](const SummaryRow& r) { return Band(r, &BandFigures::vlfPeak); }},
    Column{"lf_peak_hz", kNumber,
           [](const SummaryRow& r) { return Band(r, &BandFigures::lfPeak); }},
    Column{"hf_peak_hz", kNumber,
           [](const SummaryRow& r) { return Band(r, &BandFigures::hfPeak); }},
    Column{"sd1_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.nonlinear.sd1); }},
    Column{"sd2_ms", kNumber, [](const SummaryRow& r) { return Number(r.hrv.nonlinear.sd2); }},
    Column{"sd2_sd1", kNumber, [](const SummaryRow& r) { return Number(r.hrv.nonlinear.sd2Sd1); }},
    Column{"sampen", kNumber, [](const SummaryRow& r) { return Number(r.hrv.nonlinear.sampen); }},
    Column{"dfa_alpha1", kNumber,
           [](const SummaryRow& r) { return Number(r.hrv.nonlinear.dfaAlpha1); }},
    Column{"dfa_alpha2", kNumber,
           [](const SummaryRow& r) { return Number(r.hrv.nonlinear.dfaAlpha2); }},
};

// The names are copied out of kColumns at compile time, so a column added, moved or removed there
// changes this array with it, and index c means the same column in both.
constexpr std::array<std::string_view, kColumns.size()> ColumnNames() {
  std::array<std::string_view, kColumns.size()> names{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) names[c] = kColumns[c].name;
  return names;
}
constexpr std::array kColumnNames = ColumnNames();

// Built the same way as the names, so a kind and a name at the same index belong to the same
// column.
constexpr std::array<ColumnKind, kColumns.size()> ColumnKinds() {
  std::array<ColumnKind, kColumns.size()> kinds{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) kinds[c] = kColumns[c].kind;
  return kinds;
}
constexpr std::array kColumnKinds = ColumnKinds();

}  // namespace

// The span looks at a constant with static storage, so it stays valid for the whole run and
// nothing is copied.
std::span<const std::string_view> SummaryColumns() { return kColumnNames; }

std::span<const ColumnKind> SummaryColumnKinds() { return kColumnKinds; }

// The index is not checked, so the caller must keep to the range. A message that begins with "="
// comes back unchanged here, while WriteSummaryRow writes it with the guard in front.
std::string SummaryField(const SummaryRow& row, std::size_t column) {
  return kColumns[column].text(row);
}

void WriteSummaryHeader(std::ostream& out) {
  CsvLine line;
  // The names are the table's own words, so they need no guard against formulas.
  for (const Column& c : kColumns) line.Plain(c.name);
  // The mark goes to the stream ahead of the line and outside the CSV cells, so that it forms the
  // first bytes of the output.
  out << kUtf8ByteOrderMark << line.Take();
}

// The line is built in full before it reaches the stream, with the fields in the order of
// kColumns, the same order the header uses.
void WriteSummaryRow(std::ostream& out, const SummaryRow& row) {
  CsvLine line;
  for (const Column& c : kColumns) {
    // Only text from outside takes the guarded path. A file named "-x.txt" becomes "'-x.txt", but
    // a figure of -0.25 must stay a number, which the guard would turn into text.
    if (c.outside) {
      line.Text(c.text(row));
    } else {
      line.Plain(c.text(row));
    }
  }
  out << line.Take();
}

// With no rows and no header nothing is written, and the result is just the state of the stream.
// The row pointers are dereferenced unchecked, so none may be null.
bool WriteSummaryTable(std::ostream& out, std::span<const SummaryRow* const> rows, bool header) {
  if (header) WriteSummaryHeader(out);
  for (const SummaryRow* row : rows) WriteSummaryRow(out, *row);
  // A buffered stream may report a failed write only when it is flushed, so the flush comes before
  // the state is tested. An earlier failure stays set in the stream, so one test at the end covers
  // every row.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vesk
