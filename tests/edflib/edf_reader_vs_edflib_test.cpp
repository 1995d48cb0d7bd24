// The EDF reader against EDFlib (Teuniz; Debian's libedf-dev, BSD
// licence), the library this reader stands in for where it cannot be had
// (the Windows build). On every public EDF file and on EDF+ and BDF+ files
// that EDFlib writes here (several sample rates, record durations, a start
// within a second, several annotation signals, samples beyond the digital
// range): the header's fields, every sample of every channel (digital, and
// physical to the last bit) and every annotation (onset, duration, text)
// equal. EDFlib reads no discontinuous file, so an EDF+D file is made from
// a continuous one by moving its later records' time-keeping TALs: its
// samples and annotations must be the continuous file's as EDFlib reads
// them, its record onsets those planted.
//
// Linux only: EDFlib never enters the Windows build or its zip.

#include <edflib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/edf_reader.h"
#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

std::string Trimmed(const char* text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// EDFlib's view of a file: opened with every annotation, closed at the end.
class EdflibFile {
 public:
  explicit EdflibFile(const std::filesystem::path& path) {
    opened_ = edfopen_file_readonly(path.c_str(), &hdr_, EDFLIB_READ_ALL_ANNOTATIONS) == 0;
  }
  ~EdflibFile() {
    if (opened_) edfclose_file(hdr_.handle);
  }
  EdflibFile(const EdflibFile&) = delete;
  EdflibFile& operator=(const EdflibFile&) = delete;
  bool opened() const { return opened_; }
  const edf_hdr_struct& hdr() const { return hdr_; }

 private:
  edf_hdr_struct hdr_{};
  bool opened_ = false;
};

// Our reading of `bytes` against EDFlib's of `edflibPath`; `recordOnsets`,
// when given, are the onsets (ns) our reading must give.
void ExpectSameAsEdflib(const std::string& bytes, const std::filesystem::path& edflibPath,
                        const std::vector<std::int64_t>* recordOnsets = nullptr) {
  EdflibFile theirs(edflibPath);
  ASSERT_TRUE(theirs.opened()) << "EDFlib error " << theirs.hdr().filetype;
  const edf_hdr_struct& h = theirs.hdr();
  const EdfRead ours = ReadEdf(bytes, std::nullopt);
  ASSERT_TRUE(ours.header) << ours.error.byte << ": " << ours.error.message;
  const EdfHeader& header = *ours.header;

  const int kinds[] = {EDFLIB_FILETYPE_EDF, EDFLIB_FILETYPE_EDFPLUS, EDFLIB_FILETYPE_BDF,
                       EDFLIB_FILETYPE_BDFPLUS};
  EXPECT_EQ(kinds[static_cast<int>(header.kind)], h.filetype);
  EXPECT_EQ(header.records, h.datarecords_in_file);
  EXPECT_EQ(header.recordDurationNs, h.datarecord_duration * 100);
  EXPECT_EQ(header.startDate.year, h.startdate_year);
  EXPECT_EQ(header.startDate.month, h.startdate_month);
  EXPECT_EQ(header.startDate.day, h.startdate_day);
  EXPECT_EQ(header.startTime.hour, h.starttime_hour);
  EXPECT_EQ(header.startTime.minute, h.starttime_minute);
  EXPECT_EQ(header.startTime.second, h.starttime_second);
  if (!header.Plus()) {
    EXPECT_EQ(header.patient, Trimmed(h.patient));
    EXPECT_EQ(header.recording, Trimmed(h.recording));
  }

  const std::vector<std::size_t> channels = header.Channels();
  ASSERT_EQ(channels.size(), static_cast<std::size_t>(h.edfsignals));
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const EdfSignal& s = header.signals[channels[c]];
    const edf_param_struct& p = h.signalparam[c];
    SCOPED_TRACE("channel " + std::to_string(c + 1) + " " + s.label);
    EXPECT_EQ(s.label, Trimmed(p.label));
    EXPECT_EQ(s.transducer, Trimmed(p.transducer));
    EXPECT_EQ(s.physicalDimension, Trimmed(p.physdimension));
    EXPECT_EQ(s.prefiltering, Trimmed(p.prefilter));
    EXPECT_EQ(s.physicalMinimum, p.phys_min);
    EXPECT_EQ(s.physicalMaximum, p.phys_max);
    EXPECT_EQ(s.digitalMinimum, p.dig_min);
    EXPECT_EQ(s.digitalMaximum, p.dig_max);
    EXPECT_EQ(s.samplesPerRecord, p.smp_in_datarecord);

    const EdfRead channel = ReadEdf(bytes, channels[c]);
    ASSERT_TRUE(channel.error.message.empty()) << channel.error.message;
    ASSERT_EQ(static_cast<long long>(channel.samples.size()), p.smp_in_file);
    const int n = static_cast<int>(p.smp_in_file);
    std::vector<int> digital(static_cast<std::size_t>(n));
    std::vector<double> physical(static_cast<std::size_t>(n));
    ASSERT_EQ(edfread_digital_samples(h.handle, static_cast<int>(c), n, digital.data()), n);
    edfrewind(h.handle, static_cast<int>(c));
    ASSERT_EQ(edfread_physical_samples(h.handle, static_cast<int>(c), n, physical.data()), n);
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      ASSERT_EQ(channel.samples[k], digital[k]) << "sample " << i;
      ASSERT_EQ(s.Physical(channel.samples[k]), physical[k]) << "sample " << i;  // to the bit
    }
  }

  // EDFlib counts onsets from the first record's onset, in 100 ns.
  const std::int64_t start = ours.recordOnsetsNs.empty() ? 0 : ours.recordOnsetsNs.front();
  EXPECT_EQ(start, h.starttime_subsecond * 100);
  ASSERT_EQ(static_cast<long long>(ours.annotations.size()), h.annotations_in_file);
  for (long long i = 0; i < h.annotations_in_file; ++i) {
    edf_annotation_struct a{};
    ASSERT_EQ(edf_get_annotation(h.handle, static_cast<int>(i), &a), 0);
    const EdfAnnotation& mine = ours.annotations[static_cast<std::size_t>(i)];
    SCOPED_TRACE("annotation " + std::to_string(i) + " " + mine.text);
    EXPECT_EQ((mine.onsetNs - start) / 100, a.onset);
    EXPECT_EQ(mine.durationNs ? *mine.durationNs / 100 : -EDFLIB_TIME_DIMENSION, a.duration_l);
    EXPECT_EQ(mine.text, a.annotation);
  }
  if (recordOnsets != nullptr) {
    EXPECT_EQ(ours.recordOnsetsNs, *recordOnsets);
  }
}

TEST(EdfReaderVsEdflib, EveryPublicFile) {
  VESK_NEEDS_PUBLIC_DATA();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test_support::PublicData("edf"))) {
    if (entry.path().extension() != ".edf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectSameAsEdflib(test_support::ReadBytes(entry.path()), entry.path());
    ++files;
  }
  EXPECT_EQ(files, 3);
}

struct Written {
  int filetype;
  int durationIn10us;          // the data record's duration
  int subsecond;               // the start within its second, in 100 ns
  int annotationSignals;
  std::vector<int> perRecord;  // samples per record of each signal
  int records;
};

// An EDF+ or BDF+ file that EDFlib writes: signals of their own rates and
// ranges (the last with a range narrower than its samples), annotations
// with and without durations, in UTF-8.
void WriteWithEdflib(const std::filesystem::path& path, const Written& w) {
  const int n = static_cast<int>(w.perRecord.size());
  const int h = edfopen_file_writeonly(path.c_str(), w.filetype, n);
  ASSERT_GE(h, 0);
  const bool bdf = w.filetype == EDFLIB_FILETYPE_BDFPLUS;
  const int top = bdf ? 8388607 : 32767;
  ASSERT_EQ(edf_set_datarecord_duration(h, w.durationIn10us), 0);
  ASSERT_EQ(edf_set_subsecond_starttime(h, w.subsecond), 0);
  ASSERT_EQ(edf_set_number_of_annotation_signals(h, w.annotationSignals), 0);
  ASSERT_EQ(edf_set_startdatetime(h, 2019, 3, 4, 23, 59, 58), 0);
  for (int s = 0; s < n; ++s) {
    ASSERT_EQ(edf_set_samplefrequency(h, s, w.perRecord[static_cast<std::size_t>(s)]), 0);
    const bool narrow = s == n - 1;
    ASSERT_EQ(edf_set_digital_maximum(h, s, narrow ? 1000 : top), 0);
    ASSERT_EQ(edf_set_digital_minimum(h, s, narrow ? -1000 : -top - 1), 0);
    ASSERT_EQ(edf_set_physical_maximum(h, s, 3276.7 + s), 0);
    ASSERT_EQ(edf_set_physical_minimum(h, s, -3276.8 * (s + 1)), 0);
    ASSERT_EQ(edf_set_label(h, s, ("ECG " + std::to_string(s + 1)).c_str()), 0);
    ASSERT_EQ(edf_set_physical_dimension(h, s, "uV"), 0);
    ASSERT_EQ(edf_set_prefilter(h, s, "HP:0.5Hz LP:150Hz"), 0);
    ASSERT_EQ(edf_set_transducer(h, s, "AgAgCl electrode"), 0);
  }
  std::uint32_t seed = 2024;
  for (int r = 0; r < w.records; ++r) {
    for (int s = 0; s < n; ++s) {
      std::vector<int> buf(static_cast<std::size_t>(w.perRecord[static_cast<std::size_t>(s)]));
      for (int& v : buf) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int>(seed >> 8) % (2 * top) - top;  // beyond the narrow range too
      }
      ASSERT_EQ(edfwrite_digital_samples(h, buf.data()), 0);
    }
  }
  // Onsets and durations in 100 us.
  ASSERT_EQ(edfwrite_annotation_utf8(h, 0, -1, "Recording starts"), 0);
  for (int k = 1; k < w.records; ++k) {
    ASSERT_EQ(edfwrite_annotation_utf8(h, k * 3217LL, k % 2 == 0 ? 120 : -1, k % 3 == 0 ? "R" : "QRS \xC3\xA9t\xC3\xA9"), 0);
  }
  ASSERT_EQ(edfclose_file(h), 0);

  // EDFlib writes samples within the digital range: a few of the narrow
  // signal's are put beyond it here, in every record.
  std::string bytes = test_support::ReadBytes(path);
  const EdfHeaderRead header = ReadEdfHeader(bytes, bytes.size());
  ASSERT_TRUE(header.header) << header.error.message;
  const EdfSignal& narrow = header.header->signals[static_cast<std::size_t>(n - 1)];
  const int size = bdf ? 3 : 2;
  for (int r = 0; r < w.records; ++r) {
    const std::size_t record = static_cast<std::size_t>(header.header->headerBytes + r * header.header->recordBytes +
                                                        narrow.recordByte);
    const int value = r % 2 == 0 ? 30000 : -30000;
    for (int b = 0; b < size; ++b) bytes[record + static_cast<std::size_t>(b)] = static_cast<char>(value >> (8 * b));
  }
  test_support::WriteBytes(path, bytes);
}

TEST(EdfReaderVsEdflib, FilesEdflibWrites) {
  const Written cases[] = {
      {EDFLIB_FILETYPE_EDFPLUS, 100000, 0, 1, {1000, 500, 128, 7}, 12},
      {EDFLIB_FILETYPE_EDFPLUS, 50000, 1234000, 2, {360, 250, 3}, 9},
      {EDFLIB_FILETYPE_BDFPLUS, 100000, 0, 1, {2048, 256, 1}, 8},
      {EDFLIB_FILETYPE_BDFPLUS, 25000, 5000000, 3, {125, 4, 9}, 20},
  };
  test_support::ScratchDir dir;
  int k = 0;
  for (const Written& w : cases) {
    SCOPED_TRACE("case " + std::to_string(k));
    const std::filesystem::path path = dir / ("written" + std::to_string(k++) + ".edf");
    WriteWithEdflib(path, w);
    ExpectSameAsEdflib(test_support::ReadBytes(path), path);
  }
}

TEST(EdfReaderVsEdflib, DiscontinuousFileReadsAsTheContinuousOneWithItsOnsets) {
  test_support::ScratchDir dir;
  for (const int filetype : {EDFLIB_FILETYPE_EDFPLUS, EDFLIB_FILETYPE_BDFPLUS}) {
    SCOPED_TRACE(filetype);
    // 20 records of 1 s: the time-keeping TALs "+0" to "+19"; records 10
    // to 19 moved 50 s on ("+60" to "+69", as many bytes), a gap.
    const std::filesystem::path path = dir / ("continuous" + std::to_string(filetype) + ".edf");
    WriteWithEdflib(path, {filetype, 100000, 0, 1, {300, 7}, 20});
    std::string bytes = test_support::ReadBytes(path);
    const EdfHeaderRead h = ReadEdfHeader(bytes, bytes.size());
    ASSERT_TRUE(h.header) << h.error.message;
    bytes.replace(192, 5, filetype == EDFLIB_FILETYPE_EDFPLUS ? "EDF+D" : "BDF+D");
    const std::size_t annotationSignal = h.header->signals.size() - 1;
    ASSERT_TRUE(h.header->signals[annotationSignal].annotations);
    std::vector<std::int64_t> onsets;
    for (int r = 0; r < 20; ++r) {
      const std::size_t at = static_cast<std::size_t>(h.header->headerBytes + r * h.header->recordBytes +
                                                      h.header->signals[annotationSignal].recordByte);
      const std::string stated = "+" + std::to_string(r) + "\x14\x14";
      ASSERT_EQ(bytes.substr(at, stated.size()), stated) << "record " << r;
      if (r >= 10) bytes.replace(at, stated.size(), "+" + std::to_string(r + 50) + "\x14\x14");
      onsets.push_back((r >= 10 ? r + 50 : r) * std::int64_t{1'000'000'000});
    }
    const EdfRead d = ReadEdf(bytes, std::nullopt);
    ASSERT_TRUE(d.header) << d.error.message;
    EXPECT_TRUE(d.header->discontinuous);
    ExpectSameAsEdflib(bytes, path, &onsets);
  }
}

}  // namespace
}  // namespace vesk
