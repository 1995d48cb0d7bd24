// The EDF reader: files built here field by field as the format describes
// them (EDF, EDF+C, EDF+D, BDF, BDF+), read whole and fed in blocks of any
// size; the header's fields and the year rule; the physical scale; TALs;
// the public file r01.edf against its WFDB annotation file; each refusal
// at its byte. (tests/edflib holds the comparison with EDFlib, on Linux.)

#include "formats/edf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/wfdb_reader.h"
#include "tests/support/edf_writer.h"
#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

using test_support::EdfFile;
using test_support::EdfSignalSpec;
using File = EdfFile;
using Sig = EdfSignalSpec;

// The size is in samples, which are two bytes each in EDF: the default of 30 leaves 60 bytes a
// record for TALs, and Annotations(16) leaves 32. Byte positions expected further down depend on
// it.
Sig Annotations(int perRecord = 30) { return test_support::EdfAnnotationSignal(perRecord); }

// The bytes of a literal, its NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The length is passed because a string built from the pointer alone would end at the first NUL,
  // and a NUL is what closes each TAL. N - 1 leaves out only the NUL that the compiler adds to the
  // literal.
  return std::string(literal, N - 1);
}


EdfRead Read(const std::string& bytes, std::optional<std::size_t> signal) {
  return ReadEdf(bytes, signal);
}

// The channel fed in blocks of `block` bytes.
std::vector<std::int32_t> FeedInBlocks(const std::string& bytes, std::size_t signal, std::size_t block,
                                       std::vector<EdfAnnotation>* annotations = nullptr) {
  // The header is parsed from exactly its own bytes, while the size of the whole file is passed
  // beside it, since the number of records is checked against that size or derived from it.
  const EdfHeaderRead h = ReadEdfHeader(bytes.substr(0, *EdfHeaderSize(bytes)), bytes.size());
  EXPECT_TRUE(h.header) << h.error.message;
  EdfDecoder decoder(*h.header, signal);
  std::vector<std::int32_t> samples;
  // The decoder is fed from byte 0, so the header passes through Feed as well as the records. Each
  // call appends to the same vector, and the last block may be shorter because substr stops at the
  // end of the data.
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    EXPECT_TRUE(decoder.Feed(std::string_view(bytes).substr(at, block), samples)) << decoder.error().message;
  }
  // Finish comes after the last block, as only then can a file that ends inside a record be told
  // from one whose next block is still to come.
  EXPECT_TRUE(decoder.Finish()) << decoder.error().message;
  EXPECT_EQ(samples.size(), decoder.sampleCount());
  if (annotations != nullptr) *annotations = decoder.annotations();
  return samples;
}

TEST(EdfReader, SignalsOfTheirOwnRatesInRecords) {
  for (const bool bdf : {false, true}) {
    SCOPED_TRACE(bdf ? "BDF" : "EDF");
    File f;
    f.bdf = bdf;
    // Half a second a record makes the rates differ from the samples per record: 3 samples give 6
    // Hz and 1 sample gives 2 Hz.
    f.duration = "0.5";
    const std::int32_t top = bdf ? 8388607 : 32767;
    f.signals = {{"ECG", 3, "-100", "100", std::to_string(-top - 1), std::to_string(top)},
                 {"Resp", 1, "0", "10", "0", "1000", "l/min"}};
    // Within a record the samples of one signal stand together, followed by those of the next.
    // Channel 0 is therefore three values from each record with the single "Resp" value skipped
    // between them, and the extremes -top - 1 and top check the sign extension of 16-bit and
    // 24-bit values.
    f.records = {f.Record({{-top - 1, 0, top}, {5}}), f.Record({{1, -2, 3}, {1000}})};
    const std::string bytes = f.Bytes();
    const EdfRead ecg = Read(bytes, 0);
    ASSERT_TRUE(ecg.header) << ecg.error.message;
    EXPECT_EQ(ecg.header->kind, bdf ? EdfKind::Bdf : EdfKind::Edf);
    EXPECT_EQ(ecg.header->records, 2);
    EXPECT_EQ(ecg.header->recordDurationNs, 500'000'000);
    EXPECT_EQ(ecg.header->Frequency(0), 6.0);
    EXPECT_EQ(ecg.header->Frequency(1), 2.0);
    EXPECT_EQ(ecg.samples, (std::vector<std::int32_t>{-top - 1, 0, top, 1, -2, 3}));
    EXPECT_EQ(Read(bytes, 1).samples, (std::vector<std::int32_t>{5, 1000}));
    EXPECT_TRUE(ecg.annotations.empty());
    EXPECT_TRUE(ecg.recordOnsetsNs.empty());
    // A sample takes 2 bytes in EDF and 3 in BDF, so these block sizes split samples between
    // calls. The decoder has to keep both the partial sample and its place in the record from one
    // Feed to the next.
    for (const std::size_t block : {1, 2, 5, 7}) {
      EXPECT_EQ(FeedInBlocks(bytes, 0, block), ecg.samples) << block;
    }
  }
}

TEST(EdfReader, HeaderFieldsAndTheYearRule) {
  struct Case {
    const char* date;
    const char* recording;
    const char* reserved;
    int year;
  };
  // A two-digit year from 85 to 99 belongs to the 1900s and one from 00 to 84 to the 2000s, so 85
  // and 84 are the two sides of the border. "yy" gives no year at all, which then comes from the
  // Startdate in the recording field.
  const Case cases[] = {
      {"01.02.85", "", "", 1985},
      {"01.02.99", "", "", 1999},
      {"01.02.00", "", "", 2000},
      {"01.02.84", "", "", 2084},
      {"01.02.yy", "Startdate 01-FEB-2091 X X X", "EDF+C", 2091},  // EDF+ after 2084
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    File f;
    f.date = c.date;
    f.reserved = c.reserved;
    if (*c.recording != 0) f.recording = c.recording;
    f.signals = {{"ECG", 1}};
    // An EDF+ file is refused without an annotation signal and a time-keeping TAL in each record,
    // so the case that sets the reserved field needs both to get as far as its date.
    if (*c.reserved != 0) {
      f.signals.push_back(Annotations());
      f.records = {f.Record({{0}}, {Bytes("+0\x14\x14\0")})};
    } else {
      f.records = {f.Record({{0}})};
    }
    const EdfRead r = Read(f.Bytes(), std::nullopt);
    ASSERT_TRUE(r.header) << r.error.message;
    EXPECT_EQ(r.header->startDate.year, c.year);
    EXPECT_EQ(r.header->startDate.month, 2);
    EXPECT_EQ(r.header->startDate.day, 1);
  }
  File f;
  f.signals = {{"EEG Fpz-Cz", 2, "-3276.8", "3276.7", "-32768", "32767", "uV"}};
  f.records = {f.Record({{1, 2}})};
  const EdfRead r = Read(f.Bytes(), std::nullopt);
  ASSERT_TRUE(r.header) << r.error.message;
  const EdfHeader& h = *r.header;
  EXPECT_EQ(h.patient, "X X X X");
  EXPECT_EQ(h.recording, "Startdate X X X X");
  EXPECT_EQ(h.startTime.hour, 4);
  EXPECT_EQ(h.startTime.minute, 5);
  EXPECT_EQ(h.startTime.second, 6);
  // One signal makes 256 + 256 * 1 = 512 header bytes, and its two samples of 2 bytes make a
  // record of 4.
  EXPECT_EQ(h.headerBytes, 512);
  EXPECT_EQ(h.recordBytes, 4);
  const EdfSignal& s = h.signals[0];
  EXPECT_EQ(s.label, "EEG Fpz-Cz");
  EXPECT_EQ(s.transducer, "AgAgCl");
  EXPECT_EQ(s.physicalDimension, "uV");
  EXPECT_EQ(s.prefiltering, "HP:0.1Hz");
  EXPECT_EQ(s.physicalMinimum, -3276.8);
  EXPECT_EQ(s.digitalMaximum, 32767);
  EXPECT_EQ(h.ChannelLabels(), (std::vector<std::string>{"EEG Fpz-Cz"}));
}

TEST(EdfReader, PhysicalValuesSpanTheRangesLinearly) {
  struct Case {
    const char *pmin, *pmax, *dmin, *dmax;
    std::int32_t digital;
    double physical;
  };
  const Case cases[] = {
      {"-100", "100", "-32768", "32767", -32768, -100.0},
      {"-100", "100", "-32768", "32767", 32767, 100.0},
      {"0", "10", "0", "1000", 250, 2.5},
      {"10", "-10", "-2048", "2047", -2048, 10.0},  // an inverted scale
      {"10", "-10", "-2048", "2047", 2047, -10.0},
      {"-3276.8", "3276.7", "-32768", "32767", 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pmin) + " " + c.pmax + " " + c.dmin + " " + c.dmax);
    File f;
    f.signals = {{"x", 1, c.pmin, c.pmax, c.dmin, c.dmax}};
    f.records = {f.Record({{c.digital}})};
    const EdfRead r = Read(f.Bytes(), 0);
    ASSERT_TRUE(r.header) << r.error.message;
    const EdfSignal& s = r.header->signals[0];
    EXPECT_NEAR(s.Physical(c.digital), c.physical, 1e-9);
    // Gain is in digital steps per physical unit and Baseline is the digital value at physical 0,
    // which need not be whole. For 10 to -10 over -2048 to 2047 the gain is 4095 / -20 = -204.75
    // and the baseline -0.5, so -2048 gives -2047.5 / -204.75 = 10.
    EXPECT_NEAR((c.digital - s.Baseline()) / s.Gain(), c.physical, 1e-9);
  }
  // A stored value beyond the digital range reads as its bound, and is counted.
  File f;
  f.signals = {{"x", 3, "-1", "1", "-100", "100"}};
  f.records = {f.Record({{-101, 50, 32767}})};
  const std::string bytes = f.Bytes();
  const EdfHeaderRead h = ReadEdfHeader(bytes, bytes.size());
  EdfDecoder decoder(*h.header, 0);
  std::vector<std::int32_t> samples;
  // The && keeps Finish from running after a Feed that failed. Of the three values, -101 becomes
  // -100 and 32767 becomes 100, which makes the count 2.
  ASSERT_TRUE(decoder.Feed(bytes, samples) && decoder.Finish());
  EXPECT_EQ(samples, (std::vector<std::int32_t>{-100, 50, 100}));
  EXPECT_EQ(decoder.clippedSamples(), 2u);
}

TEST(EdfReader, AnnotationsAndTheRecordsTimeKeeping) {
  File f;
  f.reserved = "EDF+D";
  f.duration = "2";
  f.signals = {{"ECG", 2}, Annotations(40), Annotations(20)};
  // Some literals are split after \x15 because a hex escape takes every hex digit that follows:
  // "\x150.5" would be read as one escape, \x150. Only the first annotation signal of a record
  // opens with the time-keeping TAL; the second may start with an ordinary one or be empty.
  f.records = {
      f.Record({{1, 2}}, {Bytes("+0\x14\x14Recording starts\x14\0+0.25\x15" "0.5\x14QRS\x14N\x14\0"),
                          Bytes("+1\x14x\x14\0")}),
      f.Record({{3, 4}}, {Bytes("+5.000000001\x14\x14\0+6\x14\xC3\xA9t\xC3\xA9\x14\0"), ""}),
  };
  const std::string bytes = f.Bytes();
  const EdfRead r = Read(bytes, 0);
  ASSERT_TRUE(r.header) << r.error.byte << ": " << r.error.message;
  EXPECT_EQ(r.header->kind, EdfKind::EdfPlus);
  EXPECT_TRUE(r.header->discontinuous);
  EXPECT_EQ(r.header->Channels(), (std::vector<std::size_t>{0}));
  EXPECT_EQ(r.samples, (std::vector<std::int32_t>{1, 2, 3, 4}));
  // The onsets come from the time-keeping TALs, to the nanosecond. Record 1 starts 3 s and 1 ns
  // after record 0 ends, which the "EDF+D" in the reserved field permits. The empty text that
  // marks such a TAL is not reported as an annotation, but a further text in the same TAL is.
  EXPECT_EQ(r.recordOnsetsNs, (std::vector<std::int64_t>{0, 5'000'000'001}));
  struct Expected {
    std::int64_t onset;
    std::optional<std::int64_t> duration;
    std::string text;
    std::int64_t byte;
  };
  // Record 0's first annotation signal starts at byte 1024 + 4, record 1's
  // at 1024 + 124 + 4.
  const Expected expected[] = {
      {0, std::nullopt, "Recording starts", 1028},  // beside the time-keeping text
      {250'000'000, 500'000'000, "QRS", 1050},
      {250'000'000, 500'000'000, "N", 1050},        // two texts, one TAL
      {1'000'000'000, std::nullopt, "x", 1108},     // the second annotation signal
      {6'000'000'000, std::nullopt, "\xC3\xA9t\xC3\xA9", 1152 + 15},
  };
  ASSERT_EQ(r.annotations.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.annotations[i].onsetNs, expected[i].onset);
    EXPECT_EQ(r.annotations[i].durationNs, expected[i].duration);
    EXPECT_EQ(r.annotations[i].text, expected[i].text);
    EXPECT_EQ(r.annotations[i].byte, expected[i].byte);
  }
  // With these blocks TALs too are split between calls, at places that shift from record to
  // record, and an annotation must be neither lost nor reported twice.
  for (const std::size_t block : {1, 3, 64}) {
    std::vector<EdfAnnotation> fed;
    EXPECT_EQ(FeedInBlocks(bytes, 0, block, &fed), r.samples);
    EXPECT_EQ(fed.size(), r.annotations.size());
  }

  // A file of annotations alone may have records of duration 0.
  File only;
  only.reserved = "EDF+C";
  // Duration 0 is accepted here because no signal holds samples; the same value beside an ECG is
  // refused in RefusesAtTheByte.
  only.duration = "0";
  only.signals = {Annotations(20)};
  only.records = {only.Record({}, {Bytes("+0\x14\x14\0+30\x15" "30\x14Sleep stage W\x14\0")})};
  const EdfRead annotations = Read(only.Bytes(), std::nullopt);
  ASSERT_TRUE(annotations.header) << annotations.error.message;
  ASSERT_EQ(annotations.annotations.size(), 1u);
  EXPECT_EQ(annotations.annotations[0].durationNs, 30'000'000'000);
  EXPECT_TRUE(annotations.header->Channels().empty());
}

TEST(EdfReader, RecordsLeftOpenAreCountedFromTheSize) {
  File f;
  // The count -1 stands for a recording not closed, and the records follow from the size: a header
  // of 512 bytes and 12 bytes of data at 4 a record make 3.
  f.recordCount = "-1";
  f.signals = {{"ECG", 2}};
  f.records = {f.Record({{1, 2}}), f.Record({{3, 4}}), f.Record({{5, 6}})};
  const EdfRead r = Read(f.Bytes(), 0);
  ASSERT_TRUE(r.header) << r.error.message;
  EXPECT_EQ(r.header->records, 3);
  EXPECT_EQ(r.samples.size(), 6u);
}

TEST(EdfReader, RefusesAtTheByte) {
  // A valid EDF+C file of an ECG (2 samples a record) and its annotations,
  // each case changed in one way; with 2 signals, signal i's fields start
  // at 256 + width-offset * 2 + width * i.
  const auto base = [] {
    File f;
    f.reserved = "EDF+C";
    f.signals = {{"ECG", 2}, Annotations(16)};
    return f;
  };
  // Each string becomes the annotation signal of one record, beside the ECG samples 7 and 8, so
  // the number of strings is the number of records. A record has 4 bytes of ECG and 32 of
  // annotations, 36 in all.
  const auto withTals = [&](std::vector<std::string> tals, const char* reserved = "EDF+C") {
    File f = base();
    f.reserved = reserved;
    for (const std::string& t : tals) f.records.push_back(f.Record({{7, 8}}, {t}));
    return f.Bytes();
  };
  const std::string ok = withTals({Bytes("+0\x14\x14\0"), Bytes("+1\x14\x14\0")});
  // The change is applied after the records are built, so it alters header fields while the record
  // bytes keep their old layout, unless it clears them too. Setting perRecord to 0, for example,
  // leaves both ECG samples in the data.
  const auto changed = [&](auto change) {
    File f = base();
    f.records = {f.Record({{7, 8}}, {Bytes("+0\x14\x14\0")}), f.Record({{7, 8}}, {Bytes("+1\x14\x14\0")})};
    change(f);
    return f.Bytes();
  };
  // Record 0's annotation signal starts at 768 + 4, record 1's at 768 + 36 + 4.
  struct Case {
    const char* what;
    std::string bytes;
    // The byte is that of the offending field, TAL or character. In a record's annotation signal
    // the time-keeping TAL "+0" takes 5 bytes, 772 to 776, so a second TAL starts at 777; in
    // "annotations out of order" that one takes 8 bytes, which puts the third, the one refused, at
    // 785. A file cut short is refused at its end.
    std::int64_t byte;
    // Only a part of the expected message, looked for anywhere in the text, so the wording around
    // it may change.
    const char* message;
  };
  const Case cases[] = {
      {"short of a header", "0       x", 9, "fewer than the 256"},
      {"not EDF", "1" + ok.substr(1), 0, "not an EDF or BDF file"},
      {"header size", changed([](File& f) { f.headerBytes = "700"; }), 184, "is not 768"},
      {"start date", changed([](File& f) { f.date = "1.2.2003"; }), 168, "not a start date"},
      {"start time", changed([](File& f) { f.time = "25.00.00"; }), 176, "not a start time"},
      {"no signals", changed([](File& f) { f.signals.clear(); f.records.clear(); }), 252,
       "not a number of signals"},
      {"record count", changed([](File& f) { f.recordCount = "two"; }), 236, "not a number of data records"},
      {"duration", changed([](File& f) { f.duration = "1s"; }), 244, "not a data record duration"},
      {"duration 0", changed([](File& f) { f.duration = "0"; }), 244, "duration 0, but signals with samples"},
      {"physical range 0", changed([](File& f) { f.signals[0].pmax = "-100"; }), 256 + 112 * 2,
       "physical range of signal 1 (\"ECG\") is 0"},
      {"digital range 0", changed([](File& f) { f.signals[0].dmax = "-32768"; }), 256 + 128 * 2,
       "is not above its minimum"},
      {"digital range beyond 16 bits", changed([](File& f) { f.signals[0].dmax = "40000"; }), 256 + 128 * 2,
       "lies beyond -32768 to 32767"},
      {"no samples per record", changed([](File& f) { f.signals[0].perRecord = 0; }), 256 + 216 * 2,
       "not a number of samples per record"},
      {"EDF+ without annotations", changed([](File& f) { f.signals[1].label = "Notes"; }), 192,
       "without an annotation signal"},
      {"cut short", ok.substr(0, ok.size() - 1), static_cast<std::int64_t>(ok.size() - 1),
       "states 2 data records of 36 bytes, the file ends in record 2: it is cut short"},
      {"bytes beyond", ok + "abc", static_cast<std::int64_t>(ok.size()), "3 bytes more: the sizes do not add up"},
      {"records left open, not whole", changed([](File& f) { f.recordCount = "-1"; }) + "x",
       static_cast<std::int64_t>(ok.size()), "not whole data records"},
      {"no time-keeping TAL", withTals({Bytes("+0\x14\x14\0"), ""}), 808, "record 2 has no time-keeping TAL"},
      {"time-keeping TAL with a duration", withTals({Bytes("+0\x15" "1\x14\x14\0")}), 772,
       "does not keep time"},
      {"first record a second late", withTals({Bytes("+1\x14\x14\0")}), 772, "not within the second"},
      {"EDF+C with a gap", withTals({Bytes("+0\x14\x14\0"), Bytes("+3\x14\x14\0")}), 808,
       "continuous (EDF+C) file starts 3000000000 ns after"},
      {"EDF+D records overlapping", withTals({Bytes("+0\x14\x14\0"), Bytes("+0.5\x14\x14\0")}, "EDF+D"), 808,
       "before it ends (1000000000 ns): records out of order"},
      {"annotations out of order", withTals({Bytes("+0\x14\x14\0+0.5\x14" "a\x14\0+0.4\x14" "b\x14\0")}), 785,
       "annotations out of order"},
      {"onset without a sign", withTals({Bytes("0\x14\x14\0")}), 772, "not a TAL onset"},
      {"duration with a sign", withTals({Bytes("+0\x14\x14\0+0\x15-1\x14" "a\x14\0")}), 779, "not a TAL duration"},
      {"control character", withTals({Bytes("+0\x14\x14\0+0\x14" "a\x07\x14\0")}), 781, "control character"},
      {"bytes after the padding", withTals({Bytes("+0\x14\x14\0\0x")}), 778, "after the padding"},
      {"a text cut by the signal's end", withTals({Bytes("+0\x14\x14\0+0\x14" "abcdefghijklmnopqrstuvwxyz")}), 780,
       "text without \\x14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EdfRead r = Read(c.bytes, 0);
    EXPECT_FALSE(r.header);
    // A refusal leaves no samples behind, even where the fault lies in record 2 and the samples of
    // record 1 came before it.
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.error.byte, c.byte);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
  // The unchanged file must read, or the cases above could be refused for a reason other than
  // their one change.
  ASSERT_TRUE(Read(ok, 0).header) << Read(ok, 0).error.message;
  // Signal 1 exists but is the annotation signal, so choosing it as the channel is an error of its
  // own.
  const EdfRead annotations = Read(ok, 1);
  EXPECT_NE(annotations.error.message.find("holds annotations, not samples"), std::string::npos);
}

TEST(EdfReader, PublicFetalEcgsQrsAnnotationsAreItsWfdbAnnotationFilesBeats) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::string bytes = test_support::ReadBytes(test_support::PublicData("edf/r01.edf"));
  const EdfRead r = Read(bytes, 0);
  ASSERT_TRUE(r.header) << r.error.message;
  EXPECT_EQ(r.header->signals[0].label, "Direct_1");
  EXPECT_EQ(r.header->Frequency(0), 1000.0);
  EXPECT_EQ(r.samples.size(), 300000u);
  ASSERT_EQ(r.annotations.size(), 644u);
  // r01.edf.qrs: the same beats as sample numbers at 1 kHz, each beat after
  // the first as the end of an interval. Its maker truncated each onset in
  // seconds, as a double, times 1000: 8 of the 644 (32.175 s: 32174) lie a
  // sample before the onset's whole ms.
  const RecordingRead qrs =
      ReadWfdbAnnotations(test_support::ReadBytes(test_support::PublicData("edf/r01.edf.qrs")), 1000.0);
  ASSERT_TRUE(qrs.recording) << qrs.error.message;
  std::vector<std::int64_t> samples = qrs.recording->sources;
  ASSERT_EQ(samples.size(), 643u);
  // The sources hold the sample at which each interval ends, so the first beat is missing: 644
  // beats give 643 intervals. It lies one interval before the first source, and at 1000 Hz an
  // interval in ms is also its length in samples. The size is asserted first because samples[0] is
  // read here and the loop below indexes 644 entries.
  samples.insert(samples.begin(), samples[0] - static_cast<std::int64_t>(qrs.recording->intervals[0]));
  int exact = 0;
  for (std::size_t i = 0; i < r.annotations.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(r.annotations[i].text, "QRS");
    ASSERT_EQ(r.annotations[i].durationNs, std::nullopt);
    // Takes the same steps in double as the annotation file's maker: 32.175 * 1000.0 falls just
    // below 32175 and the cast cuts it to 32174. Rounding here would break the match.
    ASSERT_EQ(static_cast<std::int64_t>(r.annotations[i].OnsetSeconds() * 1000.0), samples[i]);
    // Integer division of the nanoseconds has no such error, so it gives 32175 for the same beat,
    // and the difference of 1 is within the bound asserted below.
    const std::int64_t ms = r.annotations[i].onsetNs / 1'000'000;
    ASSERT_EQ(r.annotations[i].onsetNs % 1'000'000, 0);
    ASSERT_LE(ms - samples[i], 1);
    exact += ms == samples[i] ? 1 : 0;
  }
  // 644 beats less the 8 that truncation moved. A different count would mean that the onsets or
  // their conversion to double had changed.
  EXPECT_EQ(exact, 636);
}

}  // namespace
}  // namespace vesk
