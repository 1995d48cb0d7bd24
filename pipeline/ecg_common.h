// What the ECG readers share (ecg_common.cpp): ecg_wfdb.cpp reads WFDB
// records, ecg_edf.cpp EDF and BDF files, ecg_strips.cpp the picture's
// strips of a channel (ecg.h says what they give). Nothing outside them
// includes it.

#ifndef VESK_PIPELINE_ECG_COMMON_H_
#define VESK_PIPELINE_ECG_COMMON_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/qrs_detector.h"
#include "formats/recording.h"
#include "formats/wfdb_reader.h"
#include "pipeline/diagnostics.h"
#include "pipeline/ecg.h"
#include "pipeline/request.h"

namespace vesk::ecg_common {

// The signal files are read in blocks of this many bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A WFDB header is a few lines; anything larger is no header.
constexpr std::uintmax_t kMaxHeaderBytes = std::uintmax_t{1} << 20;
// Annotation files are read whole, as the annotation reader reads them.
constexpr std::uintmax_t kMaxAnnotationBytes = std::uintmax_t{256} << 20;

// The whole of the regular file `path`, at most `limit` bytes, or why not.
struct SmallFile {
  std::optional<std::string> text;
  std::string why;
};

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
        kept_->insert(kept_->end(), samples.begin() + (from - begin),
                      samples.begin() + (to - begin));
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

// A reader's refusal as "FILE: byte N", "FILE:LINE:COLUMN" or "FILE:LINE".
std::string PlaceOf(const std::string& file, const FormatError& e);

SmallFile ReadSmallFile(const std::filesystem::path& path, std::uintmax_t limit);

bool IsRegularFile(const std::filesystem::path& path);

bool Exists(const std::filesystem::path& path);

// The samples of a strip at `hz`.
std::int64_t StripSamples(double hz);

// The channel's name as messages give it: channel 1 "MLII".
std::string ChannelText(const EcgInput& ecg);

// The detector's settings for `ecg`'s channel.
QrsSettings DetectorSettings(const EcgInput& ecg, const Request& request);

// Whether the detector reads `ecg`'s channel; if not, says why.
bool DetectorReads(const EcgInput& ecg, const Request& request, const std::string& where,
                   Diagnostics& diagnostics);

// The refusal of a recording whose beats give fewer than two intervals.
bool EnoughIntervals(const EcgRead& read, const std::string& what, const std::string& where,
                     Diagnostics& diagnostics);

// "1 beat", "2 beats".
std::string Plural(std::size_t n, const char* one, const char* many);

// What the detector found, as messages give it: 2270 R peaks detected in
// channel 2 "V5".
std::string DetectedText(std::size_t peaks, const EcgInput& ecg);

// Which of `names` --channel chooses, else the default lead; nothing
// (said at `where`) when --channel names none of them.
std::optional<std::size_t> ChannelOf(const std::vector<std::string>& names, const Request& request,
                                     const std::string& where, Diagnostics& diagnostics);

// The samples of signal `ecg.signal` of the record, from its file, handed
// to `sink`. On a refusal, says it.
bool DecodeWfdbChannel(const EcgInput& ecg, const std::string& headerShown, SampleSink& sink,
                       Diagnostics& diagnostics);

}  // namespace vesk::ecg_common

#endif  // VESK_PIPELINE_ECG_COMMON_H_
