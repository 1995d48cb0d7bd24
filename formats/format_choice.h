// The choice among the readers: by the content of a file first, then by its
// name's extension.
//
// By content, in this order:
//   fit    a FIT header: a size of 12 or 14 and ".FIT" at bytes 8 to 11;
//   edf    an EDF or BDF header: its version "0" (BDF: 0xFF "BIOSEMI") and
//          a number of signals at byte 252 (EdfHeaderSize);
//   wfdb   binary bytes (below) in a file named .atr, .qrs or the annotator's:
//          annotations are known by their name only, as no decode tells them
//          from other binary data for sure (a signal file's samples decode
//          as beats);
//   hrm    the first line that holds anything is a "[section]" header;
//   plain  that line holds three numbers or more and is the only line that
//          holds anything: a list written on one line (IsOneLineList), one
//          series;
//   csv    that line holds two numbers or more: a table of several columns
//          (the two-column software text of table_reader.h, or one whose
//          column --column or --times names), never numbers to mix into
//          one series; a single line of two numbers is as ambiguous;
//   plain  that line holds one number (a stray byte further on is then the
//          plain reader's error to report, and a later line of several
//          numbers the caller's, see MultiWordLineFinder);
//   csv    the first line has a ",", ";" or tab, or is a single header name
//          of an interval or beat-time column.
// Otherwise the extension decides: .hrm, .csv, .tsv, .fit, .atr, .qrs and
// the annotator's own; and a file that none of these recognises goes to the
// plain reader, whose refusal says what it expected.

#ifndef VESK_FORMATS_FORMAT_CHOICE_H_
#define VESK_FORMATS_FORMAT_CHOICE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/recording.h"

namespace vesk {

// The format of the file named `name` (a path, or "" for standard input)
// with bytes `data`. `annotator` is an extension without its dot that also
// names WFDB annotations ("" for none beyond atr and qrs).
RecordingFormat ChooseFormat(std::string_view name, std::string_view data,
                             std::string_view annotator);

// ChooseFormat's choice by content alone, its first phase: nothing when
// the content names no format (only the extension or the plain reader's
// refusal would), as for a text of words or an image.
std::optional<RecordingFormat> FormatByContent(std::string_view name, std::string_view data,
                                               std::string_view annotator);

// True when the first line of `data` that holds anything holds three
// numbers or more (separated by spaces or tabs), and nothing but white
// space, line breaks and a Ctrl-Z end mark follows it: a list written on
// one line. When `data` is the start of a longer input, that line may go on
// beyond it, and so may the input.
bool IsOneLineList(std::string_view data);
inline constexpr int kMinOneLineNumbers = 3;

// True when `values`, one number a line, are beat times rather than
// intervals: strictly increasing, at least kMinBeatTimes of them or three
// whose last is more than ten times the first (no series of R-R intervals
// does either, while beat times always do).
bool LooksLikeBeatTimes(std::span<const double> values);
inline constexpr std::size_t kMinBeatTimes = 8;

// True when the first 4096 bytes of `data` hold a byte that text does not:
// a NUL or another control byte than tab, LF, VT, FF, CR and Ctrl-Z.
bool LooksBinary(std::string_view data);

// Why the file named `name` that starts with `start`, which ChooseFormat
// (or --format) gives a text reader, is no recording at all, for its
// refusal: UTF-16 text (a byte-order mark, or ASCII with a NUL beside every
// byte); a zip archive ("PK\x03\x04"), as an .xlsx workbook is; other
// binary data (not named as annotations) from its first line that holds
// anything on, which no text format holds (the error names the first
// binary byte). Nothing when it may be text (a stray byte further on is
// the reader's to refuse, at its line).
std::optional<FormatError> NotARecording(std::string_view name, std::string_view start);

}  // namespace vesk

#endif  // VESK_FORMATS_FORMAT_CHOICE_H_
