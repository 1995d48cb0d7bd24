// The reader of WFDB annotation files in the MIT format, with the record's
// header for the sampling frequency.
//
// The MIT format is a sequence of 16-bit little-endian words. Each word
// holds a 6-bit annotation code A (its top bits) and a 10-bit number I. An
// ordinary annotation (A from 1 to 49, or 0 with I > 0) lies I samples after
// the one before. The codes 59 to 63 are not annotations but modify the
// stream:
//   59 SKIP  the next two words hold a 32-bit signed interval in PDP-11
//            order (high 16 bits first, each half little-endian), added to
//            the time before the next annotation's own I;
//   60 NUM, 61 SUB, 62 CHN
//            set the annotation number, subtype and channel (read, not used);
//   63 AUX   I bytes of text follow, padded with one byte when I is odd; the
//            "CODE MNEMONIC description" lines between the annotations
//            "## annotation type definitions" and "## end of definitions"
//            name the codes a record defines for itself.
// A word of 0 (A = 0, I = 0) ends the annotations; whatever follows it is
// not read. A file without it has been cut short and is refused.
//
// Beat annotations (N L R B A a J S V r F e j n E / f Q ?) become beat times;
// every other annotation is skipped. The intervals are the differences of
// consecutive beat times in ms (samples * 1000 / frequency), each with the
// sample number of the beat that ends it and that beat's code.
//
// Refused, with the byte offset: an odd byte at the end, a SKIP or AUX cut
// short by the end of the file, no end word, a time that goes below 0 or
// beyond 2^62, and a file with fewer than two beats. The header is refused
// when its record line has no positive sampling frequency.

#ifndef VESK_FORMATS_WFDB_READER_H_
#define VESK_FORMATS_WFDB_READER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/recording.h"

namespace vesk {

// What the record line of a header says: the first line of the header
// text that is neither blank nor a "#" comment, "NAME[/SEGMENTS] NSIG
// [FREQ[/COUNTER][(BASE)] [LENGTH [HH:MM:SS[.sss] [DD/MM/YYYY]]]]".
struct WfdbRecordLine {
  std::string name;      // the record's name, without "/SEGMENTS"
  double frequency;      // samples a second; 250 when the line gives none,
  bool frequencyStated;  // as the format defines (then false)
  // The time of sample 0 on the record's clock: the base time and date,
  // when the line states both and they read as a time of day and a day
  // (formats/clock_time.h); nothing otherwise, and the line is still read.
  std::optional<StartTime> start;
};

// The record line of header text `hea`, or why there is none: no record
// line, or a malformed one (its line, and what is wrong with it).
struct WfdbRecordLineRead {
  std::optional<WfdbRecordLine> record;  // set when the line was read
  FormatError error;                     // otherwise, why not
};
WfdbRecordLineRead ReadWfdbRecordLine(std::string_view hea);

inline constexpr double kWfdbDefaultFrequency = 250.0;

// Decodes the annotation file `data` of a record sampled at `frequency` Hz;
// a beat beyond `maxValues` intervals is refused. Requires frequency > 0.
RecordingRead ReadWfdbAnnotations(std::string_view data, double frequency,
                                  std::size_t maxValues = kMaxRecordingValues);

// One annotation of any code, as ReadWfdbAnnotationList gives it.
struct WfdbAnnotation {
  std::int64_t sample = 0;  // its time, in samples from 0
  int code = 0;             // 0 to 58
  std::int64_t byte = 0;    // of its word in the file
};

struct WfdbAnnotationsRead {
  // Every ordinary annotation in file order, whatever its code (the waves'
  // onsets and offsets, rhythm changes, notes); empty on a refusal.
  std::vector<WfdbAnnotation> annotations;
  std::array<std::string, 50> codeLabels;  // as Recording::codeLabels
  FormatError error;                        // set when refused
  bool ok() const { return error.message.empty(); }
};

// Decodes the annotation file `data` as ReadWfdbAnnotations does, with the
// same refusals at the same bytes but for the beats' count, and keeps every
// annotation, at most `maxAnnotations`: for what needs more than the beats
// (an annotated span, the codes of a file written back).
WfdbAnnotationsRead ReadWfdbAnnotationList(std::string_view data,
                                           std::size_t maxAnnotations = kMaxRecordingValues);

// The mnemonic of standard annotation code `code`, "" when it has none.
const char* WfdbCodeMnemonic(int code);

// True when `code` is one of the beat annotations listed above.
bool IsWfdbBeat(int code);

inline constexpr int kWfdbNormal = 1;

}  // namespace vesk

#endif  // VESK_FORMATS_WFDB_READER_H_
