// The reader of EDF, EDF+, BDF and BDF+ files: the European Data Format of
// clinical and sleep recordings (Kemp et al., Electroencephalogr. Clin.
// Neurophysiol. 82 (1992) 391-393; EDF+: Kemp and Olivan, Clin.
// Neurophysiol. 114 (2003) 1755-1761) and its 24-bit variant from BioSemi.
// Checked sample for sample and annotation for annotation against EDFlib
// (tests/edflib), which the Windows build cannot have.
//
// A file is a header of 256 bytes, 256 bytes per signal, and data records.
// The header's fields are ASCII, padded with spaces:
//   version 8 ("0"; BDF: byte 0xFF and "BIOSEMI"), patient 80, recording 80,
//   start date 8 ("dd.mm.yy": years 85-99 are 1985-1999, 00-84 2000-2084;
//   EDF+ writes "yy" after 2084 and the year in the recording field's
//   "Startdate dd-MMM-yyyy"), start time 8 ("hh.mm.ss"), header bytes 8,
//   reserved 44 ("EDF+C"/"EDF+D", "BDF+C"/"BDF+D": continuous or
//   discontinuous EDF+ and BDF+; "24BIT": BDF), data records 8 (-1: not
//   known, the file's size gives it), record duration 8 (seconds),
//   signals 4;
// then each field for every signal in turn: label 16, transducer 80,
// physical dimension 8, physical minimum 8, maximum 8, digital minimum 8,
// maximum 8, prefiltering 80, samples per record 8, reserved 32.
// A data record holds every signal's samples of its duration, signal after
// signal: 16-bit (EDF) or 24-bit (BDF) two's complement, least significant
// byte first. A digital value d is the physical value
//   pmin + (d - dmin) (pmax - pmin) / (dmax - dmin),
// computed as EDFlib computes it (Physical); a stored value beyond the
// digital minimum or maximum reads as that bound, as EDFlib reads it, and
// is counted (clippedSamples).
//
// EDF+ and BDF+ keep annotations in signals labelled "EDF Annotations"
// ("BDF Annotations"), their samples the bytes of TALs (time-stamped
// annotation lists):
//   +ONSET[\x15DURATION]\x14TEXT\x14TEXT\x14...\x14\x00
// ONSET and DURATION in seconds ("+12.5"; DURATION without a sign), every
// TEXT an annotation with that onset, the TALs one after another and the
// rest of the signal's bytes 0. The first TAL of the first annotation
// signal in each record keeps time: "+ONSET\x14\x14", its first text empty,
// ONSET the start of the record in seconds after the header's start time
// (any further texts are annotations). In EDF+C the records follow one
// another without a gap: the first starts less than a second after the
// start time, each next one a duration later; in EDF+D each starts no
// earlier than the end of the one before. Onsets and durations are kept in
// nanoseconds (decimals beyond the ninth dropped), as the file states them:
// from the header's start time, not from the first record's onset.
//
// Refused, with the byte, and nothing decoded: a file that does not start
// with an EDF or BDF header; a header size that is not 256 per signal and
// 256; a field that is not a number, a date or a time where one belongs;
// no signal; records of duration 0 where any signal is not annotations; a
// physical or digital range of 0, a digital maximum below its minimum or
// beyond the sample size; a signal of no samples per record; a data record
// beyond 64 MiB; an EDF+ file without an annotation signal; a file whose
// size is not the header's and its records' (cut short, or bytes beyond
// them); a TAL that breaks the grammar, an annotation text with a control
// character (other than tab, LF, CR), a record without its time-keeping
// TAL, records out of time (EDF+C: not one duration after the last; EDF+D:
// starting before the last ends), an annotation whose onset precedes the
// one before it in its annotation signal; more than kMaxSignalSamples
// samples, or more than kMaxRecordingValues annotations.

#ifndef VESK_FORMATS_EDF_READER_H_
#define VESK_FORMATS_EDF_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/recording.h"
#include "formats/signal.h"

namespace vesk {

enum class EdfKind { Edf, EdfPlus, Bdf, BdfPlus };

struct EdfSignal {
  std::string label;  // the fields without their padding
  std::string transducer;
  std::string physicalDimension;
  double physicalMinimum = 0.0;
  double physicalMaximum = 0.0;
  std::int32_t digitalMinimum = 0;
  std::int32_t digitalMaximum = 0;
  std::string prefiltering;
  std::int64_t samplesPerRecord = 0;
  std::string reserved;
  bool annotations = false;     // an annotation signal of EDF+ or BDF+
  std::int64_t recordByte = 0;  // where its samples start within a data record

  // The physical value of digital sample `digital` (within the digital
  // range), in physicalDimension: EDFlib's bitvalue * (offset + digital).
  double Physical(std::int32_t digital) const { return unitsPerBit * (offset + digital); }
  // The same map as gain and baseline, physical = (digital - baseline) /
  // gain, equal to Physical within rounding.
  double Gain() const { return 1.0 / unitsPerBit; }
  double Baseline() const { return -offset; }

  double unitsPerBit = 0.0;  // (pmax - pmin) / (dmax - dmin)
  double offset = 0.0;       // pmax / unitsPerBit - dmax
};

struct EdfHeader {
  EdfKind kind = EdfKind::Edf;
  bool discontinuous = false;  // EDF+D, BDF+D
  std::string patient;
  std::string recording;
  CivilDate startDate;
  // As the header states it, in whole seconds. EDF+ and BDF+ files that
  // start within a second state the fraction as their first record's
  // onset (EdfDecoder::recordOnsetsNs).
  ClockTime startTime;
  std::int64_t headerBytes = 0;
  std::int64_t records = 0;         // as the file holds them (-1 resolved)
  std::int64_t recordDurationNs = 0;
  std::string reserved;
  std::vector<EdfSignal> signals;   // every signal, annotation signals included
  std::int64_t recordBytes = 0;     // one data record's bytes

  int BytesPerSample() const { return kind == EdfKind::Bdf || kind == EdfKind::BdfPlus ? 3 : 2; }
  bool Plus() const { return kind == EdfKind::EdfPlus || kind == EdfKind::BdfPlus; }
  // The signals that hold samples (not annotations), in file order: the
  // channels a user chooses among, numbered from 1 in that order.
  std::vector<std::size_t> Channels() const;
  std::vector<std::string> ChannelLabels() const;
  // Samples a second of `signal` (0 for records of duration 0).
  double Frequency(std::size_t signal) const;
};

struct EdfHeaderRead {
  std::optional<EdfHeader> header;  // set when the header was read
  FormatError error;                // otherwise, why not (the byte)
};

inline constexpr std::size_t kEdfFixedHeaderBytes = 256;

// The size of the whole header that `start`, the file's first 256 bytes (or
// more), announces by its number of signals: the bytes to give
// ReadEdfHeader. Nothing when `start` is no EDF or BDF header.
std::optional<std::size_t> EdfHeaderSize(std::string_view start);

// Reads the header at the start of `bytes` (the file, or at least its
// EdfHeaderSize first bytes) of a file of `fileSize` bytes, and checks that
// size against the records it states.
EdfHeaderRead ReadEdfHeader(std::string_view bytes, std::uint64_t fileSize);

struct EdfAnnotation {
  std::int64_t onsetNs = 0;               // from the header's start time
  std::optional<std::int64_t> durationNs;  // when the TAL states one
  std::string text;                        // UTF-8, as stored
  std::int64_t byte = 0;                   // of its TAL in the file

  double OnsetSeconds() const { return static_cast<double>(onsetNs) / 1e9; }
};

// Decodes one channel (or none) and the annotations of an EDF file, from
// its bytes fed in blocks of any size from byte 0 on (the header's bytes
// are skipped): the samples are appended to the caller's vector block by
// block. Memory beyond the caller's samples: the annotations, one onset
// per record (EDF+), and one record's annotation signals.
class EdfDecoder {
 public:
  // `signal`: an index into header.signals of a signal that is not
  // annotations, or nothing for the annotations alone. `header` (as
  // ReadEdfHeader gave it) must outlive the decoder.
  EdfDecoder(const EdfHeader& header, std::optional<std::size_t> signal,
             std::size_t maxSamples = kMaxSignalSamples,
             std::size_t maxAnnotations = kMaxRecordingValues);

  bool ok() const { return error_.message.empty(); }
  const FormatError& error() const { return error_; }
  std::size_t sampleCount() const { return ok() ? sampleCount_ : 0; }

  // Decodes the next bytes of the file. False on a refusal.
  bool Feed(std::string_view block, std::vector<std::int32_t>& samples);
  // After the last block: checks that the bytes fed were the whole file.
  bool Finish();

  // EDF+ and BDF+: the annotations in file order (record by record), and
  // each record's onset in ns from the header's start time; plain EDF and
  // BDF have none, their records following one another from 0.
  const std::vector<EdfAnnotation>& annotations() const { return annotations_; }
  const std::vector<std::int64_t>& recordOnsetsNs() const { return recordOnsets_; }
  // The samples read as the digital minimum or maximum they lay beyond.
  std::size_t clippedSamples() const { return clipped_; }

 private:
  struct Segment {
    std::int64_t begin, end;  // bytes within a record
    int what;                 // -1 skipped, -2 the channel, k >= 0 annotation signal k
  };
  bool Fail(std::int64_t byte, std::string message);
  void TakeSamples(const unsigned char* p, std::size_t n, std::vector<std::int32_t>& out);
  bool EndRecord();
  bool ReadTals(std::size_t k, std::int64_t byte, bool first);

  FormatError error_;
  const EdfHeader* header_ = nullptr;
  std::vector<Segment> segments_;
  std::vector<std::string> annotationBytes_;   // this record's, per annotation signal
  std::vector<std::int64_t> annotationStarts_;  // their bytes within a record
  std::vector<std::int64_t> lastOnsets_;        // per annotation signal
  std::size_t segment_ = 0;
  std::int64_t inRecord_ = 0;
  std::int64_t record_ = 0;
  std::uint64_t fed_ = 0;
  std::uint64_t expected_ = 0;
  int bytesPerSample_ = 2;
  std::int32_t minimum_ = 0, maximum_ = 0;
  unsigned char partial_[3] = {0, 0, 0};
  int partialCount_ = 0;
  std::size_t sampleCount_ = 0;
  std::size_t maxAnnotations_ = 0;
  std::size_t clipped_ = 0;
  std::vector<EdfAnnotation> annotations_;
  std::vector<std::int64_t> recordOnsets_;
};

struct EdfRead {
  std::optional<EdfHeader> header;
  std::vector<std::int32_t> samples;  // digital
  std::vector<EdfAnnotation> annotations;
  std::vector<std::int64_t> recordOnsetsNs;
  FormatError error;  // a refusal when its message is set; then nothing else is
};

// Reads the whole file `file`: its header, channel `signal` (an index into
// the header's signals; nothing: none) and its annotations.
EdfRead ReadEdf(std::string_view file, std::optional<std::size_t> signal,
                std::size_t maxSamples = kMaxSignalSamples);

}  // namespace vesk

#endif  // VESK_FORMATS_EDF_READER_H_
