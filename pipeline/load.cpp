// Loading one input. See load.h.

#include "pipeline/load.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <streambuf>
#include <system_error>

#include "files/series_parser.h"
#include "formats/fit_reader.h"
#include "formats/format_choice.h"
#include "formats/hrm_reader.h"
#include "formats/table_reader.h"
#include "formats/text_lines.h"
#include "formats/wfdb_naming.h"
#include "formats/wfdb_reader.h"
#include "os/file_identity.h"
#include "os/utf8_path.h"
#include "pipeline/message_text.h"
#include "pipeline/units.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A stream of the bytes `head`, then the rest of `rest`: the input as the
// plain reader would have read it, after the format choice looked at its
// start. Every byte passed on is shown to `finder` too, when there is one.
class PrefixedInput : private std::streambuf {
 public:
  PrefixedInput(std::string head, std::istream& rest, formats::MultiWordLineFinder* finder)
      : head_(std::move(head)), rest_(rest.rdbuf()), finder_(finder), stream_(this) {
    setg(head_.data(), head_.data(), head_.data() + head_.size());
    Show(head_.data(), static_cast<std::streamsize>(head_.size()));
  }
  std::istream& stream() { return stream_; }

 private:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::streamsize n = rest_->sgetn(buffer_, sizeof buffer_);
    if (n <= 0) return traits_type::eof();
    Show(buffer_, n);
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
  }

  // Large reads go to the rest's buffer directly once the head is used up.
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
    std::memcpy(s, gptr(), static_cast<std::size_t>(buffered));
    setg(eback(), gptr() + buffered, egptr());
    if (buffered == n) return n;
    const std::streamsize got = rest_->sgetn(s + buffered, n - buffered);
    if (got > 0) Show(s + buffered, got);
    return buffered + std::max<std::streamsize>(got, 0);
  }

  void Show(const char* bytes, std::streamsize n) {
    if (finder_ != nullptr) finder_->Feed({bytes, static_cast<std::size_t>(n)});
  }

  std::string head_;
  std::streambuf* rest_;
  formats::MultiWordLineFinder* finder_;
  char buffer_[1 << 16];
  std::istream stream_;
};

std::string ErrorPlace(const std::string& where, const FormatError& e) {
  if (e.byte >= 0) return where + ": byte " + std::to_string(e.byte);
  if (e.line > 0 && e.column > 0) {
    return where + ":" + std::to_string(e.line) + ":" + std::to_string(e.column);
  }
  if (e.line > 0) return where + ":" + std::to_string(e.line);
  return where;
}

// The header of WFDB annotations `input`: NAME.hea for NAME.EXT, a regular
// file of at most kMaxHeaderBytes (a folder, a FIFO or a device there is
// refused before it is opened, so that nothing blocks or runs out).
std::optional<std::string> ReadHeader(const std::string& input, const std::string& where,
                                      Diagnostics& diagnostics) {
  if (input == kStdio) {
    diagnostics.Say(where,
                    "WFDB annotations need the record's NAME.hea beside them; standard input "
                    "has no name");
    return std::nullopt;
  }
  const fs::path hea = PathFromUtf8(WfdbHeaderOf(input));
  const std::string shown = Printable(Utf8FromPath(hea));
  std::error_code ec;
  const fs::file_status status = fs::status(hea, ec);
  const auto refuse = [&](const std::string& why) {
    diagnostics.Say(where, "WFDB annotations need the record's header " + shown + ": " + why);
    return std::nullopt;
  };
  if (!fs::exists(status)) {
    return refuse(ec ? ec.message() : std::string(std::strerror(ENOENT)));
  }
  if (fs::is_directory(status)) return refuse("it is a directory");
  if (!fs::is_regular_file(status)) return refuse("it is not a regular file");
  const std::uintmax_t size = fs::file_size(hea, ec);
  if (ec) return refuse(ec.message());
  if (size > kMaxHeaderBytes) {
    return refuse("larger than " + std::to_string(kMaxHeaderBytes >> 20) +
                  " MiB, which no record's header is");
  }
  std::ifstream in(hea, std::ios::in | std::ios::binary);
  if (!in) return refuse(std::strerror(errno));
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return refuse("read error");
  return text;
}

enum class Rest { Read, TooLarge, Failed };

// Appends the rest of `in` to `bytes`, but stops once they hold more than
// kMaxRecordingBytes. The room for all of them is asked for at once, for
// the `knownSize` of a regular file (0: not known) or else the limit (only
// the pages written to are used), so that the bytes are never copied into
// a larger block and the peak is the file's size.
Rest ReadRest(std::istream& in, std::string& bytes, std::size_t knownSize) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  bytes.reserve((knownSize > 0 ? std::min(knownSize, kMaxRecordingBytes) : kMaxRecordingBytes) +
                kBlock);
  while (in) {
    const std::size_t size = bytes.size();
    bytes.resize(size + kBlock);
    in.read(bytes.data() + size, static_cast<std::streamsize>(kBlock));
    bytes.resize(size + static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxRecordingBytes) return Rest::TooLarge;
  }
  return in.bad() ? Rest::Failed : Rest::Read;
}

bool ReadRestOrSay(std::istream& in, const std::string& where, std::string& bytes,
                   std::size_t knownSize, Diagnostics& diagnostics) {
  switch (ReadRest(in, bytes, knownSize)) {
    case Rest::Read: return true;
    case Rest::TooLarge:
      diagnostics.Say(where, "larger than " + std::to_string(kMaxRecordingBytes >> 20) +
                                 " MiB; a recording other than one number per line is read whole");
      return false;
    case Rest::Failed: diagnostics.Say(where, "read error"); return false;
  }
  return false;
}

// What the plain reader's refusal of a text without a number at its start
// adds: with --format plain, that it reads numbers only; with auto, every
// format that was tried.
std::string PlainRefusalHint(InputFormat format) {
  if (format == InputFormat::Plain) {
    return "the file must hold numbers only (one R-R interval per line), without a header";
  }
  return "not a recognised recording: expected one R-R interval per line, a Polar HRM file "
         "(R-R mode), a CSV/TSV table with an interval column (rri, rr, ibi, nn) or beat "
         "times (time, beat), WFDB annotations (NAME.atr with NAME.hea), or a FIT file";
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kSeveralNumbersOnALine =
    "several numbers on one line: a table of several columns, not one R-R interval per line; "
    "choose the interval column with --column NUMBER or the beat times with --times NUMBER "
    "(--format plain reads every number as one series, as the dialog does)";

// The table reader's options from `request`.
TableOptions TableOptionsOf(const Request& request) {
  TableOptions options;
  options.column = request.column;
  options.times = request.times;
  options.unitsPerSecond = request.unit == UnitChoice::Seconds        ? 1
                           : request.unit == UnitChoice::Centiseconds ? 100
                           : request.unit == UnitChoice::Milliseconds ? 1000
                                                                      : 0;
  options.minMs = request.rules.minMs;
  options.maxMs = request.rules.maxMs;
  return options;
}

// The readers other than `refused` that read `text` into two intervals or
// more, as --format names them ("--format plain or --format hrm"); "" when
// none does. WFDB annotations, which need their header, are not tried.
std::string OtherReaders(std::string_view text, RecordingFormat refused, const Request& request) {
  std::vector<const char*> readers;
  const auto tried = [&](RecordingFormat format, bool reads) {
    if (format != refused && reads) readers.push_back(RecordingFormatName(format));
  };
  tried(RecordingFormat::Plain, [&] {
    const ParseResult parsed = ParseSeries(text, ParseOptions{.maxCount = kMaxValues, .threads = 1});
    return parsed.status == ParseStatus::Ok && parsed.values.size() >= 2;
  }());
  const auto reads = [](const RecordingRead& r) {
    return r.recording && r.recording->intervals.size() >= 2;
  };
  tried(RecordingFormat::Hrm, refused != RecordingFormat::Hrm && reads(ReadHrm(text)));
  tried(RecordingFormat::Csv,
        refused != RecordingFormat::Csv && reads(ReadTable(text, TableOptionsOf(request))));
  tried(RecordingFormat::Fit, refused != RecordingFormat::Fit && reads(ReadFit(text)));
  std::string named;
  for (std::size_t k = 0; k < readers.size(); ++k) {
    named += std::string(k == 0 ? "" : " or ") + "--format " + readers[k];
  }
  return named;
}

enum class Step {
  Plain,    // the plain reader's turn: the caller parses `head`, then the rest
  OneLine,  // the same for a list written on one line: `head` holds the input
  Loaded,   // `out` holds the recording
  Refused,  // the input was refused; the reason has been said
};

// The recording a reader gave, taken when its unit is the one --unit
// allows, with the message of what was read ("read as wfdb: 2272
// intervals, ...").
bool TakeRecording(Recording read, RecordingFormat format, const std::string& where,
                   const Request& request, Recording& out, Diagnostics& diagnostics) {
  if (!CheckStatedUnit(read.intervals, read.statedUnitsPerSecond, request.unit, request.rules,
                       where, diagnostics)) {
    return false;
  }
  out = std::move(read);
  const char* unit = out.statedUnitsPerSecond == 1000 ? ", in milliseconds as the file states"
                     : out.statedUnitsPerSecond == 1  ? ", in seconds as the file states"
                                                      : "";
  diagnostics.Note(where, std::string("read as ") + RecordingFormatName(format) + ": " +
                             std::to_string(out.intervals.size()) + " intervals" + unit +
                             (out.note.empty() ? "" : ", " + out.note));
  return true;
}

// An ECG input read (ecg.h): its recording, taken as TakeRecording takes
// one, and what it keeps beside it.
bool TakeEcg(std::optional<EcgRead> read, const std::string& where, const Request& request,
             Recording& out, std::optional<EcgInput>& ecg, Diagnostics& diagnostics) {
  if (!read) return false;
  const RecordingFormat format = read->recording.format;
  if (!TakeRecording(std::move(read->recording), format, where, request, out, diagnostics)) {
    return false;
  }
  ecg = std::move(read->ecg);
  return true;
}

// Chooses the reader for `input`, whose bytes `in` gives. With --format
// plain nothing is read. Otherwise the first bytes are read into `head` to
// choose by content (the whole input when its first line runs on beyond
// them, or is a list written on one line); a reader other than the plain
// one reads the whole input into a Recording. WFDB annotations read
// NAME.hea beside the input. `knownSize` is the size of a regular file, 0
// for another input.
Step ReadRecording(const std::string& input, const std::string& where, std::istream& in,
                   std::size_t knownSize, const Request& request, Recording& out,
                   std::optional<EcgInput>& ecg, std::string& head, Diagnostics& diagnostics) {
  if (request.format == InputFormat::Plain) return Step::Plain;

  // Phase 1: the start of the input, and the reader it calls for.
  constexpr std::size_t kStart = std::size_t{1} << 16;
  head.resize(kStart);
  in.read(head.data(), static_cast<std::streamsize>(kStart));
  head.resize(static_cast<std::size_t>(in.gcount()));
  bool whole = !in;
  if (whole && in.bad()) {
    diagnostics.Say(where, "read error");
    return Step::Refused;
  }
  // A first line of text that runs on beyond the start (a list written on
  // one line) is chosen for as a whole.
  if (const std::optional<formats::TextLine> first = formats::FirstNonBlankLine(head);
      !whole && request.format == InputFormat::Auto && first &&
      first->text.data() + first->text.size() == head.data() + head.size() && !LooksBinary(head)) {
    if (!ReadRestOrSay(in, where, head, knownSize, diagnostics)) return Step::Refused;
    whole = true;
  }
  RecordingFormat format = RecordingFormat::Plain;
  switch (request.format) {
    case InputFormat::Auto:
      format = ChooseFormat(input == kStdio ? "" : input, head, request.annotator);
      // A column named on the command line means a table, even one that
      // would read as plain numbers (beat times one a line, or several
      // columns).
      if (format == RecordingFormat::Plain && (!request.column.empty() || !request.times.empty())) {
        format = RecordingFormat::Csv;
      }
      break;
    case InputFormat::Plain: return Step::Plain;
    case InputFormat::Hrm: format = RecordingFormat::Hrm; break;
    case InputFormat::Csv: format = RecordingFormat::Csv; break;
    case InputFormat::Wfdb: format = RecordingFormat::Wfdb; break;
    case InputFormat::Fit: format = RecordingFormat::Fit; break;
    case InputFormat::Edf: format = RecordingFormat::Edf; break;
  }
  if (format == RecordingFormat::Edf) {
    return TakeEcg(ReadEdfFile(input, where, in, std::move(head), knownSize, request, diagnostics),
                   where, request, out, ecg, diagnostics)
               ? Step::Loaded
               : Step::Refused;
  }
  if (format == RecordingFormat::Wfdb && request.beats == BeatSource::Detect) {
    const std::string record = Printable(WfdbRecordOf(input));
    diagnostics.Say(where, "--beats detect finds the beats in a record's signal, and this is the "
                           "annotation file of record " + record + ": name the record (" + record +
                               " or " + record + ".hea)");
    return Step::Refused;
  }
  // The text formats never hold UTF-16, a workbook or binary bytes.
  if (format != RecordingFormat::Wfdb && format != RecordingFormat::Fit) {
    if (const std::optional<FormatError> why = NotARecording(input == kStdio ? "" : input, head)) {
      diagnostics.Say(where, why->message);
      return Step::Refused;
    }
  }
  // A list written on one line is one only when no later line of the
  // input, beyond the start, holds anything.
  bool oneLine = format == RecordingFormat::Plain && IsOneLineList(head);
  if (oneLine && !whole) {
    if (!ReadRestOrSay(in, where, head, knownSize, diagnostics)) return Step::Refused;
    whole = true;
    oneLine = IsOneLineList(head);
    if (!oneLine) format = ChooseFormat(input == kStdio ? "" : input, head, request.annotator);
  }
  if (format == RecordingFormat::Plain) {
    // Chosen by auto: a UTF-8 byte-order mark, which the other text readers
    // skip, is skipped too (the dialog's reader, --format plain, refuses it).
    if (head.starts_with(kByteOrderMark)) head.erase(0, kByteOrderMark.size());
    return oneLine ? Step::OneLine : Step::Plain;
  }

  // Phase 2: the whole input through its reader.
  if (!whole && !ReadRestOrSay(in, where, head, knownSize, diagnostics)) return Step::Refused;
  const std::string_view text = head;
  RecordingRead read;
  switch (format) {
    case RecordingFormat::Plain:
    case RecordingFormat::Edf: return Step::Plain;
    case RecordingFormat::Hrm: read = ReadHrm(text); break;
    case RecordingFormat::Csv: read = ReadTable(text, TableOptionsOf(request)); break;
    case RecordingFormat::Fit: read = ReadFit(text); break;
    case RecordingFormat::Wfdb: {
      const std::optional<std::string> hea = ReadHeader(input, where, diagnostics);
      if (!hea) return Step::Refused;
      const WfdbRecordLineRead header = ReadWfdbRecordLine(*hea);
      const std::optional<WfdbRecordLine>& record = header.record;
      if (!record) {
        const FormatError& e = header.error;
        diagnostics.Say(where, "record header: " +
                                   (e.line > 0 ? "line " + std::to_string(e.line) + ": " : "") +
                                   e.message);
        return Step::Refused;
      }
      // NAME.atr is the annotation file of record NAME.
      const std::string stem = WfdbRecordOf(input);
      if (record->name != stem) {
        diagnostics.Say(where, "the record header " + Printable(stem) + ".hea is that of record " +
                                   formats::Quoted(record->name) + ", not of " +
                                   formats::Quoted(stem));
        return Step::Refused;
      }
      read = ReadWfdbAnnotations(text, record->frequency);
      if (read.recording) read.recording->start = record->start;
      if (read.recording && !record->frequencyStated) {
        read.recording->note =
            "at 250 Hz, the WFDB default, as the record header gives no "
            "sampling frequency";
      }
      break;
    }
  }
  const char* name = RecordingFormatName(format);
  if (!read.recording) {
    diagnostics.Say(ErrorPlace(where, read.error), read.error.message);
    const std::string others =
        request.format == InputFormat::Auto ? OtherReaders(text, format, request) : "";
    diagnostics.Say(where, std::string("not read as ") + name +
                               (others.empty() ? "" : " (as --format auto chose; " + others +
                                                          " reads it)"));
    return Step::Refused;
  }
  return TakeRecording(std::move(*read.recording), format, where, request, out, diagnostics)
             ? Step::Loaded
             : Step::Refused;
}

// The first `count` values of the file at `path` again, with their lines.
// Read in small blocks, as the lines asked for are mostly near the start.
ParseResult ParsePrefix(const std::string& path, std::size_t count) {
  std::ifstream in(PathFromUtf8(path), std::ios::in | std::ios::binary);
  // Past a byte-order mark, which auto skips (the dialog's reader refuses
  // it, and so never reads its input again).
  char start[3] = {};
  in.read(start, 3);
  if (std::string_view(start, static_cast<std::size_t>(in.gcount())) != kByteOrderMark) {
    in.clear();
    in.seekg(0);
  }
  ParseOptions options;
  options.maxCount = count;
  options.recordLines = true;
  options.threads = 1;  // a prefix: the parse in pieces would take it all
  options.blockSize = std::size_t{1} << 16;
  return ParseSeries(in, options);
}

}  // namespace

namespace {

// The source of value k of `input`: its line, sample or byte.
std::int64_t SourceOf(const LoadedInput& input, std::size_t k) {
  if (k < input.recording.sources.size()) return input.recording.sources[k];
  if (input.rereadPath.empty()) return k < input.lines.size() ? input.lines[k] : 0;
  const ParseResult again = ParsePrefix(input.rereadPath, k + 1);
  return k < again.lines.size() ? again.lines[k] : 0;
}

}  // namespace

std::string LoadedInput::At(std::size_t k) const {
  if (k < recording.sources.size() && recording.sourceKind != SourceKind::Line) {
    return where + ": " + Place(k);
  }
  return where + ":" + std::to_string(SourceOf(*this, k));
}

std::string LoadedInput::Place(std::size_t k) const {
  const SourceKind kind =
      k < recording.sources.size() ? recording.sourceKind : SourceKind::Line;
  return std::string(SourceNoun(kind, false)) + " " + std::to_string(SourceOf(*this, k));
}

std::vector<std::int64_t> LoadedInput::Lines(std::size_t count) const {
  if (rereadPath.empty()) {
    count = std::min(count, lines.size());
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  return ParsePrefix(rereadPath, count).lines;
}

namespace {

// The recording of `input`, its unit not yet chosen. See LoadInput.
std::optional<LoadedInput> ReadInput(const std::string& input, const Request& request,
                                     std::istream& standardInput, Diagnostics& diagnostics) {
  LoadedInput loaded;
  loaded.where = ShownInput(input);
  const std::string& where = loaded.where;
  try {
    // A WFDB record named by NAME, NAME.hea or NAME.dat: its header and
    // signal files, read by their names.
    if (const std::optional<std::string> header = RecordHeaderNamedBy(input, request)) {
      if (TakeEcg(ReadWfdbRecord(*header, where, request, diagnostics), where, request,
                  loaded.recording, loaded.ecg, diagnostics)) {
        return loaded;
      }
      return std::nullopt;
    }
    ParseOptions options;
    options.maxCount = kMaxValues;
    std::ifstream file;
    std::istream* in = &standardInput;
    if (input == kStdio) {
      options.recordLines = true;
    } else {
      // A name that Windows keeps for a device is no file, and reading it
      // may wait for ever (AUX, COM1).
      if (const std::optional<std::string> device = WindowsDeviceOf(input)) {
        diagnostics.Say(where, "not read: on Windows " + Printable(*device) +
                                   " names a device, not a file, in every folder and with any "
                                   "extension (as do CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 "
                                   "to LPT9): give the file another name");
        return std::nullopt;
      }
      const fs::path path = PathFromUtf8(input);
      std::error_code ec;
      const fs::file_status status = fs::status(path, ec);
      if (fs::is_directory(status)) {
        diagnostics.Say(where, "is a directory");
        return std::nullopt;
      }
      file.open(path, std::ios::in | std::ios::binary);
      if (!file) {
        diagnostics.Say(where, std::string("cannot open: ") + std::strerror(errno));
        return std::nullopt;
      }
      // A FIFO or a device cannot be read twice.
      options.recordLines = !fs::is_regular_file(status);
      if (!options.recordLines) {
        const std::uintmax_t size = fs::file_size(path, ec);
        if (!ec) options.streamBytes = static_cast<std::size_t>(size);
      }
      in = &file;
    }
    std::string head;
    bool oneLine = false;
    switch (ReadRecording(input, where, *in, options.streamBytes, request, loaded.recording,
                          loaded.ecg, head, diagnostics)) {
      case Step::Loaded: return loaded;
      case Step::Refused: return std::nullopt;
      case Step::OneLine: oneLine = true; break;
      case Step::Plain: break;
    }
    // Read as numbers by auto: a line of several numbers means a table of
    // several columns, which the plain reader would mix into one series,
    // unless it is the only line.
    formats::MultiWordLineFinder finder;
    const bool byAuto = request.format == InputFormat::Auto;
    PrefixedInput rest(std::move(head), *in, byAuto && !oneLine ? &finder : nullptr);
    ParseResult parsed = ParseSeries(rest.stream(), options);
    if (parsed.status == ParseStatus::Ok && finder.line() > 0) {
      diagnostics.Say(where + ":" + std::to_string(finder.line()), kSeveralNumbersOnALine);
      return std::nullopt;
    }
    if (parsed.status == ParseStatus::Ok && byAuto && LooksLikeBeatTimes(parsed.values)) {
      diagnostics.Say(where, "the " + std::to_string(parsed.values.size()) +
                                 " values only increase, from " + Shortest(parsed.values.front()) +
                                 " to " + Shortest(parsed.values.back()) +
                                 ", as beat times do: not R-R intervals. Read them as beat "
                                 "times with --times 1, or as intervals with --format plain");
      return std::nullopt;
    }
    const std::string place =
        where + ":" + std::to_string(parsed.line) + ":" + std::to_string(parsed.column);
    switch (parsed.status) {
      case ParseStatus::Ok:
        loaded.recording.intervals = std::move(parsed.values);
        if (options.recordLines) {
          loaded.lines = std::move(parsed.lines);
        } else {
          loaded.rereadPath = input;
        }
        return loaded;
      case ParseStatus::NotANumber:
        diagnostics.Say(place, "not a number: " + formats::Quoted(parsed.text, parsed.text.size()));
        if (parsed.values.empty()) diagnostics.Say(where, PlainRefusalHint(request.format));
        break;
      case ParseStatus::OutOfRange:
        diagnostics.Say(place,
                        "number out of range: " + formats::Quoted(parsed.text, parsed.text.size()));
        break;
      case ParseStatus::NoNumbers: diagnostics.Say(where, "no numbers in the input"); break;
      case ParseStatus::TooManyValues:
        diagnostics.Say(place, "more than " + std::to_string(kMaxValues) + " values");
        break;
      case ParseStatus::ReadError: diagnostics.Say(where, "read error"); break;
    }
  } catch (const std::bad_alloc&) {
    diagnostics.Say(where, "out of memory");
  } catch (const std::exception& e) {
    // A stream may throw on a read error (a folder opened as a file).
    diagnostics.Say(where, std::string("read error: ") + e.what());
  }
  return std::nullopt;
}

}  // namespace

namespace {

// What every input's values go through once they are read, from a file or
// from memory: the dialog's rule of no data, and the choice of their unit.
std::optional<LoadedInput> ChooseInputUnit(std::optional<LoadedInput> loaded,
                                           const Request& request, Diagnostics& diagnostics) {
  if (!loaded) return std::nullopt;
  const std::vector<double>& rr = loaded->recording.intervals;
  // As in the dialog, a first value of 0 means that no data is loaded.
  if (rr[0] == 0.0) {
    diagnostics.Say(loaded->At(0), "the first value is 0, which counts as no data");
    return std::nullopt;
  }
  // A unit the file states was checked as it was read; one --unit names
  // is checked here, against all the values.
  if (loaded->recording.statedUnitsPerSecond == 0 &&
      !CheckGivenUnit(rr, request.unit, request.rules, loaded->where, diagnostics)) {
    return std::nullopt;
  }
  loaded->unit = &ChooseUnit(rr, loaded->recording.statedUnitsPerSecond, request.unit,
                             loaded->where, diagnostics);
  return loaded;
}

}  // namespace

std::optional<LoadedInput> LoadInput(const std::string& input, const Request& request,
                                     std::istream& standardInput, Diagnostics& diagnostics) {
  return ChooseInputUnit(ReadInput(input, request, standardInput, diagnostics), request,
                         diagnostics);
}

std::optional<LoadedInput> LoadValues(std::string where, std::vector<double> values,
                                      const Request& request, Diagnostics& diagnostics) {
  const auto at = [&where](std::size_t k) { return where + ": index " + std::to_string(k); };
  if (values.empty()) {
    diagnostics.Say(where, "no numbers in the input");
    return std::nullopt;
  }
  if (values.size() > kMaxValues) {
    diagnostics.Say(at(kMaxValues), "more than " + std::to_string(kMaxValues) + " values");
    return std::nullopt;
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!std::isfinite(values[k])) {
      const char* text = std::isnan(values[k]) ? "nan" : values[k] > 0 ? "inf" : "-inf";
      diagnostics.Say(at(k), std::string("not a finite number: ") + text);
      return std::nullopt;
    }
  }
  std::optional<LoadedInput> loaded(std::in_place);
  loaded->where = std::move(where);
  Recording& rec = loaded->recording;
  rec.intervals = std::move(values);
  rec.sourceKind = SourceKind::Index;
  rec.sources.resize(rec.intervals.size());
  for (std::size_t k = 0; k < rec.sources.size(); ++k) {
    rec.sources[k] = static_cast<std::int64_t>(k);
  }
  return ChooseInputUnit(std::move(loaded), request, diagnostics);
}

}  // namespace vesk
