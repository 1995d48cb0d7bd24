// The reader of tables: CSV, semicolon and TSV exports, and the two-column
// text (beat time, interval) that HRV analysis software writes.
//
// Accepted: rows separated by commas, semicolons or tabs (the first of ";",
// tab, "," found in the first row that holds anything), or by white space
// when the first row holds none of them; a header row or none; blank lines
// anywhere; a Ctrl-Z at the end (WithoutEndOfFileMark). Fields are trimmed
// of spaces and of surrounding double quotes.
// The first row is a header when none of its fields is a number.
//
// With ";" or tab as separator a comma in a number is a decimal comma
// ("937,5", "0,812") or a thousands separator ("1,234,567", "1,010.5"),
// decided for the whole column: a field that only one of them can write
// decides it, and a column with fields of both is refused. Where every
// comma can be either ("1,010": 1010 or 1.010), the reading whose median
// interval is plausible (within minMs..maxMs in the column's stated unit,
// or else in TableOptions::unitsPerSecond) is taken and the note says so;
// when both or neither are, the column is refused.
//
// The series comes from one column:
//   - --column NAME|NUMBER: that column holds intervals;
//   - --times NAME|NUMBER: that column holds beat times, strictly
//     increasing, which become the intervals b[k] - b[k-1];
//   - otherwise the header decides: an interval column named rri, rr,
//     "rr interval", "RR-interval [ms]", ibi, nn or nni (in any case, a unit
//     in brackets or parentheses and the characters " -_" aside), else a
//     beat-time column named time, times, beat, beats or t;
//   - without a header: a table of one column holds intervals; the
//     two-column software text (see LooksLikeTimeIntervalText) gives its
//     second column from the second row on, as its first row repeats the
//     second row's interval for the unknown one before the first beat.
// Every other column (date-times, indices, ...) is ignored.
//
// The unit is stated when the chosen column's header ends in "[ms]",
// "(ms)", "[s]", "(s)", "[sec]" or "(sec)".
//
// A headerless comma table whose rows are all two runs of digits, the first
// column no index or clock (see LooksLikeDecimalCommas in the source), is
// refused unless --column or --times chooses: "0,812" is one interval with
// a decimal comma or a flag beside an interval, and either guess would give
// a plausible series that may be the wrong one.
//
// A time column chosen by its name (not by --times) is refused as the clock
// of samples when the header has a heart-rate column (hr, heart rate, bpm,
// pulse) or every step is the same over 8 steps or more: beats never come
// so evenly, and heart-rate samples are no intervals.
//
// Refused, with the line and column: a row without the chosen column, a
// field of it that is not a number, beat times that do not increase, a
// column name or number that does not exist, a name that two columns have
// (in any case), two columns that both name intervals (or, without one,
// beat times), a header that names no interval or time column, a
// headerless table of several columns that is not the two-column text, a
// table without a data row, and more than TableOptions::maxValues values.

#ifndef VESK_FORMATS_TABLE_READER_H_
#define VESK_FORMATS_TABLE_READER_H_

#include <string>
#include <string_view>

#include "formats/recording.h"

namespace vesk {

struct TableOptions {
  std::string column;  // --column: a header name or a number from 1; empty: by name
  std::string times;   // --times: likewise, for a beat-time column
  // The unit of the values when the chosen column's header states none
  // (--unit: 1, 100 or 1000 units a second; 0 for auto, which goes by the
  // median as UnitsPerSecondForMedian), and the plausible intervals in ms
  // (--range). Only a comma that can be read two ways asks for them.
  std::int32_t unitsPerSecond = 0;
  double minMs = 250.0, maxMs = 2500.0;
  // The most intervals read; the row of the first beyond it is refused.
  std::size_t maxValues = kMaxRecordingValues;
};

RecordingRead ReadTable(std::string_view data, const TableOptions& options = {});

// True when `data` is the two-column text of HRV analysis software: every
// row that holds anything holds two numbers separated by white space or a
// tab, at
// least three rows, the first column strictly increasing, the first row's
// interval equal to the second's, and every later interval within 1 % (or
// 0.0015, for values rounded to three decimals) of the difference of its
// beat time and the one before.
bool LooksLikeTimeIntervalText(std::string_view data);

// True when the first row that holds anything has a ",", ";" or tab, or is
// a header of one field that names an interval or beat-time column.
bool LooksLikeTable(std::string_view data);

// True when ReadTable could take a series from the table that `data`
// starts with by its first row alone, without --column or --times: that
// row holds a number (a table without a header), or it is a header that
// names an interval or beat-time column. False for a text whose first row
// is words of another kind (a licence, notes), which a folder's listing
// does not take for a table.
bool TableNamesASeries(std::string_view data);

}  // namespace vesk

#endif  // VESK_FORMATS_TABLE_READER_H_
