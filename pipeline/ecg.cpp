// ECG inputs. See ecg.h.

#include "pipeline/ecg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/qrs_detector.h"
#include "formats/clock_time.h"
#include "formats/edf_beats.h"
#include "formats/signal.h"
#include "formats/text_lines.h"
#include "formats/wfdb_naming.h"
#include "formats/wfdb_reader.h"
#include "os/utf8_path.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The signal files are read in blocks of this many bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A WFDB header is a few lines; anything larger is no header.
constexpr std::uintmax_t kMaxHeaderBytes = std::uintmax_t{1} << 20;
// Annotation files are read whole, as the annotation reader reads them.
constexpr std::uintmax_t kMaxAnnotationBytes = std::uintmax_t{256} << 20;

// A reader's refusal as "FILE: byte N", "FILE:LINE:COLUMN" or "FILE:LINE".
std::string PlaceOf(const std::string& file, const FormatError& e) {
  if (e.byte >= 0) return file + ": byte " + std::to_string(e.byte);
  if (e.line > 0 && e.column > 0) {
    return file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column);
  }
  if (e.line > 0) return file + ":" + std::to_string(e.line);
  return file;
}

// The whole of the regular file `path`, at most `limit` bytes, or why not.
struct SmallFile {
  std::optional<std::string> text;
  std::string why;
};
SmallFile ReadSmallFile(const fs::path& path, std::uintmax_t limit) {
  SmallFile file;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    file.why = ec ? ec.message() : std::string(std::strerror(ENOENT));
    return file;
  }
  if (fs::is_directory(status)) {
    file.why = "it is a directory";
    return file;
  }
  if (!fs::is_regular_file(status)) {
    file.why = "it is not a regular file";
    return file;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    file.why = ec.message();
    return file;
  }
  if (size > limit) {
    file.why = "larger than " + std::to_string(limit >> 20) + " MiB";
    return file;
  }
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) {
    file.why = std::strerror(errno);
    return file;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    file.why = "read error";
    return file;
  }
  file.text = std::move(text);
  return file;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Hands the samples of each block of bytes to `take`, from the bytes
// `head` and then `in` to its end, or until take.Done(), fed to `feed` (a
// decoder's Feed into the samples). False, with the refusal already in the
// decoder, when it refused; on a read error, with `readError` set.
template <typename Feed, typename Take>
bool FeedBlocks(std::string_view head, std::istream& in, Feed feed, Take&& take, bool& readError) {
  std::vector<std::int32_t> samples;
  const auto pass = [&](std::string_view bytes) {
    samples.clear();
    if (!feed(bytes, samples)) return false;
    take(std::span<const std::int32_t>(samples));
    return true;
  };
  if (!head.empty() && !pass(head)) return false;
  std::string block(kBlockBytes, '\0');
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    if (!pass(std::string_view(block.data(), got))) return false;
    if (take.Done()) return true;
  }
  readError = in.bad();
  return !readError;
}

// What the channel's samples are taken for as they are decoded: the
// detector, the first strip, a window of them.
class SampleSink {
 public:
  // With `early`, the decoding stops once the samples kept are all there
  // (a channel read again, whose file was checked whole before).
  SampleSink(QrsDetector* detector, std::int64_t keepFrom, std::int64_t keepTo,
             std::vector<std::int32_t>* kept, bool early = false)
      : detector_(detector), keepFrom_(keepFrom), keepTo_(keepTo), kept_(kept), early_(early) {}

  void operator()(std::span<const std::int32_t> samples) {
    if (detector_ != nullptr) detector_->Append(samples);
    if (kept_ != nullptr) {
      const std::int64_t begin = next_, end = next_ + static_cast<std::int64_t>(samples.size());
      const std::int64_t from = std::max(begin, keepFrom_), to = std::min(end, keepTo_);
      if (from < to) {
        kept_->insert(kept_->end(), samples.begin() + (from - begin), samples.begin() + (to - begin));
      }
    }
    next_ += static_cast<std::int64_t>(samples.size());
  }

  // The samples taken so far.
  std::int64_t count() const { return next_; }
  bool Done() const { return early_ && next_ >= keepTo_; }

 private:
  QrsDetector* detector_;
  std::int64_t keepFrom_, keepTo_;
  std::vector<std::int32_t>* kept_;
  bool early_;
  std::int64_t next_ = 0;
};

std::int64_t StripSamples(double hz) {
  return static_cast<std::int64_t>(std::ceil(kStripSeconds * hz));
}

// The channel's name as messages give it: channel 1 "MLII".
std::string ChannelText(const EcgInput& ecg) {
  return "channel " + std::to_string(ecg.channelNumber) + " " + formats::Quoted(ecg.channelName);
}

// The detector's settings for `ecg`'s channel.
QrsSettings DetectorSettings(const EcgInput& ecg, const Request& request) {
  return {ecg.hz, request.rules.minMs, request.rules.maxMs};
}

// Whether the detector reads `ecg`'s channel; if not, says why.
bool DetectorReads(const EcgInput& ecg, const Request& request, const std::string& where,
                   Diagnostics& diagnostics) {
  const QrsVerdict verdict = CheckQrsSettings(DetectorSettings(ecg, request));
  if (verdict == QrsVerdict::Ok) return true;
  if (verdict == QrsVerdict::SamplingRateOutOfRange) {
    diagnostics.Say(where, ChannelText(ecg) + " is sampled at " + Shortest(ecg.hz) +
                               " Hz; the detector reads 125 to 2000 Hz");
  } else {
    diagnostics.Say(where, std::string("the detector cannot use --range: ") +
                               QrsVerdictText(verdict));
  }
  return false;
}

// The intervals between the R peaks `peaks` of `ecg`'s channel, into
// `read`: each with the sample of the peak that ends it, none between two
// peaks for which `sameStretch` is false. Returns how many were left out
// so.
template <typename SameStretch>
std::size_t TakePeaks(std::span<const std::int64_t> peaks, SameStretch sameStretch, EcgRead& read) {
  Recording& rec = read.recording;
  EcgInput& ecg = read.ecg;
  rec.sourceKind = SourceKind::Sample;
  rec.statedUnitsPerSecond = 1000;
  ecg.beatSamples.assign(peaks.begin(), peaks.end());
  ecg.beatCodes.assign(peaks.size(), static_cast<std::uint8_t>(kWfdbNormal));
  std::size_t across = 0;
  for (std::size_t k = 1; k < peaks.size(); ++k) {
    if (!sameStretch(peaks[k - 1], peaks[k])) {
      ++across;
      continue;
    }
    rec.intervals.push_back(static_cast<double>(peaks[k] - peaks[k - 1]) * 1000.0 / ecg.hz);
    rec.sources.push_back(peaks[k]);
    ecg.intervalEnds.push_back(k);
  }
  ecg.detected = true;
  return across;
}

// The refusal of a recording whose beats give fewer than two intervals.
bool EnoughIntervals(const EcgRead& read, const std::string& what, const std::string& where,
                     Diagnostics& diagnostics) {
  if (read.recording.intervals.size() >= 1 && read.recording.intervals.size() <= kMaxRecordingValues) {
    return true;
  }
  if (read.recording.intervals.empty()) {
    diagnostics.Say(where, what + ": no interval between two beats; at least two beats are needed");
  } else {
    diagnostics.Say(where, what + ": more than " + std::to_string(kMaxRecordingValues) +
                               " intervals");
  }
  return false;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the detector found, as messages give it: 2270 R peaks detected in
// channel 2 "V5".
std::string DetectedText(std::size_t peaks, const EcgInput& ecg) {
  return Plural(peaks, "R peak", "R peaks") + " detected in " + ChannelText(ecg);
}

// ---- WFDB records ---------------------------------------------------------

// The samples of signal `ecg.signal` of the record, from its file, handed
// to `sink`. On a refusal, says it.
bool DecodeWfdbChannel(const EcgInput& ecg, const std::string& headerShown,
                       SampleSink& sink, Diagnostics& diagnostics) {
  const WfdbRecordHeader& header = *ecg.wfdb;
  const fs::path path = PathFromUtf8(ecg.signalPath);
  const std::string shown = Printable(ecg.signalPath);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  std::ifstream in;
  std::string why;
  if (!fs::exists(status)) {
    why = ec ? ec.message() : std::string(std::strerror(ENOENT));
  } else if (fs::is_directory(status)) {
    why = "it is a directory";
  } else if (!fs::is_regular_file(status)) {
    why = "it is not a regular file";
  } else {
    in.open(path, std::ios::in | std::ios::binary);
    if (!in) why = std::strerror(errno);
  }
  if (!why.empty()) {
    const FormatError e = WfdbSignalFileMissing(header, ecg.signal, why);
    diagnostics.Say(PlaceOf(headerShown, e), e.message);
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  WfdbSignalDecoder decoder(header, ecg.signal, ec ? 0 : size);
  const auto refuse = [&] {
    const FormatError& e = decoder.error();
    diagnostics.Say(e.byte >= 0 ? PlaceOf(shown, e) : PlaceOf(headerShown, e), e.message);
    return false;
  };
  if (!decoder.ok()) return refuse();
  bool readError = false;
  const auto feed = [&](std::string_view bytes, std::vector<std::int32_t>& samples) {
    return decoder.Feed(bytes, samples);
  };
  if (!FeedBlocks({}, in, feed, sink, readError)) {
    if (readError) {
      diagnostics.Say(shown, "read error");
      return false;
    }
    return refuse();
  }
  if (sink.Done()) return true;
  std::vector<std::int32_t> last;
  if (!decoder.Finish(last)) return refuse();
  sink(last);
  return true;
}

// Which of `names` --channel chooses, else the default lead; nothing
// (said at `where`) when --channel names none of them.
std::optional<std::size_t> ChannelOf(const std::vector<std::string>& names,
                                     const Request& request, const std::string& where,
                                     Diagnostics& diagnostics) {
  if (request.channel.empty()) return DefaultEcgChannel(names);
  std::string error;
  const std::optional<std::size_t> chosen = ChooseChannel(names, request.channel, error);
  if (!chosen) diagnostics.Say(where, "--channel: " + error);
  return chosen;
}

// The channel of the record: --channel's, else the default lead.
bool ChooseWfdbChannel(const WfdbRecordHeader& header, const Request& request,
                       const std::string& headerShown, const std::string& headerPath,
                       EcgInput& ecg, Diagnostics& diagnostics) {
  const std::vector<std::string> names = header.SignalNames();
  const std::optional<std::size_t> chosen = ChannelOf(names, request, headerShown, diagnostics);
  if (!chosen) return false;
  const std::size_t signal = *chosen;
  const WfdbSignal& s = header.signals[signal];
  ecg.signal = signal;
  ecg.channelName = names[signal];
  ecg.channelNumber = signal + 1;
  ecg.units = s.units;
  ecg.gain = s.gain;
  ecg.baseline = s.baseline;
  ecg.samplesPerFrame = s.samplesPerFrame;
  ecg.hz = header.frequency * s.samplesPerFrame;
  ecg.signalPath = Utf8FromPath(PathFromUtf8(headerPath).parent_path() / PathFromUtf8(s.fileName));
  return true;
}

// The beats of the record's annotation file `text`, read as any WFDB
// annotation file is, into `read`.
bool TakeWfdbAnnotations(const std::string& text, const std::string& shown,
                         const WfdbRecordHeader& header, EcgRead& read, Diagnostics& diagnostics) {
  RecordingRead annotations = ReadWfdbAnnotations(text, header.frequency);
  if (!annotations.recording) {
    diagnostics.Say(PlaceOf(shown, annotations.error), annotations.error.message);
    return false;
  }
  // Every beat, the first too, for the picture and --write-beats; the
  // decode refused nothing above, so refuses nothing here.
  const WfdbAnnotationsRead list = ReadWfdbAnnotationList(text);
  EcgInput& ecg = read.ecg;
  const double frameHz = header.frequency;
  for (const WfdbAnnotation& a : list.annotations) {
    if (!IsWfdbBeat(a.code)) continue;
    ecg.beatSamples.push_back(a.sample * ecg.samplesPerFrame);
    ecg.beatSeconds.push_back(static_cast<double>(a.sample) / frameHz);
    ecg.beatCodes.push_back(static_cast<std::uint8_t>(a.code));
  }
  read.recording = std::move(*annotations.recording);
  ecg.intervalEnds.resize(read.recording.intervals.size());
  for (std::size_t i = 0; i < ecg.intervalEnds.size(); ++i) ecg.intervalEnds[i] = i + 1;
  return true;
}

}  // namespace

std::optional<std::string> RecordHeaderNamedBy(const std::string& input, const Request& request) {
  if (input == kStdio) return std::nullopt;
  if (request.format != InputFormat::Auto && request.format != InputFormat::Wfdb) return std::nullopt;
  std::string header = WfdbHeaderOf(input);
  switch (WfdbNameOf(input, request.annotator)) {
    case WfdbName::Header: return input;
    case WfdbName::SignalFile:
      if (IsRegularFile(PathFromUtf8(header))) return header;
      return std::nullopt;
    case WfdbName::Bare:
      if (!Exists(PathFromUtf8(input)) && IsRegularFile(PathFromUtf8(header))) return header;
      return std::nullopt;
    case WfdbName::Annotations:
    case WfdbName::Other: break;
  }
  return std::nullopt;
}

RecordFiles RecordFilesOf(const std::string& header, const Request& request) {
  RecordFiles files;
  files.header = header;
  if (request.beats != BeatSource::Detect) {
    files.annotations = WfdbAnnotationsOf(header, request.annotator);
  }
  const SmallFile hea = ReadSmallFile(PathFromUtf8(header), kMaxHeaderBytes);
  if (!hea.text) return files;
  const WfdbHeaderRead read = ReadWfdbHeader(*hea.text);
  if (!read.header) return files;
  const fs::path folder = PathFromUtf8(header).parent_path();
  for (const WfdbSignalFile& file : WfdbSignalFiles(*read.header)) {
    files.signals.push_back(Utf8FromPath(folder / PathFromUtf8(file.name)));
  }
  return files;
}

std::optional<EcgRead> ReadWfdbRecord(const std::string& headerPath,
                                      const std::string& where, const Request& request,
                                      Diagnostics& diagnostics) {
  // Phase 1: the header, and the channel.
  const std::string headerShown = Printable(headerPath);
  const SmallFile hea = ReadSmallFile(PathFromUtf8(headerPath), kMaxHeaderBytes);
  if (!hea.text) {
    diagnostics.Say(where, "cannot read the record's header " + headerShown + ": " + hea.why);
    return std::nullopt;
  }
  WfdbHeaderRead headerRead = ReadWfdbHeader(*hea.text);
  if (!headerRead.header) {
    diagnostics.Say(PlaceOf(headerShown, headerRead.error), headerRead.error.message);
    return std::nullopt;
  }
  EcgRead read;
  read.recording.format = RecordingFormat::Wfdb;
  EcgInput& ecg = read.ecg;
  ecg.wfdb = std::move(*headerRead.header);
  // The record's clock at sample 0, as the annotations' reader takes it.
  const WfdbRecordLineRead recordLine = ReadWfdbRecordLine(*hea.text);
  const std::optional<StartTime> start =
      recordLine.record ? recordLine.record->start : std::nullopt;
  const WfdbRecordHeader& header = *ecg.wfdb;
  const std::string stem = WfdbRecordOf(headerPath);
  if (header.name != stem) {
    diagnostics.Say(where, "the record header " + headerShown + " is that of record " +
                               formats::Quoted(header.name) + ", not of " + formats::Quoted(stem));
    return std::nullopt;
  }
  const bool hasSignals = !header.signals.empty();
  if (hasSignals &&
      !ChooseWfdbChannel(header, request, headerShown, headerPath, ecg, diagnostics)) {
    return std::nullopt;
  }

  // Phase 2: the beats, from the annotations beside the record or the
  // detector.
  const std::string annotationPath = WfdbAnnotationsOf(headerPath, request.annotator);
  const std::string annotationShown = Printable(annotationPath);
  const bool annotated = request.beats != BeatSource::Detect &&
                         Exists(PathFromUtf8(annotationPath));
  if (request.beats == BeatSource::Annotations && !annotated) {
    diagnostics.Say(where, "--beats annotations: no annotation file " + annotationShown +
                               " beside the record");
    return std::nullopt;
  }
  if (!annotated && !hasSignals) {
    diagnostics.Say(where, "the record's header " + headerShown +
                               " describes no signal, and no annotation file " + annotationShown +
                               " lies beside it");
    return std::nullopt;
  }
  if (annotated) {
    const SmallFile text = ReadSmallFile(PathFromUtf8(annotationPath), kMaxAnnotationBytes);
    if (!text.text) {
      diagnostics.Say(where, "cannot read the annotations " + annotationShown + ": " + text.why);
      return std::nullopt;
    }
    if (!TakeWfdbAnnotations(*text.text, annotationShown, header, read, diagnostics)) {
      return std::nullopt;
    }
    read.recording.start = start;
    ecg.annotationFile = annotationPath;
    read.recording.note = "the beats annotated in " + annotationShown;
    if (!header.frequencyStated) {
      read.recording.note += ", at 250 Hz, the WFDB default, as the record header gives no "
                             "sampling frequency";
    }
  }
  if (!hasSignals) {
    ecg.hz = 0.0;
    return read;
  }
  // The channel is read to detect its beats, or for the picture, whose ECG
  // an annotated record without its signal file goes without.
  if (annotated && request.plotPath.empty()) return read;
  if (annotated && !Exists(PathFromUtf8(ecg.signalPath))) {
    read.recording.note += ", no ECG in the picture: its signal file " +
                           Printable(ecg.signalPath) + " is not there";
    ecg.hz = 0.0;
    return read;
  }
  if (!annotated && !DetectorReads(ecg, request, where, diagnostics)) return std::nullopt;
  std::optional<QrsDetector> detector;
  if (!annotated) detector.emplace(DetectorSettings(ecg, request));
  const bool strip = !request.plotPath.empty();
  SampleSink sink(detector ? &*detector : nullptr, 0, strip ? StripSamples(ecg.hz) : 0,
                  strip ? &ecg.firstStrip : nullptr);
  if (!DecodeWfdbChannel(ecg, headerShown, sink, diagnostics)) return std::nullopt;
  ecg.samples = sink.count();
  if (annotated) return read;

  // Phase 3: the intervals between the R peaks.
  const QrsDetection detection = detector->Finish();
  TakePeaks(detection.peaks, [](std::int64_t, std::int64_t) { return true; }, read);
  read.recording.start = start;
  for (const std::int64_t p : ecg.beatSamples) ecg.beatSeconds.push_back(static_cast<double>(p) / ecg.hz);
  read.recording.note =
      "from " + DetectedText(detection.peaks.size(), ecg) + " at " + Shortest(ecg.hz) + " Hz";
  if (request.beats == BeatSource::Auto) {
    read.recording.note += " (no annotations " + annotationShown + " beside the record)";
  }
  if (!EnoughIntervals(read, DetectedText(detection.peaks.size(), ecg), where, diagnostics)) {
    return std::nullopt;
  }
  return read;
}

// ---- EDF and BDF files ----------------------------------------------------

namespace {

// The channel of the EDF file: --channel's, else the default lead; none in
// a file of annotations alone.
bool ChooseEdfChannel(const EdfHeader& header, const Request& request, const std::string& where,
                      EcgInput& ecg, Diagnostics& diagnostics) {
  const std::vector<std::size_t> channels = header.Channels();
  const std::vector<std::string> labels = header.ChannelLabels();
  if (channels.empty()) {
    if (!request.channel.empty()) {
      diagnostics.Say(where, "--channel: the file holds annotations alone, no signal");
      return false;
    }
    return true;
  }
  const std::optional<std::size_t> chosen = ChannelOf(labels, request, where, diagnostics);
  if (!chosen) return false;
  const std::size_t k = *chosen;
  const EdfSignal& s = header.signals[channels[k]];
  ecg.signal = channels[k];
  ecg.channelName = labels[k];
  ecg.channelNumber = k + 1;
  ecg.units = s.physicalDimension;
  ecg.gain = s.Gain();
  ecg.baseline = s.Baseline();
  ecg.hz = header.Frequency(channels[k]);
  ecg.samples = header.records * s.samplesPerRecord;
  return true;
}

std::string LabelText(const Request& request) {
  return request.beatLabel.empty() ? std::string("QRS, R, N or beat")
                                   : formats::Quoted(request.beatLabel);
}

// The beats of the EDF+ file's annotations, into `read`.
void TakeEdfAnnotations(const EdfBeats& beats, const EdfTimeline& timeline,
                        const Request& request, EcgRead& read) {
  Recording& rec = read.recording;
  EcgInput& ecg = read.ecg;
  rec.sourceKind = SourceKind::Byte;
  rec.statedUnitsPerSecond = 1000;
  rec.intervals = beats.intervals;
  for (const std::size_t end : beats.ends) rec.sources.push_back(beats.bytes[end]);
  ecg.intervalEnds = beats.ends;
  const std::int64_t perRecord =
      ecg.HasChannel() ? ecg.edf->signals[ecg.signal].samplesPerRecord : 0;
  for (const std::int64_t onset : beats.onsetsNs) {
    ecg.beatSeconds.push_back(static_cast<double>(onset) / 1e9);
    ecg.beatSamples.push_back(perRecord > 0 ? timeline.SampleNearest(onset, perRecord) : -1);
  }
  ecg.beatCodes.assign(beats.onsetsNs.size(), static_cast<std::uint8_t>(kWfdbNormal));
  rec.note = "the " + Plural(beats.onsetsNs.size(), "beat annotation", "beat annotations") +
             " (" + LabelText(request) + ")";
}

// What the note adds about beats or intervals left out at the gaps.
std::string LeftOut(std::size_t acrossGaps, std::size_t outside) {
  std::string text;
  if (acrossGaps > 0) {
    text += ", " + Plural(acrossGaps, "interval", "intervals") +
            " across gaps between records left out";
  }
  if (outside > 0) {
    text += ", " + Plural(outside, "beat annotation", "beat annotations") +
            " outside the records left out";
  }
  return text;
}

}  // namespace

std::optional<EcgRead> ReadEdfFile(const std::string& input, const std::string& where,
                                   std::istream& in, std::string head, std::uint64_t fileSize,
                                   const Request& request, Diagnostics& diagnostics) {
  if (fileSize == 0) {
    diagnostics.Say(where, "an EDF or BDF file is read from a file, whose size its header is "
                           "checked against; standard input and pipes have none");
    return std::nullopt;
  }
  // Phase 1: the header, whole, and the channel.
  const std::optional<std::size_t> headerSize = EdfHeaderSize(head);
  if (headerSize && head.size() < *headerSize && in) {
    const std::size_t had = head.size();
    head.resize(*headerSize);
    in.read(head.data() + had, static_cast<std::streamsize>(*headerSize - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  EdfHeaderRead headerRead = ReadEdfHeader(head, fileSize);
  if (!headerRead.header) {
    diagnostics.Say(PlaceOf(where, headerRead.error), headerRead.error.message);
    return std::nullopt;
  }
  EcgRead read;
  read.recording.format = RecordingFormat::Edf;
  EcgInput& ecg = read.ecg;
  ecg.edf = std::move(*headerRead.header);
  const EdfHeader& header = *ecg.edf;
  ecg.signalPath = input;
  if (!ChooseEdfChannel(header, request, where, ecg, diagnostics)) return std::nullopt;
  if (request.beats == BeatSource::Detect && !ecg.HasChannel()) {
    diagnostics.Say(where, "--beats detect: the file holds annotations alone, no signal to "
                           "detect beats in");
    return std::nullopt;
  }
  if (request.beats == BeatSource::Annotations && !header.Plus()) {
    diagnostics.Say(where, "--beats annotations: a plain EDF or BDF file holds no annotations "
                           "(EDF+ and BDF+ do)");
    return std::nullopt;
  }

  // Phase 2: the file in blocks: the channel to the detector (unless the
  // annotations are asked for) and the first strip, the annotations kept.
  // Auto may still find annotations where the detector cannot read the
  // channel; detect, and a file without annotations, need the detector.
  const bool detecting = ecg.HasChannel() && request.beats != BeatSource::Annotations &&
                         CheckQrsSettings(DetectorSettings(ecg, request)) == QrsVerdict::Ok;
  if (ecg.HasChannel() && !detecting &&
      (request.beats == BeatSource::Detect || !header.Plus())) {
    (void)DetectorReads(ecg, request, where, diagnostics);
    return std::nullopt;
  }
  std::optional<QrsDetector> detector;
  if (detecting) detector.emplace(DetectorSettings(ecg, request));
  const bool strip = !request.plotPath.empty() && ecg.HasChannel();
  SampleSink sink(detector ? &*detector : nullptr, 0, strip ? StripSamples(ecg.hz) : 0,
                  strip ? &ecg.firstStrip : nullptr);
  EdfDecoder decoder(header, ecg.HasChannel() ? std::optional<std::size_t>(ecg.signal)
                                              : std::nullopt);
  const auto refuse = [&] {
    diagnostics.Say(PlaceOf(where, decoder.error()), decoder.error().message);
    return std::nullopt;
  };
  if (!decoder.ok()) return refuse();
  bool readError = false;
  const auto feed = [&](std::string_view bytes, std::vector<std::int32_t>& samples) {
    return decoder.Feed(bytes, samples);
  };
  if (!FeedBlocks(head, in, feed, sink, readError)) {
    if (readError) {
      diagnostics.Say(where, "read error");
      return std::nullopt;
    }
    return refuse();
  }
  if (!decoder.Finish()) return refuse();
  ecg.recordOnsetsNs = decoder.recordOnsetsNs();
  const EdfTimeline timeline(header, ecg.recordOnsetsNs);
  // The start of sample 0: the header's date and time on the device's
  // clock, with the fraction of a second EDF+ states as the first record's
  // onset (under a second, as in EDF+C).
  // A date the header's fields allow but no calendar has (30.02) states no
  // start.
  if (const std::optional<CivilDate> day = MakeCivilDate(
          header.startDate.year, header.startDate.month, header.startDate.day)) {
    read.recording.start = StartTime{*day, header.startTime, false};
    if (!ecg.recordOnsetsNs.empty() && ecg.recordOnsetsNs.front() > 0 &&
        ecg.recordOnsetsNs.front() < 1'000'000'000) {
      read.recording.start->time.nanosecond =
          static_cast<std::int32_t>(ecg.recordOnsetsNs.front());
    }
  }

  // Phase 3: the beats, from the annotations or the R peaks.
  EdfBeats beats;
  if (header.Plus() && request.beats != BeatSource::Detect) {
    beats = FindEdfBeats(decoder.annotations(), timeline, request.beatLabel);
  }
  const bool annotated = request.beats == BeatSource::Annotations ||
                         (request.beats == BeatSource::Auto && beats.onsetsNs.size() >= 2);
  if (annotated) {
    if (beats.named == 0) {
      diagnostics.Say(where, "--beats annotations: no annotation names a beat (" +
                                 LabelText(request) + "; --beat-label names another)");
      return std::nullopt;
    }
    TakeEdfAnnotations(beats, timeline, request, read);
    read.recording.note += LeftOut(beats.acrossGaps, beats.outside);
    if (!EnoughIntervals(read, "the " + Plural(beats.onsetsNs.size(), "beat annotation",
                                               "beat annotations") + " in the records",
                         where, diagnostics)) {
      return std::nullopt;
    }
    return read;
  }
  if (!detector) {
    // Auto without annotations: at a rate the detector does not read, its
    // refusal; without a channel, that there are no beats.
    if (ecg.HasChannel()) {
      (void)DetectorReads(ecg, request, where, diagnostics);
    } else {
      diagnostics.Say(where, "no annotation names a beat (" + LabelText(request) +
                                 "; --beat-label names another), and the file holds no signal "
                                 "to detect beats in");
    }
    return std::nullopt;
  }
  const QrsDetection detection = detector->Finish();
  const std::int64_t perRecord = header.signals[ecg.signal].samplesPerRecord;
  const std::size_t across = TakePeaks(
      detection.peaks,
      [&](std::int64_t a, std::int64_t b) {
        return timeline.StretchOfSample(a, perRecord) == timeline.StretchOfSample(b, perRecord);
      },
      read);
  for (const std::int64_t p : ecg.beatSamples) {
    ecg.beatSeconds.push_back(static_cast<double>(timeline.TimeOfSample(p, perRecord)) / 1e9);
  }
  read.recording.note =
      "from " + DetectedText(detection.peaks.size(), ecg) + " at " + Shortest(ecg.hz) + " Hz";
  if (request.beats == BeatSource::Auto && header.Plus()) {
    read.recording.note += " (no annotation names a beat)";
  }
  read.recording.note += LeftOut(across, 0);
  if (!EnoughIntervals(read, DetectedText(detection.peaks.size(), ecg), where, diagnostics)) {
    return std::nullopt;
  }
  return read;
}

// ---- The strips -------------------------------------------------------------

namespace {

// The samples [from, to) of `ecg`'s channel, read again from its file.
bool ReadWindow(const EcgInput& ecg, std::int64_t from, std::int64_t to,
                std::vector<std::int32_t>& out, const std::string& where,
                Diagnostics& diagnostics) {
  SampleSink sink(nullptr, from, to, &out, true);
  if (ecg.wfdb) {
    return DecodeWfdbChannel(ecg, Printable(WfdbHeaderOf(ecg.signalPath)), sink, diagnostics);
  }
  const fs::path path = PathFromUtf8(ecg.signalPath);
  std::ifstream in(path, std::ios::in | std::ios::binary);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  const EdfHeader& header = *ecg.edf;
  if (!in || ec || size != static_cast<std::uintmax_t>(header.headerBytes) +
                               static_cast<std::uintmax_t>(header.records) *
                                   static_cast<std::uintmax_t>(header.recordBytes)) {
    diagnostics.Say(where, "cannot read the file again for the picture's ECG: it changed");
    return false;
  }
  EdfDecoder decoder(header, ecg.signal);
  bool readError = false;
  const auto feed = [&](std::string_view bytes, std::vector<std::int32_t>& samples) {
    return decoder.Feed(bytes, samples);
  };
  if (!FeedBlocks({}, in, feed, sink, readError) || (!sink.Done() && !decoder.Finish())) {
    diagnostics.Say(where, readError ? std::string("read error")
                                     : PlaceOf(where, decoder.error()) + ": " +
                                           decoder.error().message);
    return false;
  }
  return true;
}

double SecondsOf(const EcgInput& ecg, std::int64_t sample) {
  if (ecg.edf) {
    const EdfTimeline timeline(*ecg.edf, ecg.recordOnsetsNs);
    return static_cast<double>(
               timeline.TimeOfSample(sample, ecg.edf->signals[ecg.signal].samplesPerRecord)) /
           1e9;
  }
  return static_cast<double>(sample) / ecg.hz;
}

EcgStrip StripOf(const EcgInput& ecg, std::int64_t first, std::span<const std::int32_t> digital) {
  EcgStrip strip;
  strip.first = first;
  strip.startSeconds = SecondsOf(ecg, first);
  strip.values.reserve(digital.size());
  for (const std::int32_t d : digital) strip.values.push_back((d - ecg.baseline) / ecg.gain);
  return strip;
}

}  // namespace

std::optional<std::vector<EcgStrip>> ReadEcgStrips(const EcgInput& ecg,
                                                   std::span<const BeatFlag> flags,
                                                   const std::string& where,
                                                   Diagnostics& diagnostics) {
  std::vector<EcgStrip> strips;
  if (!ecg.HasChannel() || ecg.firstStrip.empty()) return strips;
  strips.push_back(StripOf(ecg, 0, ecg.firstStrip));
  // The flagged beats' samples, in order (the beats are).
  std::vector<std::int64_t> flagged;
  for (std::size_t i = 0; i < flags.size() && i < ecg.intervalEnds.size(); ++i) {
    if (!flags[i].Any()) continue;
    const std::int64_t s = ecg.beatSamples[ecg.intervalEnds[i]];
    if (s >= 0 && s < ecg.samples) flagged.push_back(s);
  }
  if (flagged.empty()) return strips;
  // The window of a strip's length that holds the most of them: the first
  // of the most, centred on the beats it holds.
  const std::int64_t width = StripSamples(ecg.hz);
  std::size_t best = 0, bestCount = 0;
  for (std::size_t i = 0, j = 0; i < flagged.size(); ++i) {
    while (j < flagged.size() && flagged[j] < flagged[i] + width) ++j;
    if (j - i > bestCount) bestCount = j - i, best = i;
  }
  const std::int64_t centre = (flagged[best] + flagged[best + bestCount - 1]) / 2;
  const std::int64_t from =
      std::clamp<std::int64_t>(centre - width / 2, 0, std::max<std::int64_t>(0, ecg.samples - width));
  if (from == 0) {
    strips.front().mostFlagged = true;  // the first strip is that stretch
    return strips;
  }
  std::vector<std::int32_t> digital;
  if (!ReadWindow(ecg, from, std::min(from + width, ecg.samples), digital, where, diagnostics)) {
    return std::nullopt;
  }
  strips.push_back(StripOf(ecg, from, digital));
  strips.back().mostFlagged = true;
  return strips;
}

}  // namespace vesk
