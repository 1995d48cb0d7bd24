// EDF, EDF+ and BDF files built in tests field by field, as the format
// describes them (formats/edf_reader.h): the header's fields padded with
// spaces, then the data records, each every signal's samples in turn (16
// bits for EDF, 24 for BDF, least significant byte first) or an annotation
// signal's TALs padded with 0.

#ifndef VESK_TESTS_SUPPORT_EDF_WRITER_H_
#define VESK_TESTS_SUPPORT_EDF_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test_support {

// One signal's header fields.
struct EdfSignalSpec {
  std::string label = "ECG";
  int perRecord = 4;
  std::string pmin = "-100", pmax = "100", dmin = "-32768", dmax = "32767";
  std::string dimension = "uV";
};

// An EDF file described field by field; `records` holds each record's
// bytes, made by Record.
struct EdfFile {
  bool bdf = false;
  std::string patient = "X X X X";
  std::string recording = "Startdate X X X X";
  std::string date = "01.02.03", time = "04.05.06";
  std::string reserved;  // "EDF+C", ...
  std::string recordCount;  // "" for the records' number
  std::string duration = "1";
  std::string headerBytes;  // "" for the right one
  std::vector<EdfSignalSpec> signals;
  std::vector<std::string> records;

  std::string Bytes() const {
    const auto field = [](const std::string& text, std::size_t width) {
      std::string f = text.substr(0, width);
      f.resize(width, ' ');
      return f;
    };
    const std::size_t n = signals.size();
    std::string h = bdf ? std::string("\xFF" "BIOSEMI") : field("0", 8);
    h += field(patient, 80) + field(recording, 80) + field(date, 8) + field(time, 8);
    h += field(headerBytes.empty() ? std::to_string(256 * (n + 1)) : headerBytes, 8);
    h += field(reserved, 44);
    h += field(recordCount.empty() ? std::to_string(records.size()) : recordCount, 8);
    h += field(duration, 8) + field(std::to_string(n), 4);
    for (const EdfSignalSpec& s : signals) h += field(s.label, 16);
    for (std::size_t i = 0; i < n; ++i) h += field("AgAgCl", 80);
    for (const EdfSignalSpec& s : signals) h += field(s.dimension, 8);
    for (const EdfSignalSpec& s : signals) h += field(s.pmin, 8);
    for (const EdfSignalSpec& s : signals) h += field(s.pmax, 8);
    for (const EdfSignalSpec& s : signals) h += field(s.dmin, 8);
    for (const EdfSignalSpec& s : signals) h += field(s.dmax, 8);
    for (std::size_t i = 0; i < n; ++i) h += field("HP:0.1Hz", 80);
    for (const EdfSignalSpec& s : signals) h += field(std::to_string(s.perRecord), 8);
    for (std::size_t i = 0; i < n; ++i) h += field("", 32);
    for (const std::string& r : records) h += r;
    return h;
  }

  // A record: each signal's samples, or for an annotation signal (a string
  // in `tals`, in order) its TAL bytes padded with 0.
  std::string Record(const std::vector<std::vector<std::int32_t>>& samples,
                     const std::vector<std::string>& tals = {}) const {
    std::string r;
    std::size_t sampleSignal = 0, talSignal = 0;
    const int size = bdf ? 3 : 2;
    for (const EdfSignalSpec& s : signals) {
      if (s.label == "EDF Annotations" || s.label == "BDF Annotations") {
        std::string t = tals[talSignal++];
        t.resize(static_cast<std::size_t>(s.perRecord * size), '\0');
        r += t;
        continue;
      }
      for (const std::int32_t v : samples[sampleSignal]) {
        for (int b = 0; b < size; ++b) r += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * b));
      }
      ++sampleSignal;
    }
    return r;
  }
};

// An annotation signal ("EDF Annotations") of `perRecord` samples a record.
inline EdfSignalSpec EdfAnnotationSignal(int perRecord = 30) {
  return {"EDF Annotations", perRecord, "-1", "1", "-32768", "32767", ""};
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_EDF_WRITER_H_
