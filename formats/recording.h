// A recording as the readers of formats/ give it: the interval series,
// where each interval came from, the unit when the file states one, the
// clock time it starts at when the file states one, and for annotated
// databases the label of each beat.
//
// Every reader is a pure function from the bytes of a file (and, for WFDB,
// the text of its header) to a RecordingRead: a Recording, or a FormatError
// that names the line (text formats) or the byte offset (binary formats).

#ifndef VESK_FORMATS_RECORDING_H_
#define VESK_FORMATS_RECORDING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/clock_time.h"

namespace vesk {

// The most intervals any reader gives, as the plain reader's limit: about
// three months of beats. A reader stops at the first value beyond it.
inline constexpr std::size_t kMaxRecordingValues = 10'000'000;

// The units a second that R-R intervals around `median` are in when nothing
// states their unit, as the dialog's help text teaches: 0.XXX are seconds,
// XX are 1/100 seconds, XXX are milliseconds. Intervals lie between about
// 0.25 s and 2.5 s, so seconds stay below 10, 1/100 seconds below 250, and
// milliseconds start at 250.
inline std::int32_t UnitsPerSecondForMedian(double median) {
  if (median < 10.0) return 1;
  if (median < 250.0) return 100;
  return 1000;
}

enum class RecordingFormat { Plain, Hrm, Csv, Wfdb, Fit, Edf };

// The name of a format as --format spells it: "plain", "hrm", "csv", "wfdb",
// "fit", "edf" (EDF, EDF+, BDF and BDF+ alike).
const char* RecordingFormatName(RecordingFormat format);

enum class SourceKind {
  Line,    // sources[i] is the line (from 1) that holds interval i, or the
           // beat time that ends it
  Sample,  // sources[i] is the sample number of the beat that ends interval i
  Byte,    // sources[i] is the byte offset (from 0) of the message that holds
           // interval i
  Index,   // sources[i] is i: the interval's index (from 0) in an array a
           // caller held in memory (the Python module)
};

// What a source of `kind` is called in messages: "line", "sample", "byte"
// or "index", or with `plural` "lines", "samples", "bytes", "indices".
inline const char* SourceNoun(SourceKind kind, bool plural) {
  switch (kind) {
    case SourceKind::Sample: return plural ? "samples" : "sample";
    case SourceKind::Byte: return plural ? "bytes" : "byte";
    case SourceKind::Index: return plural ? "indices" : "index";
    case SourceKind::Line: break;
  }
  return plural ? "lines" : "line";
}

struct Recording {
  RecordingFormat format = RecordingFormat::Plain;
  // The series, in file order: the intervals as the file holds them, or the
  // differences b[k] - b[k-1] of its beat times.
  std::vector<double> intervals;
  SourceKind sourceKind = SourceKind::Line;
  // One entry per interval. The plain reader leaves it empty unless asked
  // for lines, as only refusals and reports need them.
  std::vector<std::int64_t> sources;
  // Units a second of `intervals` when the file states its unit (1 for
  // seconds, 1000 for milliseconds), 0 when it does not.
  std::int32_t statedUnitsPerSecond = 0;
  // The clock time the recording starts at as the file states it, in UTC
  // or on the device's clock as the file says; nothing when it states none.
  // It is the file's start (WFDB: its sample 0), which may come a little
  // before the first beat. Polar HRM: Date and StartTime of
  // [Params] (the device's clock); FIT: file_id's time_created, else the
  // first timestamp of any message (UTC); WFDB: the record line's base time
  // and date (the record's clock). Plain text and tables state none.
  std::optional<StartTime> start;
  // WFDB only, one entry per interval: the annotation code (1 to 49) of the
  // beat that ends the interval.
  std::vector<std::uint8_t> beatCodes;
  // WFDB only: the mnemonic of each code ("N", "V", ...), as the record
  // names them; one table, not one string per beat.
  std::array<std::string, 50> codeLabels;
  // What the reader chose where the file left a choice, for the user
  // (e.g. "column 2 \"rri\" as intervals in ms"); empty when nothing to say.
  std::string note;

  // The mnemonic of the beat that ends interval i (WFDB).
  const std::string& BeatLabel(std::size_t i) const { return codeLabels[beatCodes[i]]; }
};

struct FormatError {
  // The place, counted from 1; line 0 means no line. A binary format names
  // the byte offset (from 0) instead, with byte >= 0.
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::int64_t byte = -1;
  std::string message;
};

struct RecordingRead {
  std::optional<Recording> recording;  // set when the file was read
  FormatError error;                   // otherwise, why not
};

// A text reader's refusal at `line` and `column` (0, 0: no place).
inline RecordingRead FailAt(std::int64_t line, std::int64_t column, std::string message) {
  RecordingRead r;
  r.error.line = line;
  r.error.column = column;
  r.error.message = std::move(message);
  return r;
}

}  // namespace vesk

#endif  // VESK_FORMATS_RECORDING_H_
