// The picture's strips of an ECG channel. See ecg.h.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "formats/edf_beats.h"
#include "formats/wfdb_naming.h"
#include "os/utf8_path.h"
#include "pipeline/ecg.h"
#include "pipeline/ecg_common.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace ecg_common;

// The samples [from, to) of `ecg`'s channel, read again from its file.
bool ReadWindow(const EcgInput& ecg, std::int64_t from, std::int64_t to,
                std::vector<std::int32_t>& out, const std::string& where,
                Diagnostics& diagnostics) {
  // No detector this time, and `early` set: the decoding stops after the block that brings the
  // sample count to `to`, and the rest of the file is not read.
  SampleSink sink(nullptr, from, to, &out, true);
  if (ecg.wfdb) {
    return DecodeWfdbChannel(ecg, Printable(WfdbHeaderOf(ecg.signalPath)), sink, diagnostics);
  }
  const fs::path path = PathFromUtf8(ecg.signalPath);
  std::ifstream in(path, std::ios::in | std::ios::binary);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  const EdfHeader& header = *ecg.edf;
  // The header kept from the first reading is used again, so the size must still be what it
  // describes: 768 header bytes and 10 records of 500 bytes make 5768.
  if (!in || ec ||
      size != static_cast<std::uintmax_t>(header.headerBytes) +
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
  // Finish is asked only when the file ended before the window was full. After an early stop the
  // decoder is in the middle of the file and has no end to check.
  if (!FeedBlocks({}, in, feed, sink, readError) || (!sink.Done() && !decoder.Finish())) {
    diagnostics.Say(where, readError
                               ? std::string("read error")
                               : PlaceOf(where, decoder.error()) + ": " + decoder.error().message);
    return false;
  }
  return true;
}

// Records of an EDF file may have gaps between them, so the time goes through the timeline; a WFDB
// sample's time is its number over the rate.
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
  // From stored number to physical unit: with a baseline of 1024 and a gain of 200, a sample of
  // 1224 becomes 1.0.
  for (const std::int32_t d : digital) strip.values.push_back((d - ecg.baseline) / ecg.gain);
  return strip;
}

}  // namespace

// An empty list means there is nothing to draw and is no error; nothing is returned only when the
// second reading of the file fails, which has then been said.
std::optional<std::vector<EcgStrip>> ReadEcgStrips(const EcgInput& ecg,
                                                   std::span<const BeatFlag> flags,
                                                   const std::string& where,
                                                   Diagnostics& diagnostics) {
  std::vector<EcgStrip> strips;
  if (!ecg.HasChannel() || ecg.firstStrip.empty()) return strips;
  strips.push_back(StripOf(ecg, 0, ecg.firstStrip));
  // The flagged beats' samples, in order (the beats are).
  std::vector<std::int64_t> flagged;
  // Flag i belongs to interval i, and intervalEnds[i] is the beat that ends it.
  for (std::size_t i = 0; i < flags.size() && i < ecg.intervalEnds.size(); ++i) {
    if (!flags[i].Any()) continue;
    const std::int64_t s = ecg.beatSamples[ecg.intervalEnds[i]];
    // Annotated beats may have no sample (-1) or lie past the end of the signal; neither can be
    // shown.
    if (s >= 0 && s < ecg.samples) flagged.push_back(s);
  }
  if (flagged.empty()) return strips;
  // The window of a strip's length that holds the most of them: the first
  // of the most, centred on the beats it holds.
  const std::int64_t width = StripSamples(ecg.hz);
  std::size_t best = 0, bestCount = 0;
  // Because the samples ascend, j never has to go back, and j - i counts the beats from flagged[i]
  // to less than `width` later. With a width of 3600 and beats at 1000, 9000, 10000, 12000 and
  // 20000, i = 1 gives the most, 3.
  for (std::size_t i = 0, j = 0; i < flagged.size(); ++i) {
    while (j < flagged.size() && flagged[j] < flagged[i] + width) ++j;
    if (j - i > bestCount) bestCount = j - i, best = i;
  }
  // In that example the centre is 10500 and the window starts at 8700. The index needs a bestCount
  // of at least 1, which one flagged beat and a positive width give.
  const std::int64_t centre = (flagged[best] + flagged[best + bestCount - 1]) / 2;
  // The inner max keeps the upper bound from falling below 0 in a recording shorter than a strip,
  // as std::clamp is undefined with crossed bounds.
  const std::int64_t from = std::clamp<std::int64_t>(
      centre - width / 2, 0, std::max<std::int64_t>(0, ecg.samples - width));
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
