// The public ECG records the QRS detector is tested on, read for the tests:
// WFDB signals by formats/'s reader, and two decoders of the tests' own.
//
// EDF: TO BE REPLACED by the EDF reader of formats/ once it is on main.
// Until then ReadEdfChannel reads exactly the EDF files of the public data
// (16-bit samples), with no checks beyond what the tests need.
//
// Annotations in the MIT format (16-bit little-endian words, a 6-bit code
// over a 10-bit time step; SKIP, NUM, SUB, CHN and AUX words; a 0 word at
// the end) are read here with every code, the waves' onsets and offsets
// too, which formats/wfdb_reader.h skips: an LUDB record's annotated span
// starts and ends with them.

#ifndef VESK_TESTS_SUPPORT_ECG_RECORDS_H_
#define VESK_TESTS_SUPPORT_ECG_RECORDS_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/signal.h"
#include "formats/wfdb_signal_reader.h"

namespace vesk::test_support {

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EcgChannel {
  std::vector<std::int32_t> samples;  // digital values
  double samplingHz = 0;
  double unitsPerMv = 0;  // WFDB: the gain of a signal in mV
};

// Signal `name` ("MLII", "ii") of WFDB record `hea`, by formats/'s reader.
inline EcgChannel ReadWfdbChannel(const std::filesystem::path& hea, const std::string& name) {
  const std::vector<unsigned char> text = ReadBytes(hea);
  const WfdbHeaderRead header = ReadWfdbHeader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!header.header) throw std::runtime_error(hea.string() + ": " + header.error.message);
  std::string error;
  const std::vector<std::string> names = header.header->SignalNames();
  const std::optional<std::size_t> signal = ChooseChannel(names, name, error);
  if (!signal) throw std::runtime_error(hea.string() + ": " + error);
  const std::vector<unsigned char> file =
      ReadBytes(hea.parent_path() / header.header->signals[*signal].fileName);
  WfdbSignalRead read = ReadWfdbSignal(
      *header.header, *signal, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  if (!read.error.message.empty()) throw std::runtime_error(hea.string() + ": " + read.error.message);
  const WfdbSignal& described = header.header->signals[*signal];
  return {std::move(read.samples), header.header->frequency, described.units == "mV" ? described.gain : 0.0};
}

// Signal `label` of an EDF file whose data records hold 16-bit samples.
inline EcgChannel ReadEdfChannel(const std::filesystem::path& edf, const std::string& label) {
  const std::vector<unsigned char> bytes = ReadBytes(edf);
  const auto field = [&](std::size_t at, std::size_t width) {
    std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + width));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const std::size_t signals = std::stoul(field(252, 4));
  const long records = std::stol(field(236, 8));
  const double duration = std::stod(field(244, 8));
  std::vector<std::size_t> counts(signals);
  std::size_t index = signals, before = 0, frame = 0;
  for (std::size_t s = 0; s < signals; ++s) {
    counts[s] = std::stoul(field(256 + signals * 216 + s * 8, 8));
    if (field(256 + s * 16, 16) == label) index = s, before = frame;
    frame += counts[s];
  }
  if (index == signals) throw std::runtime_error(edf.string() + ": no signal " + label);
  EcgChannel channel;
  channel.samplingHz = static_cast<double>(counts[index]) / duration;
  const std::size_t data = 256 + 256 * signals;
  for (long r = 0; r < records; ++r) {
    const std::size_t start = data + 2 * (static_cast<std::size_t>(r) * frame + before);
    for (std::size_t i = 0; i < counts[index]; ++i) {
      const std::size_t at = start + 2 * i;
      channel.samples.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
  }
  return channel;
}

struct Annotation {
  std::int64_t sample;
  int code;
};

// Every annotation of MIT-format file `path`, in file order.
inline std::vector<Annotation> ReadMitAnnotations(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = ReadBytes(path);
  const auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  std::vector<Annotation> annotations;
  std::int64_t time = 0;
  for (std::size_t at = 0; at + 1 < bytes.size();) {
    const unsigned w = word(at);
    const int code = static_cast<int>(w >> 10);
    const unsigned step = w & 0x3ff;
    at += 2;
    if (code == 0 && step == 0) return annotations;
    if (code == 59) {  // SKIP: a 32-bit step, its high half first
      time += static_cast<std::int32_t>(word(at) << 16 | word(at + 2));
      at += 4;
    } else if (code == 63) {  // AUX: text, padded to a whole word
      at += (step + 1) / 2 * 2;
    } else if (code < 59) {
      time += step;
      annotations.push_back({time, code});
    }  // NUM, SUB, CHN: not needed here
  }
  throw std::runtime_error(path.string() + ": no end of annotations");
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_ECG_RECORDS_H_
