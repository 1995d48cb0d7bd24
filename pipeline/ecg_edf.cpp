// EDF, EDF+, BDF and BDF+ files. See ecg.h.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "formats/clock_time.h"
#include "formats/edf_beats.h"
#include "formats/signal.h"
#include "formats/text_lines.h"
#include "os/utf8_path.h"
#include "pipeline/ecg.h"
#include "pipeline/ecg_common.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace {

using namespace ecg_common;

// The channel of the EDF file: --channel's, else the default lead; none in
// a file of annotations alone.
bool ChooseEdfChannel(const EdfHeader& header, const Request& request, const std::string& where,
                      EcgInput& ecg, Diagnostics& diagnostics) {
  // The two lists run side by side: labels[k] names the signal at index channels[k] of
  // header.signals. ChannelOf picks a k, so the signal index has to go through channels. With an
  // annotation signal first and one ECG after it, k is 0, ecg.signal 1 and the channel number 1.
  const std::vector<std::size_t> channels = header.Channels();
  const std::vector<std::string> labels = header.ChannelLabels();
  if (channels.empty()) {
    if (!request.channel.empty()) {
      diagnostics.Say(where, "--channel: the file holds annotations alone, no signal");
      return false;
    }
    // Without --channel this is no failure: `ecg` keeps no channel, and ReadEdfFile decides
    // whether annotations alone will do.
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
  // Counts the whole file, so 1800 records of 256 samples give 460800. ReadEcgStrips takes this as
  // the end of the channel when it places its window.
  ecg.samples = header.records * s.samplesPerRecord;
  return true;
}

std::string LabelText(const Request& request) {
  return request.beatLabel.empty() ? std::string("QRS, R, N or beat")
                                   : formats::Quoted(request.beatLabel);
}

// The beats of the EDF+ file's annotations, into `read`.
void TakeEdfAnnotations(const EdfBeats& beats, const EdfTimeline& timeline, const Request& request,
                        EcgRead& read) {
  Recording& rec = read.recording;
  EcgInput& ecg = read.ecg;
  // A beat's source here is the byte of its annotation in the file, where TakePeaks gives a sample
  // number.
  rec.sourceKind = SourceKind::Byte;
  rec.statedUnitsPerSecond = 1000;
  rec.intervals = beats.intervals;
  // Sources and intervals go in pairs: the source of an interval is that of the beat that ends it.
  // `ends` holds indexes into the beats, so it can serve as intervalEnds too.
  for (const std::size_t end : beats.ends) rec.sources.push_back(beats.bytes[end]);
  ecg.intervalEnds = beats.ends;
  const std::int64_t perRecord =
      ecg.HasChannel() ? ecg.edf->signals[ecg.signal].samplesPerRecord : 0;
  for (const std::int64_t onset : beats.onsetsNs) {
    ecg.beatSeconds.push_back(static_cast<double>(onset) / 1e9);
    // A beat gets an entry even where there is no channel to place it in, as intervalEnds indexes
    // this list. The -1 stands for no sample, and ReadEcgStrips passes over it.
    ecg.beatSamples.push_back(perRecord > 0 ? timeline.SampleNearest(onset, perRecord) : -1);
  }
  ecg.beatCodes.assign(beats.onsetsNs.size(), static_cast<std::uint8_t>(kWfdbNormal));
  rec.note = "the " + Plural(beats.onsetsNs.size(), "beat annotation", "beat annotations") + " (" +
             LabelText(request) + ")";
}

// What the note adds about beats or intervals left out at the gaps.
std::string LeftOut(std::size_t acrossGaps, std::size_t outside) {
  // Stays empty when both counts are 0, and otherwise starts with a comma, as the callers append
  // it to a finished note: 2 and 0 give ", 2 intervals across gaps between records left out".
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

// Reads the stream once, from front to end, with no seeking: `head` is the part already taken from
// it. One pass therefore has to serve the detector, the first strip and the annotations, before it
// is settled which of them gives the beats.
std::optional<EcgRead> ReadEdfFile(const std::string& input, const std::string& where,
                                   std::istream& in, std::string head, std::uint64_t fileSize,
                                   const Request& request, Diagnostics& diagnostics) {
  // A size of 0 stands for an input that has none, and has to be refused before ReadEdfHeader,
  // which is given the size.
  if (fileSize == 0) {
    diagnostics.Say(where,
                    "an EDF or BDF file is read from a file, whose size its header is "
                    "checked against; standard input and pipes have none");
    return std::nullopt;
  }
  // Phase 1: the header, whole, and the channel.
  const std::optional<std::size_t> headerSize = EdfHeaderSize(head);
  // `head` may end inside the header, so the missing bytes are read onto it. If it is longer, the
  // rest is signal data and stays in place, to be fed to the decoder below.
  if (headerSize && head.size() < *headerSize && in) {
    const std::size_t had = head.size();
    head.resize(*headerSize);
    in.read(head.data() + had, static_cast<std::streamsize>(*headerSize - had));
    // Cuts off what the read did not fill, so that a short file reaches ReadEdfHeader as short and
    // not padded with zero bytes.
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
  // The header moves into `read`, and `header` below refers to it there. Neither `read` nor
  // ecg.edf may be moved or replaced while the decoder and the timeline are still in use.
  ecg.edf = std::move(*headerRead.header);
  const EdfHeader& header = *ecg.edf;
  ecg.signalPath = input;
  if (!ChooseEdfChannel(header, request, where, ecg, diagnostics)) return std::nullopt;
  if (request.beats == BeatSource::Detect && !ecg.HasChannel()) {
    diagnostics.Say(where,
                    "--beats detect: the file holds annotations alone, no signal to "
                    "detect beats in");
    return std::nullopt;
  }
  if (request.beats == BeatSource::Annotations && !header.Plus()) {
    diagnostics.Say(where,
                    "--beats annotations: a plain EDF or BDF file holds no annotations "
                    "(EDF+ and BDF+ do)");
    return std::nullopt;
  }

  // Phase 2: the file in blocks: the channel to the detector (unless the
  // annotations are asked for) and the first strip, the annotations kept.
  // Auto may still find annotations where the detector cannot read the
  // channel; detect, and a file without annotations, need the detector.
  const bool detecting = ecg.HasChannel() && request.beats != BeatSource::Annotations &&
                         CheckQrsSettings(DetectorSettings(ecg, request)) == QrsVerdict::Ok;
  // CheckQrsSettings has given its verdict already; DetectorReads is called for its message, hence
  // the dropped result. With Auto on an EDF+ or BDF+ file the reading goes on without a detector.
  if (ecg.HasChannel() && !detecting && (request.beats == BeatSource::Detect || !header.Plus())) {
    (void)DetectorReads(ecg, request, where, diagnostics);
    return std::nullopt;
  }
  std::optional<QrsDetector> detector;
  if (detecting) detector.emplace(DetectorSettings(ecg, request));
  const bool strip = !request.plotPath.empty() && ecg.HasChannel();
  // `early` stays false: even when the strip is full, the decoding has to run to the end of the
  // file for the detector, the annotations and the record onsets.
  SampleSink sink(detector ? &*detector : nullptr, 0, strip ? StripSamples(ecg.hz) : 0,
                  strip ? &ecg.firstStrip : nullptr);
  EdfDecoder decoder(header,
                     ecg.HasChannel() ? std::optional<std::size_t>(ecg.signal) : std::nullopt);
  const auto refuse = [&] {
    diagnostics.Say(PlaceOf(where, decoder.error()), decoder.error().message);
    return std::nullopt;
  };
  if (!decoder.ok()) return refuse();
  bool readError = false;
  const auto feed = [&](std::string_view bytes, std::vector<std::int32_t>& samples) {
    return decoder.Feed(bytes, samples);
  };
  // The decoder gets the file from byte 0, header included, as `head` is fed before the rest of
  // the stream. False has two causes: readError tells a failed read from a refusal whose text is
  // in the decoder.
  if (!FeedBlocks(head, in, feed, sink, readError)) {
    if (readError) {
      diagnostics.Say(where, "read error");
      return std::nullopt;
    }
    return refuse();
  }
  if (!decoder.Finish()) return refuse();
  // Kept in `ecg` because ReadEcgStrips builds its own timeline from them later, when this decoder
  // is gone.
  ecg.recordOnsetsNs = decoder.recordOnsetsNs();
  const EdfTimeline timeline(header, ecg.recordOnsetsNs);
  // The start of sample 0: the header's date and time on the device's
  // clock, with the fraction of a second EDF+ states as the first record's
  // onset (under a second, as in EDF+C).
  // A date the header's fields allow but no calendar has (30.02) states no
  // start.
  if (const std::optional<CivilDate> day =
          MakeCivilDate(header.startDate.year, header.startDate.month, header.startDate.day)) {
    read.recording.start = StartTime{*day, header.startTime, false};
    // An onset of 250000000 ns sets the start a quarter of a second later. One of a second or more
    // is left out, as the field holds a fraction of a second; the bound also makes the cast to 32
    // bits fit.
    if (!ecg.recordOnsetsNs.empty() && ecg.recordOnsetsNs.front() > 0 &&
        ecg.recordOnsetsNs.front() < 1'000'000'000) {
      read.recording.start->time.nanosecond = static_cast<std::int32_t>(ecg.recordOnsetsNs.front());
    }
  }

  // Phase 3: the beats, from the annotations or the R peaks.
  EdfBeats beats;
  if (header.Plus() && request.beats != BeatSource::Detect) {
    beats = FindEdfBeats(decoder.annotations(), timeline, request.beatLabel);
  }
  // Auto needs two annotated beats, since one makes no interval; with fewer it turns to the
  // detector. When annotations are asked for, this branch is taken whatever their number, and the
  // checks inside refuse too few.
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
    if (!EnoughIntervals(read,
                         "the " +
                             Plural(beats.onsetsNs.size(), "beat annotation", "beat annotations") +
                             " in the records",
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
  // Finish comes after the last block has gone through the sink, so the peaks cover the whole
  // channel.
  const QrsDetection detection = detector->Finish();
  const std::int64_t perRecord = header.signals[ecg.signal].samplesPerRecord;
  // An interval over a gap in time would be false, so two peaks count as neighbours only within
  // one stretch of records. The peaks themselves stay in the beat lists: with four peaks and a gap
  // after the second, intervalEnds is 1, 3 and `across` is 1.
  const std::size_t across = TakePeaks(
      detection.peaks,
      [&](std::int64_t a, std::int64_t b) {
        return timeline.StretchOfSample(a, perRecord) == timeline.StretchOfSample(b, perRecord);
      },
      read);
  // Times come from the timeline and not from p / hz, which would leave the gaps between records
  // out of account. TakePeaks must have filled beatSamples by now.
  for (const std::int64_t p : ecg.beatSamples) {
    ecg.beatSeconds.push_back(static_cast<double>(timeline.TimeOfSample(p, perRecord)) / 1e9);
  }
  read.recording.note =
      "from " + DetectedText(detection.peaks.size(), ecg) + " at " + Shortest(ecg.hz) + " Hz";
  if (request.beats == BeatSource::Auto && header.Plus()) {
    read.recording.note += " (no annotation names a beat)";
  }
  // The second count is 0 because peaks are found in the samples, so none can lie outside the
  // records.
  read.recording.note += LeftOut(across, 0);
  if (!EnoughIntervals(read, DetectedText(detection.peaks.size(), ecg), where, diagnostics)) {
    return std::nullopt;
  }
  return read;
}

}  // namespace vesk
