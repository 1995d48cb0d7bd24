// The public ECG records the QRS detector is tested on, read for the tests.
//
// TO BE REPLACED by the signal readers of formats/ (WFDB signal files, EDF)
// once they are on main: until then these minimal decoders read exactly the
// records of the public data (WFDB formats 212 and 16, EDF with 16-bit
// samples), with no checks beyond what the tests need, and throw on
// anything else.
//
// Annotations in the MIT format (16-bit little-endian words, a 6-bit code
// over a 10-bit time step; SKIP, NUM, SUB, CHN and AUX words; a 0 word at
// the end) are read here with every code, the waves' onsets and offsets
// too, which formats/wfdb_reader.h skips: an LUDB record's annotated span
// starts and ends with them.

#ifndef VESK_TESTS_SUPPORT_ECG_RECORDS_H_
#define VESK_TESTS_SUPPORT_ECG_RECORDS_H_

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test_support {

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EcgChannel {
  std::vector<std::int32_t> samples;  // digital values
  double samplingHz = 0;
};

// Signal `description` (the last field of its line: "MLII", "ii") of WFDB
// record `hea`, whose signals share one file in format 212 or 16.
inline EcgChannel ReadWfdbChannel(const std::filesystem::path& hea, const std::string& description) {
  std::ifstream in(hea);
  std::string line;
  std::vector<std::string> signalLines;
  double hz = 0;
  int signals = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (hz == 0) {
      std::istringstream record(line);
      std::string name;
      record >> name >> signals >> hz;
    } else {
      signalLines.push_back(line);
    }
  }
  int index = -1, format = 0;
  std::string file;
  for (int i = 0; i < static_cast<int>(signalLines.size()); ++i) {
    std::istringstream fields(signalLines[static_cast<std::size_t>(i)]);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (f.back() == description) index = i, file = f[0], format = std::atoi(f[1].c_str());
  }
  if (index < 0 || hz <= 0) throw std::runtime_error(hea.string() + ": no signal " + description);
  const std::vector<unsigned char> bytes = ReadBytes(hea.parent_path() / file);
  EcgChannel channel;
  channel.samplingHz = hz;
  if (format == 16) {
    const std::size_t frame = 2 * static_cast<std::size_t>(signals);
    for (std::size_t at = 2 * static_cast<std::size_t>(index); at + 1 < bytes.size(); at += frame) {
      channel.samples.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
  } else if (format == 212 && signals == 2) {  // 3 bytes hold two 12-bit samples
    for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
      int v = index == 0 ? bytes[at] | (bytes[at + 1] & 0x0f) << 8 : bytes[at + 2] | (bytes[at + 1] & 0xf0) << 4;
      if (v > 2047) v -= 4096;
      channel.samples.push_back(v);
    }
  } else {
    throw std::runtime_error(hea.string() + ": format " + std::to_string(format) + " not read here");
  }
  return channel;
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
