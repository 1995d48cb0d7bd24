// The reader of WFDB signal records: a header NAME.hea and the signal files
// it names, as PhysioNet publishes them (MIT-BIH, LUDB and most of its
// databases). The reference is the WFDB Applications Guide, header(5) and
// signal(5), and the WFDB library's behaviour where they leave a choice
// (noted below).
//
// The header is text: lines end in LF, CR LF or a lone CR; blank lines and
// lines whose first printing character is "#" are skipped anywhere. The
// first other line is the record line:
//   NAME NSIG [FREQ[/COUNTER[(BASE)]] [LENGTH [HH:MM:SS[.sss] [DD/MM/YYYY]]]]
// FREQ is the frame rate in Hz (250 when left out), COUNTER the counter
// frequency (FREQ when left out or not positive), BASE the counter at
// sample 0 (0), LENGTH the number of frames (0 or left out: the signal
// files' sizes give it). "NAME/SEGMENTS", a multi-segment record, is
// refused: each segment is a record of its own.
// The next NSIG lines describe one signal each (lines beyond them are not
// read; "#" lines after the last are the record's info strings):
//   FILE FORMAT[xSPF][:SKEW][+OFFSET] [GAIN[(BASELINE)][/UNITS] [ADCRES
//        [ADCZERO [INITIAL [CHECKSUM [BLOCKSIZE [DESCRIPTION]]]]]]]
// with WFDB's defaults for a field left out: samples per frame 1, skew 0,
// byte offset 0; gain 200 when it is left out or 0 (the signal is then
// uncalibrated); baseline the ADC zero; units "mV"; ADC resolution 8 bits
// for format 80, 16 for 160, 12 for 212, 10 for 310 and 311, else 12 (the
// library's table, which the guide's "10 bits for difference formats"
// does not follow); ADC zero 0; initial value the ADC zero; no checksum;
// block size 0; the description "record NAME, signal N" (N from 0). The
// description is the rest of the line, spaces included.
//
// Signals on consecutive lines that name the same file are stored in it
// interleaved, frame by frame: in each frame, every signal's samples in
// the order of their lines, SPF of them each. They must share the format,
// the byte offset and the block size. A file's bytes after OFFSET are its
// frames, in one of these formats (signal(5)):
//   8    8-bit first differences: sample k is INITIAL plus the signal's
//        differences 0 to k (each signed byte)
//   16   16-bit two's complement, least significant byte first
//   24   24-bit two's complement, least significant byte first
//   32   32-bit two's complement, least significant byte first
//   61   16-bit two's complement, most significant byte first
//   80   8-bit offset binary (the byte less 128)
//   160  16-bit offset binary (the pair, least significant byte first, less
//        32768)
//   212  two 12-bit two's complement samples in 3 bytes: the first from
//        byte 0 and the low 4 bits of byte 1, the second from the high 4
//        bits of byte 1 (its high bits) and byte 2
//   310  three 10-bit samples in two 16-bit little-endian words: bits 1-10
//        of each word, then bits 11-15 of the first word (low) and of the
//        second (high)
//   311  three 10-bit samples in a 32-bit little-endian word: bits 0-9,
//        10-19 and 20-29
// The packed formats' samples run on across signals and frames; a file
// whose samples end inside a group ends with the bytes WFDB's writer
// leaves: 2 for a last 212 sample, 2 or 4 for a last one or two of 310 and
// 311 (3 for two of 311 are also read). Format 0 stores nothing (a null
// signal: its line is read, its samples are not). The FLAC formats (508,
// 516, 524) and any other are refused.
//
// A signal's skew S (in samples) delays it by round(S / SPF) frames: its
// sample 0 is the one stored in that frame, and the frames before it are
// not given, as the library's getvec does not give them. Its digital
// samples d are physical values (d - BASELINE) / GAIN in UNITS. WFDB marks
// a missing sample with the format's most negative value (-2048 in 212,
// -32768 in 16); the reader gives it as stored (WfdbInvalidSample).
//
// Refused, with the header line (and column) or the signal file's byte,
// and nothing decoded: a header without a record line, fewer signal lines
// than NSIG, a field that is not a number where one belongs, a frequency,
// gain, samples per frame or time out of range, an unknown format, the
// signals of one file on lines that are not consecutive or that disagree
// on format, offset or block size; a signal file whose size does not add
// up to whole frames, or to the LENGTH the header states (shorter or
// longer); a stated checksum (with a stated LENGTH) that the samples do
// not sum to; more than kMaxSignalSamples samples; a format 8 sample
// beyond 32 bits.

#ifndef VESK_FORMATS_WFDB_SIGNAL_READER_H_
#define VESK_FORMATS_WFDB_SIGNAL_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/recording.h"
#include "formats/signal.h"

namespace vesk {

struct WfdbSignal {
  std::int64_t line = 0;  // the header line (from 1) that describes it
  std::string fileName;   // as the header names it, relative to the header's folder
  int format = 0;
  int samplesPerFrame = 1;
  int skew = 0;                 // in samples, as stated
  std::int64_t byteOffset = 0;  // bytes before the first frame
  double gain = 200.0;          // ADC units per physical unit
  bool calibrated = false;      // false: gain left out or 0, 200 assumed
  std::int32_t baseline = 0;    // the digital value of physical 0
  std::string units = "mV";
  int adcResolution = 12;  // bits
  std::int32_t adcZero = 0;
  std::int32_t initialValue = 0;
  std::optional<std::int32_t> checksum;  // as stated (a 16-bit sum)
  std::int64_t blockSize = 0;
  std::string description;
  std::size_t group = 0;  // signals of one file share a group, numbered from 0

  // The physical value of digital sample `digital`, in `units`.
  double Physical(std::int32_t digital) const { return (digital - baseline) / gain; }
};

struct WfdbRecordHeader {
  std::string name;
  double frequency = 250.0;  // frames a second
  bool frequencyStated = false;
  double counterFrequency = 250.0;
  double baseCounter = 0.0;
  std::int64_t length = 0;  // frames; 0 when not stated
  std::optional<ClockTime> baseTime;
  std::optional<CivilDate> baseDate;
  std::vector<WfdbSignal> signals;
  std::vector<std::string> infoStrings;  // the "#" lines after the signals, without "#"

  // The names of the signals (their descriptions), in header order.
  std::vector<std::string> SignalNames() const;
};

struct WfdbHeaderRead {
  std::optional<WfdbRecordHeader> header;  // set when the header was read
  FormatError error;                       // otherwise, why not (line, column)
};

// Reads the header text `hea`.
WfdbHeaderRead ReadWfdbHeader(std::string_view hea);

// A signal file the record needs, and the signals stored in it.
struct WfdbSignalFile {
  std::string name;
  std::int64_t line = 0;             // the header line that first names it
  std::vector<std::size_t> signals;  // indices into header.signals
};

// The files the record's signals are stored in, in header order; format 0
// signals need none.
std::vector<WfdbSignalFile> WfdbSignalFiles(const WfdbRecordHeader& header);

// The refusal of a record whose signal file for `signal` cannot be opened:
// at the header line that names it, with `why` ("not found", the system's
// message).
FormatError WfdbSignalFileMissing(const WfdbRecordHeader& header, std::size_t signal,
                                  std::string_view why);

// The raw value that marks a missing sample in `format` (the most negative
// one it holds), or nothing for formats without one (0, 8).
std::optional<std::int32_t> WfdbInvalidSample(int format);

// Decodes one signal from its file's bytes, fed in blocks of any size from
// byte 0 of the file on: the samples are appended to the caller's vector
// block by block, so a caller that wants them in pieces clears it between
// blocks. Memory beyond the caller's samples: a few bytes.
//
//   WfdbSignalDecoder decoder(header, signal, fileSize);
//   if (!decoder.ok()) ... decoder.error()
//   samples.reserve(decoder.sampleCount());
//   for each block: if (!decoder.Feed(block, samples)) ... decoder.error()
//   if (!decoder.Finish(samples)) ... decoder.error()
class WfdbSignalDecoder {
 public:
  // Checks the file's size against the header before any byte is read.
  // Requires `signal` < header.signals.size().
  WfdbSignalDecoder(const WfdbRecordHeader& header, std::size_t signal, std::uint64_t fileSize,
                    std::size_t maxSamples = kMaxSignalSamples);

  // False when the file cannot be the signal's: error() says why.
  bool ok() const { return error_.message.empty(); }
  const FormatError& error() const { return error_; }

  // The samples the signal will give; 0 when !ok().
  std::size_t sampleCount() const { return ok() ? outputSamples_ : 0; }

  // Decodes the next bytes of the file. False on a refusal (then, and once
  // !ok(), nothing more is decoded).
  bool Feed(std::string_view block, std::vector<std::int32_t>& samples);

  // After the last block: checks that the bytes fed were the whole file, and
  // the checksum.
  bool Finish(std::vector<std::int32_t>& samples);

 private:
  bool Fail(std::int64_t byte, std::int64_t line, std::string message);
  bool DecodeUnits(const unsigned char* bytes, std::size_t units, std::size_t count,
                   std::vector<std::int32_t>& out);

  FormatError error_;
  int format_ = 0;
  std::int64_t headerLine_ = 0;
  std::string fileName_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t offset_ = 0;        // bytes before the first frame
  std::size_t unitBytes_ = 0;       // a unit: frames whose samples fill whole bytes
  std::vector<std::uint32_t> picks_;  // the signal's sample places within a unit
  std::uint64_t units_ = 0;         // whole units in the file
  std::size_t tailBytes_ = 0;       // bytes of the last, partial unit
  std::size_t tailPicks_ = 0;       // the signal's samples in it
  std::uint64_t skipSamples_ = 0;   // the skew's samples, decoded but not given
  std::size_t outputSamples_ = 0;
  std::uint64_t fed_ = 0;
  std::uint64_t decodedUnits_ = 0;
  std::string carry_;               // the bytes of a unit that spans blocks
  std::int64_t level_ = 0;          // format 8: the sample so far
  std::uint64_t seen_ = 0;          // samples decoded, skew included
  std::uint32_t sum_ = 0;           // their sum, for the checksum
  std::optional<std::int32_t> checksum_;
};

struct WfdbSignalRead {
  std::vector<std::int32_t> samples;  // digital; valid when error.message is empty
  FormatError error;
};

// Decodes signal `signal` of the record from the whole signal file `file`.
WfdbSignalRead ReadWfdbSignal(const WfdbRecordHeader& header, std::size_t signal,
                              std::string_view file, std::size_t maxSamples = kMaxSignalSamples);

}  // namespace vesk

#endif  // VESK_FORMATS_WFDB_SIGNAL_READER_H_
