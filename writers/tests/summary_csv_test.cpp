// The summary table's text: the columns, quoting, empty fields, refused
// rows, the byte order mark, and rows written one at a time.

#include "writers/summary_csv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files/shortest_text.h"
#include "tests/support/csv_rows.h"

namespace vesk {
namespace {

// Builds the pointer list the writer takes from rows that the caller keeps alive for the whole
// call, and returns the bytes written. A failed write is recorded by EXPECT_TRUE without stopping
// the test, so whatever text there is still comes back for the caller's own checks.
std::string Table(const std::vector<SummaryRow>& rows, bool header) {
  std::vector<const SummaryRow*> pointers;
  for (const SummaryRow& row : rows) pointers.push_back(&row);
  std::ostringstream out;
  EXPECT_TRUE(WriteSummaryTable(out, pointers, header));
  return out.str();
}

// Finds a value by its column's name, through that name's position in SummaryColumns(), so the
// tests need no column numbers. An unknown name fails the test at once; without that, the returned
// "" would satisfy a check for an empty field. A line with too few fields makes at() throw.
std::string Field(const std::vector<std::string>& fields, std::string_view column) {
  const std::span<const std::string_view> columns = SummaryColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == column) return fields.at(c);
  }
  ADD_FAILURE() << "no column " << column;
  return "";
}

// The whole list is compared, since a reader that goes by position depends on the order as much as
// on the names. Adding, renaming or moving a column means changing this list too.
TEST(SummaryTable, ColumnsAreTheDocumentedOnesInOrder) {
  const std::vector<std::string_view> expected = {
      "file",        "status",     "message",      "epoch_start_s", "epoch_end_s", "start_time",
      "unit",        "intervals",  "duration_s",   "flagged",       "corrected",   "corrected_pct",
      "mean_rr_ms",  "sdnn_ms",    "sdann_ms",     "sdnni_ms",      "rmssd_ms",    "sdsd_ms",
      "nn50",        "pnn50_pct",  "nn20",         "pnn20_pct",     "median_rr_ms", "iqr_rr_ms",
      "cvnn",        "mean_hr_bpm", "sd_hr_bpm",   "min_hr_bpm",    "max_hr_bpm",  "hti",
      "tinn_ms",     "method",     "detrend",      "vlf_ms2",       "lf_ms2",      "hf_ms2",
      "total_ms2",   "lf_hf",      "lf_nu",        "hf_nu",         "vlf_pct",     "lf_pct",
      "hf_pct",      "ln_vlf",     "ln_lf",        "ln_hf",         "vlf_peak_hz", "lf_peak_hz",
      "hf_peak_hz",  "sd1_ms",     "sd2_ms",       "sd2_sd1",       "sampen",      "dfa_alpha1",
      "dfa_alpha2"};
  const std::span<const std::string_view> columns = SummaryColumns();
  // A span has no operator== of its own, so the columns are copied into a vector to be compared.
  EXPECT_EQ(std::vector<std::string_view>(columns.begin(), columns.end()), expected);
}

TEST(SummaryTable, OneLinePerRowAsRfc4180WithEmptyFields) {
  SummaryRow ok;
  ok.file = "a,b \"c\".txt";
  ok.ok = true;
  ok.unit = "ms";
  ok.intervals = 4;
  ok.hrv = ComputeHrv(std::vector<double>{800, 810, 790, 805});
  ok.method = "welch";
  ok.detrend = "linear";
  SummaryRow japanese = ok;
  // A u8 literal is made of char8_t in C++20 and does not convert to std::string; the cast keeps
  // its UTF-8 bytes as they are.
  japanese.file = reinterpret_cast<const char*>(u8"心拍データ/記録.txt");
  SummaryRow refused;
  refused.file = "bad.txt";
  // Holds quotes, a comma, a line feed and a carriage return, so one message needs both quoting
  // and escaping.
  refused.message = "bad.txt:2: not a number: \"8,8\"\nsecond\r line";

  const std::string text = Table({ok, refused, japanese}, true);
  // The mark takes three bytes, which is why the split into lines starts at offset 3. It has to be
  // there before the loop can trust that offset.
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines;
  for (std::size_t start = 3; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // The header and three rows. Splitting at CR LF gives this count only if no field brings a raw
  // CR LF of its own; the loop below also rules out either byte alone.
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(test_support::CsvFields(line).size(), SummaryColumns().size()) << line;
  }
  EXPECT_EQ(test_support::CsvFields(lines[0]),
            std::vector<std::string>(SummaryColumns().begin(), SummaryColumns().end()));

  const std::vector<std::string> a = test_support::CsvFields(lines[1]);
  EXPECT_EQ(lines[1].substr(0, 18), "\"a,b \"\"c\"\".txt\",ok") << "quoted, its quotes doubled";
  EXPECT_EQ(Field(a, "file"), ok.file);
  // The successive differences are 10, -20 and 15; their squares sum to 725, and the root of 725 /
  // 3 is 15.5456. None exceeds 50, so nn50 is 0, and the median is halfway between 800 and 805.
  EXPECT_EQ(Field(a, "rmssd_ms"), "15.545631755148024");
  EXPECT_EQ(Field(a, "nn50"), "0");
  EXPECT_EQ(Field(a, "median_rr_ms"), "802.5");
  // Figures that four intervals cannot give, and fields not set: empty.
  EXPECT_EQ(Field(a, "sampen"), "");
  EXPECT_EQ(Field(a, "dfa_alpha1"), "");
  EXPECT_EQ(Field(a, "epoch_start_s"), "");
  EXPECT_EQ(Field(a, "vlf_ms2"), "");
  EXPECT_EQ(Field(a, "message"), "");

  const std::vector<std::string> r = test_support::CsvFields(lines[2]);
  EXPECT_EQ(Field(r, "status"), "refused");
  // Each control byte has become four visible characters, a backslash, x and two hex digits, while
  // the quotes, doubled in the file, are single again once parsed.
  EXPECT_EQ(Field(r, "message"), "bad.txt:2: not a number: \"8,8\"\\x0Asecond\\x0D line");
  // Columns 0 to 2 are the file, status and message. After them even the counts are empty, so a
  // refused row can't be taken for one that measured 0.
  for (std::size_t c = 3; c < r.size(); ++c) {
    EXPECT_EQ(r[c], "") << SummaryColumns()[c] << " of a refused row";
  }
  EXPECT_EQ(Field(test_support::CsvFields(lines[3]), "file"), japanese.file);  // UTF-8 as it is

  // Without the header: neither it nor the mark, the rows the same.
  const std::string rows = Table({ok, refused, japanese}, false);
  // The mark stands before the header on the first line, so cutting after the first CR LF removes
  // both.
  EXPECT_EQ(rows, text.substr(text.find("\r\n") + 2));
}

// Rows written one at a time are the table written whole.
TEST(SummaryTable, RowByRowIsTheWholeTable) {
  SummaryRow a, b;
  a.file = "a.txt";
  a.ok = true;
  a.unit = "ms";
  a.bands = BandFigures{};
  // A power of 0 is a measured value and is written as "0"; the total, left unset, must come out
  // empty.
  a.bands->vlf = 0.0;
  a.bands->lf = 1.5;
  // Not finite: empty, as a figure that is not there.
  a.bands->hf = std::numeric_limits<double>::quiet_NaN();
  a.hrv.time.sdnn = -std::numeric_limits<double>::infinity();
  b.file = "=b.txt";
  b.message = "=b.txt: cannot open";
  std::ostringstream streamed;
  WriteSummaryHeader(streamed);
  WriteSummaryRow(streamed, a);
  WriteSummaryRow(streamed, b);
  // The table written whole starts with the mark, so this equality also requires
  // WriteSummaryHeader to write it, ahead of any row.
  EXPECT_EQ(streamed.str(), Table({a, b}, true));
  // The formula guard on the text cells only.
  const std::vector<std::vector<std::string>> rows = test_support::CsvRows(streamed.str());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Field(rows[2], "file"), "'=b.txt");
  EXPECT_EQ(Field(rows[2], "message"), "'=b.txt: cannot open");
  EXPECT_EQ(Field(rows[1], "lf_ms2"), "1.5");
  EXPECT_EQ(Field(rows[1], "vlf_ms2"), "0");
  EXPECT_EQ(Field(rows[1], "hf_ms2"), "");
  EXPECT_EQ(Field(rows[1], "total_ms2"), "");
  EXPECT_EQ(Field(rows[1], "sdnn_ms"), "");
  EXPECT_EQ(Field(rows[1], "lf_hf"), "");
}

// The fields a reader of values takes (the Python module): the table's
// own text before the CSV policy, each of its column's kind: a count in
// decimal digits, a number that reads back as the double written, or
// text; the formula guard is the CSV file's only.
TEST(SummaryTable, EachFieldIsOfItsColumnsKindAndTheTableBeforeItsPolicy) {
  SummaryRow row;
  row.file = "=a,b.txt";
  row.ok = true;
  row.unit = "ms";
  row.intervals = 300;
  row.duration = 240.1;
  row.flagged = 3;
  row.corrected = 0;
  std::vector<double> rr;
  // A fixed series that starts 800, 837.1, 833.2, 829. Neighbours differ by little more than 37 at
  // most, so nn50 is 0 and must still be written as a digit. The tenths have no exact binary form,
  // which puts the number text to the test.
  for (int i = 0; i < 300; ++i) rr.push_back(800 + (i * 37) % 41 + 0.1 * (i % 3));
  row.hrv = ComputeHrv(rr);
  row.method = "welch";
  row.detrend = "linear";
  row.startTime = "2014-12-15T19:59:34.5";
  // The figures agree with one another: the bands add up to 7.5, 2.5 / 3.75 is the ratio, and 2.5
  // / 6.25 gives the 40 of lfNu.
  BandFigures bands;
  bands.vlf = 1.25;
  bands.lf = 2.5;
  bands.hf = 3.75;
  bands.total = 7.5;
  bands.lfHf = 0.6666666666666666;
  bands.lfNu = 40;
  bands.hfNu = 60;
  bands.vlfPct = 100.0 / 6;
  bands.lfPct = 100.0 / 3;
  bands.hfPct = 50;
  bands.vlfPeak = 0.01;
  bands.lfPeak = 0.1;
  bands.hfPeak = 0.25;
  row.bands = bands;
  const std::span<const std::string_view> names = SummaryColumns();
  const std::span<const ColumnKind> kinds = SummaryColumnKinds();
  ASSERT_EQ(kinds.size(), names.size());

  std::vector<std::string_view> text, counts;
  const std::vector<std::string> csv = test_support::CsvRows(Table({row}, true)).at(1);
  for (std::size_t c = 0; c < names.size(); ++c) {
    SCOPED_TRACE(names[c]);
    const std::string field = SummaryField(row, c);
    // The parser undoes the quoting but not the guard's apostrophe, so the file name, which starts
    // with "=", is the one field that differs here.
    if (names[c] != "file") {
      EXPECT_EQ(field, csv.at(c));
    }
    switch (kinds[c]) {
      case ColumnKind::Text: text.push_back(names[c]); break;
      case ColumnKind::Count:
        counts.push_back(names[c]);
        // The digit search below finds nothing wrong in an empty string, so emptiness has to be
        // ruled out first.
        ASSERT_FALSE(field.empty());
        EXPECT_EQ(field.find_first_not_of("0123456789"), std::string::npos);
        break;
      case ColumnKind::Number:
        if (field.empty()) break;  // the epochs'
        // Declared without braces, which works because this is the last case: a label added after
        // it would jump past the initialisation and not compile.
        double value = 0.0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        EXPECT_EQ(error, std::errc());
        // from_chars stops without an error at the first character it can't use, so only the end
        // position shows that the whole field was a number.
        EXPECT_EQ(end, field.data() + field.size());
        EXPECT_EQ(Shortest(value), field);
        break;
    }
  }
  EXPECT_EQ(SummaryField(row, 0), "=a,b.txt");
  EXPECT_EQ(csv.at(0), "'=a,b.txt");
  // Collected in column order, so these lists fix which columns are of each kind as well as their
  // order.
  EXPECT_EQ(text, (std::vector<std::string_view>{"file", "status", "message", "start_time", "unit",
                                                 "method", "detrend"}));
  EXPECT_EQ(counts,
            (std::vector<std::string_view>{"intervals", "flagged", "corrected", "nn50", "nn20"}));
}

// The fields of the status, the start time, SDANN and SDNNi, and the
// bands' shares and logarithms.
TEST(SummaryTable, StatusStartAndTheFiguresOfSegmentsAndBands) {
  SummaryRow row;
  row.file = "a.txt";
  row.ok = true;
  row.partial = true;
  row.startTime = "2014-12-15T19:59:34.5";
  row.segments.sdann = 41.25;
  row.bands = BandFigures{};
  row.bands->lf = 1.5;
  row.bands->hf = 4.5;
  row.bands->total = 6.0;
  row.bands->lfPct = 25.0;
  // Captures the row by reference, so each call writes it as it stands then, including the status
  // flags changed further down.
  const auto fields = [&row] {
    const std::string line = Table({row}, false);
    return test_support::CsvFields(line.substr(0, line.size() - 2));  // without its CR LF
  };
  const std::vector<std::string> f = fields();
  EXPECT_EQ(Field(f, "status"), "partial");
  EXPECT_EQ(Field(f, "start_time"), "2014-12-15T19:59:34.5");
  EXPECT_EQ(Field(f, "sdann_ms"), "41.25");
  EXPECT_EQ(Field(f, "sdnni_ms"), "");
  EXPECT_EQ(Field(f, "lf_pct"), "25");
  // The share isn't worked out from the powers, though 4.5 of 6.0 would give 75: a share not set
  // stays empty. The logarithms below are taken from the powers themselves.
  EXPECT_EQ(Field(f, "hf_pct"), "");
  EXPECT_EQ(Field(f, "ln_lf"), Shortest(std::log(1.5)));
  EXPECT_EQ(Field(f, "ln_hf"), Shortest(std::log(4.5)));
  EXPECT_EQ(Field(f, "ln_vlf"), "") << "a power of 0 has no logarithm";
  row.partial = false;
  EXPECT_EQ(Field(fields(), "status"), "ok");
  row.ok = false;  // refused, whatever else it says
  EXPECT_EQ(Field(fields(), "status"), "refused");
}

}  // namespace
}  // namespace vesk
