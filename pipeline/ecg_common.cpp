// What the ECG readers share. See ecg_common.h.

#include "pipeline/ecg_common.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "formats/text_lines.h"
#include "pipeline/message_text.h"

namespace vesk::ecg_common {

namespace fs = std::filesystem;

// A reader's refusal as "FILE: byte N", "FILE:LINE:COLUMN" or "FILE:LINE".
std::string PlaceOf(const std::string& file, const FormatError& e) {
  if (e.byte >= 0) return file + ": byte " + std::to_string(e.byte);
  if (e.line > 0 && e.column > 0) {
    return file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column);
  }
  if (e.line > 0) return file + ":" + std::to_string(e.line);
  return file;
}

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

// The samples of a strip at `hz`.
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
    diagnostics.Say(where,
                    std::string("the detector cannot use --range: ") + QrsVerdictText(verdict));
  }
  return false;
}

// The refusal of a recording whose beats give fewer than two intervals.
bool EnoughIntervals(const EcgRead& read, const std::string& what, const std::string& where,
                     Diagnostics& diagnostics) {
  if (read.recording.intervals.size() >= 1 &&
      read.recording.intervals.size() <= kMaxRecordingValues) {
    return true;
  }
  if (read.recording.intervals.empty()) {
    diagnostics.Say(where, what + ": no interval between two beats; at least two beats are needed");
  } else {
    diagnostics.Say(where,
                    what + ": more than " + std::to_string(kMaxRecordingValues) + " intervals");
  }
  return false;
}

// "1 beat", "2 beats".
std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the detector found, as messages give it: 2270 R peaks detected in
// channel 2 "V5".
std::string DetectedText(std::size_t peaks, const EcgInput& ecg) {
  return Plural(peaks, "R peak", "R peaks") + " detected in " + ChannelText(ecg);
}

// Which of `names` --channel chooses, else the default lead; nothing
// (said at `where`) when --channel names none of them.
std::optional<std::size_t> ChannelOf(const std::vector<std::string>& names, const Request& request,
                                     const std::string& where, Diagnostics& diagnostics) {
  if (request.channel.empty()) return DefaultEcgChannel(names);
  std::string error;
  const std::optional<std::size_t> chosen = ChooseChannel(names, request.channel, error);
  if (!chosen) diagnostics.Say(where, "--channel: " + error);
  return chosen;
}

}  // namespace vesk::ecg_common
