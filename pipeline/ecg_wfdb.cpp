// WFDB records with signals. See ecg.h.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "formats/signal.h"
#include "formats/text_lines.h"
#include "formats/wfdb_naming.h"
#include "formats/wfdb_reader.h"
#include "os/utf8_path.h"
#include "pipeline/ecg.h"
#include "pipeline/ecg_common.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace ecg_common {

namespace fs = std::filesystem;

// The samples of signal `ecg.signal` of the record, from its file, handed
// to `sink`. On a refusal, says it.
bool DecodeWfdbChannel(const EcgInput& ecg, const std::string& headerShown, SampleSink& sink,
                       Diagnostics& diagnostics) {
  const WfdbRecordHeader& header = *ecg.wfdb;
  const fs::path path = PathFromUtf8(ecg.signalPath);
  const std::string shown = Printable(ecg.signalPath);
  std::error_code ec;
  // The kind of file is looked at before opening: opening a named pipe could block, and a
  // directory may open as a stream and fail only when read.
  const fs::file_status status = fs::status(path, ec);
  std::ifstream in;
  std::string why;
  if (!fs::exists(status)) {
    // A missing file can be reported by the status alone, with `ec` clear; the text for ENOENT
    // then gives the reason.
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
    // The header is what names the signal file, so the refusal points to a place in the header.
    const FormatError e = WfdbSignalFileMissing(header, ecg.signal, why);
    diagnostics.Say(PlaceOf(headerShown, e), e.message);
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  // On an error file_size returns the largest value of its type, so the decoder is given 0
  // instead.
  WfdbSignalDecoder decoder(header, ecg.signal, ec ? 0 : size);
  const auto refuse = [&] {
    const FormatError& e = decoder.error();
    // A byte position belongs to the signal file; an error without one (negative) is about the
    // header's text, and is placed there.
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
  // Done can be true only for a sink made with `early`, which has its window and leaves the file
  // part read. Other sinks go on to Finish, so a first reading is checked to its end.
  if (sink.Done()) return true;
  // The decoder may still hold samples when the bytes run out. They go to the sink last, in file
  // order; without them the detector and the sample count would miss the end of the channel.
  std::vector<std::int32_t> last;
  if (!decoder.Finish(last)) return refuse();
  sink(last);
  return true;
}

}  // namespace ecg_common

namespace {

namespace fs = std::filesystem;
using namespace ecg_common;

// ---- WFDB records ---------------------------------------------------------

// The channel of the record: --channel's, else the default lead.
bool ChooseWfdbChannel(const WfdbRecordHeader& header, const Request& request,
                       const std::string& headerShown, const std::string& headerPath, EcgInput& ecg,
                       Diagnostics& diagnostics) {
  const std::vector<std::string> names = header.SignalNames();
  // Here the index into the names is also the index into header.signals, with no list between them
  // as in an EDF file.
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
  // The header's frequency counts frames, and a signal may have several samples in one: 250 frames
  // a second with 4 samples each make 1000 Hz.
  ecg.hz = header.frequency * s.samplesPerFrame;
  // The header names the signal file relative to its own folder, not to the working directory.
  ecg.signalPath = Utf8FromPath(PathFromUtf8(headerPath).parent_path() / PathFromUtf8(s.fileName));
  return true;
}

// The beats of the record's annotation file `text`, read as any WFDB
// annotation file is, into `read`.
bool TakeWfdbAnnotations(const std::string& text, const std::string& shown,
                         const WfdbRecordHeader& header, EcgRead& read, Diagnostics& diagnostics) {
  // This reading gives the intervals and any refusal; the list read below gives the single beats.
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
    // Annotations are placed in frames, the channel in samples. At 250 frames a second with 4
    // samples each, frame 500 is sample 2000, and both are at 2.0 seconds.
    ecg.beatSamples.push_back(a.sample * ecg.samplesPerFrame);
    ecg.beatSeconds.push_back(static_cast<double>(a.sample) / frameHz);
    ecg.beatCodes.push_back(static_cast<std::uint8_t>(a.code));
  }
  // Replaces the whole recording, so the caller has to set the start and the note after this call,
  // not before.
  read.recording = std::move(*annotations.recording);
  ecg.intervalEnds.resize(read.recording.intervals.size());
  // Interval i runs from beat i to beat i + 1, so three beats give the ends 1 and 2. This relies
  // on the annotation reader giving one interval for each pair of neighbouring beats in the list.
  for (std::size_t i = 0; i < ecg.intervalEnds.size(); ++i) ecg.intervalEnds[i] = i + 1;
  return true;
}

}  // namespace

std::optional<std::string> RecordHeaderNamedBy(const std::string& input, const Request& request) {
  // Standard input has no path beside which a header could be looked for.
  if (input == kStdio) return std::nullopt;
  if (request.format != InputFormat::Auto && request.format != InputFormat::Wfdb)
    return std::nullopt;
  std::string header = WfdbHeaderOf(input);
  switch (WfdbNameOf(input, request.annotator)) {
    // Returned without a look at the disk: if the header cannot be read, ReadWfdbRecord says so.
    case WfdbName::Header: return input;
    case WfdbName::SignalFile:
      // The name alone does not make a record: without a header beside it the file is not taken
      // for a signal file.
      if (IsRegularFile(PathFromUtf8(header))) return header;
      return std::nullopt;
    case WfdbName::Bare:
      // A file that exists under the bare name itself goes first, and is then not read as a
      // record.
      if (!Exists(PathFromUtf8(input)) && IsRegularFile(PathFromUtf8(header))) return header;
      return std::nullopt;
    case WfdbName::Annotations:
    case WfdbName::Other: break;
  }
  return std::nullopt;
}

// Reports no errors: where the header cannot be read or parsed, the list ends with what is known
// so far, and ReadWfdbRecord gives the reason when it reads the same header. The annotation file
// is listed whether or not it exists.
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

// The beats come from the annotation file if there is one and detection was not asked for, else
// from the detector. The signal is decoded when the detector or the picture needs it, so an
// annotated record can do without its signal file.
std::optional<EcgRead> ReadWfdbRecord(const std::string& headerPath, const std::string& where,
                                      const Request& request, Diagnostics& diagnostics) {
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
  // Refers into `read`, so ecg.wfdb must stay in place until the function returns.
  const WfdbRecordHeader& header = *ecg.wfdb;
  const std::string stem = WfdbRecordOf(headerPath);
  // The annotation file's name is derived from the header's path, so a header renamed or copied
  // from another record is refused before its signals are joined with the wrong beats.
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
  const bool annotated =
      request.beats != BeatSource::Detect && Exists(PathFromUtf8(annotationPath));
  if (request.beats == BeatSource::Annotations && !annotated) {
    diagnostics.Say(
        where, "--beats annotations: no annotation file " + annotationShown + " beside the record");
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
    // Set only now, as TakeWfdbAnnotations has just replaced the recording.
    read.recording.start = start;
    ecg.annotationFile = annotationPath;
    read.recording.note = "the beats annotated in " + annotationShown;
    if (!header.frequencyStated) {
      read.recording.note +=
          ", at 250 Hz, the WFDB default, as the record header gives no "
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
    read.recording.note +=
        ", no ECG in the picture: its signal file " + Printable(ecg.signalPath) + " is not there";
    // Takes back the rate ChooseWfdbChannel set. With firstStrip empty as well, ReadEcgStrips
    // gives no strips.
    ecg.hz = 0.0;
    return read;
  }
  if (!annotated && !DetectorReads(ecg, request, where, diagnostics)) return std::nullopt;
  std::optional<QrsDetector> detector;
  if (!annotated) detector.emplace(DetectorSettings(ecg, request));
  const bool strip = !request.plotPath.empty();
  // Without `early` the channel is decoded to its end even when only the picture wants it, since
  // the count below must be that of the whole signal.
  SampleSink sink(detector ? &*detector : nullptr, 0, strip ? StripSamples(ecg.hz) : 0,
                  strip ? &ecg.firstStrip : nullptr);
  if (!DecodeWfdbChannel(ecg, headerShown, sink, diagnostics)) return std::nullopt;
  // Taken from what was decoded, not from the header. ReadEcgStrips uses it to drop beats past the
  // end and to keep its window inside the signal.
  ecg.samples = sink.count();
  if (annotated) return read;

  // Phase 3: the intervals between the R peaks.
  const QrsDetection detection = detector->Finish();
  // The samples of a WFDB record are taken as one unbroken run, so no interval is left out and the
  // returned count can be ignored.
  TakePeaks(
      detection.peaks, [](std::int64_t, std::int64_t) { return true; }, read);
  read.recording.start = start;
  // TakePeaks has just filled beatSamples. Their rate is the channel's own, frames times samples
  // per frame: peak 720 at 360 Hz lies at 2.0 seconds.
  for (const std::int64_t p : ecg.beatSamples)
    ecg.beatSeconds.push_back(static_cast<double>(p) / ecg.hz);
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

}  // namespace vesk
