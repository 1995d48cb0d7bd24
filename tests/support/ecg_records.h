// The public ECG records that tests read, by formats/'s readers: a WFDB
// record's signal (formats/wfdb_signal_reader.h), an EDF file's channel
// (formats/edf_reader.h), and every annotation of an MIT-format file with
// its code, the waves' onsets and offsets too, which the beats' reader
// skips: an LUDB record's annotated span starts and ends with them
// (formats/wfdb_reader.h, ReadWfdbAnnotationList).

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

#include "formats/edf_reader.h"
#include "formats/signal.h"
#include "formats/wfdb_reader.h"
#include "formats/wfdb_signal_reader.h"

namespace vesk::test_support {

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EcgChannel {
  std::vector<std::int32_t> samples;  // digital values
  double samplingHz = 0;
  double unitsPerMv = 0;  // digital units a millivolt, where the unit is mV or uV (0 otherwise)
};

// Signal `name` ("MLII", "ii") of WFDB record `hea`.
inline EcgChannel ReadWfdbChannel(const std::filesystem::path& hea, const std::string& name) {
  const WfdbHeaderRead header = ReadWfdbHeader(ReadFileBytes(hea));
  if (!header.header) throw std::runtime_error(hea.string() + ": " + header.error.message);
  std::string error;
  const std::vector<std::string> names = header.header->SignalNames();
  const std::optional<std::size_t> signal = ChooseChannel(names, name, error);
  if (!signal) throw std::runtime_error(hea.string() + ": " + error);
  const std::string file = ReadFileBytes(hea.parent_path() / header.header->signals[*signal].fileName);
  WfdbSignalRead read = ReadWfdbSignal(*header.header, *signal, file);
  if (!read.error.message.empty()) throw std::runtime_error(hea.string() + ": " + read.error.message);
  const WfdbSignal& described = header.header->signals[*signal];
  return {std::move(read.samples), header.header->frequency * described.samplesPerFrame,
          described.units == "mV" ? described.gain : 0.0};
}

// Channel `label` of an EDF or BDF file.
inline EcgChannel ReadEdfChannel(const std::filesystem::path& edf, const std::string& label) {
  const std::string bytes = ReadFileBytes(edf);
  const EdfHeaderRead header = ReadEdfHeader(bytes, bytes.size());
  if (!header.header) throw std::runtime_error(edf.string() + ": " + header.error.message);
  std::string error;
  const std::optional<std::size_t> k = ChooseChannel(header.header->ChannelLabels(), label, error);
  if (!k) throw std::runtime_error(edf.string() + ": " + error);
  const std::size_t signal = header.header->Channels()[*k];
  EdfRead read = ReadEdf(bytes, signal);
  if (!read.error.message.empty()) throw std::runtime_error(edf.string() + ": " + read.error.message);
  const EdfSignal& s = header.header->signals[signal];
  const double gain = s.Gain();
  return {std::move(read.samples), header.header->Frequency(signal),
          s.physicalDimension == "mV" ? gain : s.physicalDimension == "uV" ? gain * 1000.0 : 0.0};
}

struct Annotation {
  std::int64_t sample;
  int code;
};

// Every annotation of MIT-format file `path`, in file order.
inline std::vector<Annotation> ReadMitAnnotations(const std::filesystem::path& path) {
  const WfdbAnnotationsRead read = ReadWfdbAnnotationList(ReadFileBytes(path));
  if (!read.ok()) throw std::runtime_error(path.string() + ": " + read.error.message);
  std::vector<Annotation> annotations;
  for (const WfdbAnnotation& a : read.annotations) annotations.push_back({a.sample, a.code});
  return annotations;
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_ECG_RECORDS_H_
