// libFuzzer target for the signal readers (WFDB records, EDF and BDF).
//
// The first byte chooses (its value modulo 5) and sets a block size
// (its value divided by 5):
//   0  a WFDB header alone;
//   1  a WFDB header, a NUL, and the bytes of the signal file that every
//      signal of the header names;
//   2  the bytes of a signal file under one of the headers below (the
//      first byte's value divided by 5 picks it: 02 is MIT-BIH's two
//      signals in format 212, 07 LUDB's twelve in format 16);
//   3  an EDF or BDF file;
//   4  an EDF or BDF file whose record count is made to match its size, so
//      that the records behind it are fuzzed and not only the size check.
// Checked for every input: no reader crashes, reads out of bounds or loops;
// a file decodes to the same samples (or the same refusal) whole and fed in
// blocks; a decoding gives as many samples as it announced; a refusal has a
// message and a place; EDF samples lie within their digital range, and the
// record onsets of EDF+ increase; the beats its annotations name lie in its
// records, with an interval between every two of one stretch
// (formats/edf_beats.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/edf_beats.h"
#include "formats/edf_reader.h"
#include "formats/wfdb_signal_reader.h"
#include "tests/support/fuzz_check.h"

namespace {

constexpr const char* kHeaders[] = {
    "100 2 360\n100.dat 212 200 11 1024 995 0 0 MLII\n100.dat 212 200 11 1024 1011 0 0 V5\n",
    "1 12 500\n"
    "1.dat 16 1716(6)/mV\n1.dat 16\n1.dat 16\n1.dat 16\n1.dat 16\n1.dat 16\n"
    "1.dat 16\n1.dat 16\n1.dat 16\n1.dat 16\n1.dat 16\n1.dat 16 1457(1)/mV 0 0 -25\n",
    "r 3 250\nr.dat 310\nr.dat 310x2:1\nr.dat 310\n",
    "r 2 250\nr.dat 311:2\nr.dat 311\n",
    "r 1 128\nr.dat 212\n",
    "r 2 100\nr.dat 8 200 10 0 -5\nr.dat 8x3 200 10 0 120\n",
    "r 2 100\nr.dat 80+3\nr.dat 80+3\n",
    "r 1 100\nr.dat 24x2\n",
    "r 2 100\na.dat 61\nb.dat 160\n",
    "r 1 100\nr.dat 32+1\n",
};
constexpr std::size_t kHeaderCount = sizeof kHeaders / sizeof kHeaders[0];

void CheckError(const vesk::FormatError& e) {
  FUZZ_CHECK(!e.message.empty());
  FUZZ_CHECK(e.byte >= -1 && e.line >= 0 && e.column >= 0);
}

void CheckHeader(const vesk::WfdbHeaderRead& r) {
  if (!r.header) {
    CheckError(r.error);
    return;
  }
  const vesk::WfdbRecordHeader& h = *r.header;
  FUZZ_CHECK(h.frequency > 0 && h.counterFrequency > 0);
  for (std::size_t s = 0; s < h.signals.size(); ++s) {
    FUZZ_CHECK(h.signals[s].samplesPerFrame >= 1 && h.signals[s].gain != 0);
    if (s > 0) {
      FUZZ_CHECK(h.signals[s].line > h.signals[s - 1].line);
      FUZZ_CHECK(h.signals[s].group == h.signals[s - 1].group || h.signals[s].group == h.signals[s - 1].group + 1);
    }
  }
  std::size_t listed = 0;
  for (const vesk::WfdbSignalFile& f : vesk::WfdbSignalFiles(h)) listed += f.signals.size();
  FUZZ_CHECK(listed <= h.signals.size());
}

// Every signal of `header` from `file`, whole and in blocks of `block`.
void DecodeWfdb(const vesk::WfdbRecordHeader& header, std::string_view file, std::size_t block) {
  for (std::size_t s = 0; s < header.signals.size() && s < 16; ++s) {
    const vesk::WfdbSignalRead whole = vesk::ReadWfdbSignal(header, s, file);
    vesk::WfdbSignalDecoder decoder(header, s, file.size());
    std::vector<std::int32_t> samples;
    bool ok = decoder.ok();
    for (std::size_t at = 0; ok && at < file.size(); at += block) ok = decoder.Feed(file.substr(at, block), samples);
    ok = ok && decoder.Finish(samples);
    if (whole.error.message.empty()) {
      FUZZ_CHECK(ok && samples == whole.samples && samples.size() == decoder.sampleCount());
    } else {
      CheckError(whole.error);
      FUZZ_CHECK(!ok && decoder.error().message == whole.error.message && whole.samples.empty());
    }
  }
}

// The beats the annotations name, on the file's time line: every interval
// between two beats of one stretch, each beat in a record, and the channel's
// sample nearest it in that stretch.
void CheckBeats(const vesk::EdfHeader& h, const vesk::EdfRead& all) {
  const vesk::EdfTimeline timeline(h, all.recordOnsetsNs);
  for (const char* label : {"", "QRS"}) {
    const vesk::EdfBeats beats = vesk::FindEdfBeats(all.annotations, timeline, label);
    const std::size_t used = beats.onsetsNs.size();
    FUZZ_CHECK(beats.named == used + beats.outside && beats.bytes.size() == used);
    FUZZ_CHECK(beats.intervals.size() == beats.ends.size());
    FUZZ_CHECK(used == 0 || beats.intervals.size() + beats.acrossGaps + 1 == used);
    for (std::size_t i = 0; i < beats.ends.size(); ++i) {
      FUZZ_CHECK(beats.ends[i] >= 1 && beats.ends[i] < used && beats.intervals[i] >= 0.0);
      FUZZ_CHECK(i == 0 || beats.ends[i] > beats.ends[i - 1]);
    }
    const std::vector<std::size_t> channels = h.Channels();
    for (std::size_t k = 0; k < used; ++k) {
      const std::int64_t stretch = timeline.StretchAt(beats.onsetsNs[k]);
      FUZZ_CHECK(stretch >= 0 && (k == 0 || beats.onsetsNs[k] >= beats.onsetsNs[k - 1]));
      if (channels.empty() || k >= 64) continue;
      const std::int64_t perRecord = h.signals[channels[0]].samplesPerRecord;
      const std::int64_t sample = timeline.SampleNearest(beats.onsetsNs[k], perRecord);
      FUZZ_CHECK(sample >= 0 && sample < h.records * perRecord);
      FUZZ_CHECK(timeline.StretchOfSample(sample, perRecord) == stretch);
    }
  }
}

void DecodeEdf(std::string_view file, std::size_t block) {
  const vesk::EdfRead all = vesk::ReadEdf(file, std::nullopt);
  if (!all.header) {
    CheckError(all.error);
    return;
  }
  const vesk::EdfHeader& h = *all.header;
  CheckBeats(h, all);
  for (std::size_t i = 1; i < all.recordOnsetsNs.size(); ++i) {
    FUZZ_CHECK(all.recordOnsetsNs[i] - all.recordOnsetsNs[i - 1] >= h.recordDurationNs);
  }
  const std::vector<std::size_t> channels = h.Channels();
  for (std::size_t k = 0; k < channels.size() && k < 8; ++k) {
    const vesk::EdfSignal& s = h.signals[channels[k]];
    const vesk::EdfRead whole = vesk::ReadEdf(file, channels[k]);
    FUZZ_CHECK(whole.header);  // the annotations read, so do the samples
    for (const std::int32_t v : whole.samples) FUZZ_CHECK(v >= s.digitalMinimum && v <= s.digitalMaximum);
    vesk::EdfDecoder decoder(h, channels[k]);
    std::vector<std::int32_t> samples;
    bool ok = decoder.ok();
    for (std::size_t at = 0; ok && at < file.size(); at += block) ok = decoder.Feed(file.substr(at, block), samples);
    FUZZ_CHECK(ok && decoder.Finish());
    FUZZ_CHECK(samples == whole.samples && samples.size() == decoder.sampleCount());
    FUZZ_CHECK(decoder.annotations().size() == all.annotations.size());
  }
}

// `data` with its record count (bytes 236-243) the number of whole records
// after its header.
std::string WithMatchingRecords(std::string_view data) {
  std::string s(data);
  const vesk::EdfHeaderRead probe = vesk::ReadEdfHeader(s, s.size());
  if (s.size() < 256 || probe.header) return s;
  // The record size needs the signal headers: read them with a record
  // count of 0 and a size of the header alone.
  s.replace(236, 8, "0       ");
  const auto size = vesk::EdfHeaderSize(s);
  if (!size || *size > s.size()) return s;
  const vesk::EdfHeaderRead h = vesk::ReadEdfHeader(s, *size);
  if (!h.header || h.header->recordBytes == 0) return s;
  std::string count = std::to_string((s.size() - *size) / static_cast<std::size_t>(h.header->recordBytes));
  count.resize(8, ' ');
  s.replace(236, 8, count);
  s.resize(*size + std::stoul(count) * static_cast<std::size_t>(h.header->recordBytes));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::size_t block = bytes[0] / 5 % 13 + 1;
  switch (bytes[0] % 5) {
    case 0: CheckHeader(vesk::ReadWfdbHeader(data)); break;
    case 1: {
      const std::size_t nul = data.find('\0');
      const vesk::WfdbHeaderRead r = vesk::ReadWfdbHeader(data.substr(0, nul));
      CheckHeader(r);
      if (r.header && nul != std::string_view::npos) DecodeWfdb(*r.header, data.substr(nul + 1), block);
      break;
    }
    case 2: {
      const vesk::WfdbHeaderRead r = vesk::ReadWfdbHeader(kHeaders[bytes[0] / 5 % kHeaderCount]);
      FUZZ_CHECK(r.header);
      DecodeWfdb(*r.header, data, block);
      break;
    }
    case 3: DecodeEdf(data, block); break;
    default: DecodeEdf(WithMatchingRecords(data), block); break;
  }
  return 0;
}
