// Stage 1 of an input (pipeline.h): loading it. The choice of reader (by
// --format, or by content and name), the reader itself, the unit of its
// intervals, and the way back from a value to its place in the file for
// messages and the report.
//
// One number per line is parsed as its bytes arrive (files/series_parser.h),
// so that a refusal comes at the first bad byte whatever follows; the
// other formats (formats/) are read whole, at most kMaxRecordingBytes. A
// new reader is one more RecordingFormat in ReadRecording (load.cpp): what
// it gives is a Recording, whatever the file held (intervals, beat times,
// annotated beats).

#ifndef VESK_PIPELINE_LOAD_H_
#define VESK_PIPELINE_LOAD_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "formats/recording.h"
#include "pipeline/diagnostics.h"
#include "pipeline/ecg.h"
#include "pipeline/request.h"
#include "pipeline/units.h"

namespace vesk {

// The most values of an input, whatever its format (formats/recording.h).
inline constexpr std::size_t kMaxValues = kMaxRecordingValues;
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{256} << 20;
// A WFDB header is a few lines; anything larger is no header.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

// What the later stages read of an input: LoadInput's of a file, or
// LoadValues' of values held in memory.
struct LoadedInput {
  std::string where;    // the input as messages name it
  Recording recording;  // every format's series; plain: the values parsed
  // The unit of recording.intervals (units.h): the one the file states, the
  // one --unit names, or the one auto chose. Never null once loaded.
  const Unit* unit = nullptr;
  // An ECG input (ecg.h): the beats its intervals join, its channel.
  std::optional<EcgInput> ecg;

  // The place of value k in messages: "where:LINE", "where: sample N" for
  // annotations, or "where: byte N" for a FIT file's message.
  std::string At(std::size_t k) const;

  // The same place in words, for a message's text: "line 772", "sample
  // 1200" (the beat that ends the interval), "byte 96" (its message).
  std::string Place(std::size_t k) const;

  // The lines of the first `count` values of a plain input, as far as the
  // file still holds them (0 for a line no longer there).
  std::vector<std::int64_t> Lines(std::size_t count) const;

  // Only refusals and reports need the line of a plain value: they are
  // kept while parsing an input that cannot be read twice (standard input,
  // a pipe), and found again in the file otherwise.
  std::vector<std::int64_t> lines;
  std::string rereadPath;  // "" when `lines` holds them
};

// Loads `input` ("-": `standardInput`) as `request` asks, and chooses its
// unit (ChooseUnit). On a refusal, says why (and where) on `diagnostics`
// and returns nothing: the input could not be read, its first value is 0,
// which the dialog's rules call no data, or the unit --unit names puts the
// median interval outside --range (CheckGivenUnit). The reader's choice and what it
// found are said too ("read as csv: ...", "--unit auto chose ms ...").
std::optional<LoadedInput> LoadInput(const std::string& input, const Request& request,
                                     std::istream& standardInput, Diagnostics& diagnostics);

// An input held in memory rather than in a file (the Python module's
// arrays): `values` as R-R intervals, named `where` in messages, the place
// of each its index (SourceKind::Index: "where: index 5"). Refused as a
// file of one number per line would be, saying why: no value, more than
// kMaxValues, a value that is not a finite number (which no file's text
// gives), a first value of 0; then its unit chosen as LoadInput chooses it
// for a file that states none (--unit, or auto by the median).
std::optional<LoadedInput> LoadValues(std::string where, std::vector<double> values,
                                      const Request& request, Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_LOAD_H_
