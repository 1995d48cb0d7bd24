// The WFDB reader: the public record, annotation streams built word by word
// from the format's definition, the beat table, the header's frequency, and
// each refusal at its byte.

#include "formats/wfdb_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

// An MIT-format annotation stream, written as its definition describes.
class Stream {
 public:
  // The code takes the top 6 bits of the word and the interval the low 10. Nothing is masked, so
  // an interval above 1023 would spill into the code; longer steps need Skip() first. Ann(1, 100)
  // is 0x0464, stored as 64 04.
  Stream& Ann(unsigned code, unsigned interval) { return Word(code << 10 | interval); }
  Stream& Skip(std::int32_t interval) {
    // Unsigned before the shifts, so a negative interval splits into its two's-complement halves:
    // -5 becomes the words 0xFFFF and 0xFFFB. With its code word a SKIP takes 6 bytes.
    const auto v = static_cast<std::uint32_t>(interval);
    return Word(59u << 10).Word(v >> 16).Word(v & 0xFFFF);  // high half first
  }
  Stream& Num(unsigned n) { return Word(60u << 10 | n); }
  Stream& Sub(unsigned n) { return Word(61u << 10 | n); }
  Stream& Chn(unsigned n) { return Word(62u << 10 | n); }
  Stream& Aux(const std::string& text) {
    // The length counts the text alone, without the pad byte that an odd length gets to keep the
    // next word at an even offset.
    Word(63u << 10 | static_cast<unsigned>(text.size()));
    bytes_ += text;
    if (text.size() % 2 == 1) bytes_ += '\0';
    return *this;
  }
  Stream& End() { return Word(0); }
  // Appends bytes with no length or padding, for streams that Ann() and the others cannot build:
  // cut short, of odd size, or with data after the end word.
  Stream& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  Stream& Word(unsigned w) {
    // Low byte first: 0x1170 is stored as 70 11.
    bytes_ += static_cast<char>(w & 0xFF);
    bytes_ += static_cast<char>(w >> 8);
    return *this;
  }
  std::string bytes_;
};

// There is one label per interval, that of the beat ending it, so the record's first beat has
// none.
std::vector<std::string> Labels(const Recording& rec) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < rec.beatCodes.size(); ++i) labels.push_back(rec.BeatLabel(i));
  return labels;
}

// In these streams kN and kV are beats; the other three only move the time on.
constexpr unsigned kN = 1, kV = 5, kNoise = 14, kNote = 22, kRhythm = 28;

TEST(WfdbReader, PublicRecordGivesItsBeatsInMs) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::string dir = test_support::PublicData("formats/").string();
  const WfdbRecordLineRead read = ReadWfdbRecordLine(test_support::ReadBytes(dir + "1003.hea"));
  const std::optional<WfdbRecordLine>& record = read.record;
  ASSERT_TRUE(record) << read.error.message;
  EXPECT_EQ(record->name, "1003");
  EXPECT_EQ(record->frequency, 360.0);
  const RecordingRead r =
      ReadWfdbAnnotations(test_support::ReadBytes(dir + "1003.atr"), record->frequency);
  ASSERT_TRUE(r.recording) << r.error.message;
  const Recording& rec = *r.recording;
  EXPECT_EQ(rec.statedUnitsPerSecond, 1000);
  EXPECT_EQ(rec.sourceKind, SourceKind::Sample);
  ASSERT_EQ(rec.intervals.size(), 956u);  // 957 normal beats; notes and the rest skipped
  EXPECT_EQ(rec.sources[0], 306);         // the first beat is at 73, after a SKIP of -1
  // From the first beat at 73 to the one at 306 is 233 samples. Equality is exact, so the expected
  // value must be computed in the reader's order: times 1000, then divided by the frequency.
  EXPECT_EQ(rec.intervals[0], 233 * 1000.0 / 360);
  for (std::size_t i = 0; i < rec.intervals.size(); ++i) {
    ASSERT_EQ(rec.BeatLabel(i), "N") << i;
    // The first interval is left out because its opening beat is not in sources, which holds only
    // the beats that end an interval.
    if (i > 0) {
      ASSERT_EQ(rec.intervals[i], (rec.sources[i] - rec.sources[i - 1]) * 1000.0 / 360);
    }
  }
}

TEST(WfdbReader, DecodesEveryPseudoAnnotation) {
  Stream s;
  // The times add up as 100, 300, 310 (rhythm), 500, then 500 + 70000 + 300 = 70800, 70805 (noise)
  // and 71823. NUM, CHN, SUB and AUX add no time. The tail after the end word starts with what
  // would be another beat and has an odd size, and neither may matter.
  s.Ann(kN, 100)
      .Ann(kN, 200)
      .Num(3)
      .Ann(kRhythm, 10)
      .Aux("(AB")  // odd: one pad byte
      .Ann(kV, 190)
      .Chn(1)
      .Sub(2)
      .Skip(70000)  // beyond 10 bits; 0x0001 0x1170 in PDP-11 order
      .Ann(kN, 300)
      .Ann(kNoise, 5)
      .Ann(kN, 1018)
      .End()
      .Raw("\x01\x04 anything after the end");
  const RecordingRead r = ReadWfdbAnnotations(s.bytes(), 250);
  ASSERT_TRUE(r.recording) << r.error.message;
  const Recording& rec = *r.recording;
  EXPECT_EQ(rec.sources, (std::vector<std::int64_t>{300, 500, 70800, 71823}));
  // At 250 Hz a sample is 4 ms. The last interval spans the noise annotation: 5 + 1018 = 1023
  // samples, 4092 ms.
  EXPECT_EQ(rec.intervals, (std::vector<double>{800, 800, 281200, 4092}));
  EXPECT_EQ(rec.beatCodes, (std::vector<std::uint8_t>{kN, kV, kN, kN}));
  EXPECT_EQ(Labels(rec), (std::vector<std::string>{"N", "V", "N", "N"}));
}

TEST(WfdbReader, NamesCodesAsTheRecordDefinesThem) {
  Stream s;
  // Only the notes between the two marker texts define codes. Code 5 is thus renamed to P, while
  // the note on code 6 comes after the closing marker and leaves its label at F.
  s.Ann(kNote, 0)
      .Aux("## annotation type definitions")
      .Ann(kNote, 0)
      .Aux("5 P premature beat\n")
      .Ann(kNote, 0)
      .Aux("## end of definitions")
      .Ann(kNote, 0)
      .Aux("6 X not a definition")
      .Ann(kN, 10)
      .Ann(kV, 200)
      .Ann(6, 200)
      .End();
  const RecordingRead r = ReadWfdbAnnotations(s.bytes(), 1000);
  ASSERT_TRUE(r.recording) << r.error.message;
  EXPECT_EQ(Labels(*r.recording), (std::vector<std::string>{"P", "F"}));
}

TEST(WfdbReader, BeatsAreExactlyTheDocumentedCodes) {
  const std::string beats = "NLRBAaJSVrFejnE/fQ?";
  int count = 0;
  // The code field has 6 bits, so 0 to 63 is its whole range.
  for (int code = 0; code < 64; ++code) {
    const std::string mnemonic = WfdbCodeMnemonic(code);
    // The size check is needed because find() locates an empty string at 0, and would also accept
    // a longer mnemonic that happens to be a run of the list.
    const bool listed = mnemonic.size() == 1 && beats.find(mnemonic) != std::string::npos;
    EXPECT_EQ(IsWfdbBeat(code), listed) << code << " " << mnemonic;
    count += IsWfdbBeat(code) ? 1 : 0;
  }
  // As many as the list has letters: the loop alone would not notice a letter that no code gives.
  EXPECT_EQ(count, 19);
  EXPECT_STREQ(WfdbCodeMnemonic(5), "V");
  EXPECT_STREQ(WfdbCodeMnemonic(41), "r");
}

TEST(WfdbReader, RefusesAtTheByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int64_t byte;
    const char* message;
  };
  // A word is 2 bytes, so byte 2 is the second word and byte 4 the third. The lone beat is refused
  // at 6, past its end word, since the count is known only there. Literals holding a 0 byte pass
  // their length, or std::string would stop at it.
  const Case cases[] = {
      {"odd byte", Stream().Ann(kN, 10).Ann(kN, 200).Raw("\x05").bytes(), 4, "odd byte"},
      {"SKIP cut short", Stream().Ann(kN, 10).Raw(std::string("\x00\xEC\x01\x00", 4)).bytes(), 2,
       "SKIP cut short"},
      {"AUX cut short",
       Stream()
           .Ann(kN, 10)
           .Raw(std::string("\x05\xFC"
                            "ab",
                            4))
           .bytes(),
       2, "AUX text cut short"},
      {"time below 0", Stream().Skip(-5).Ann(kN, 1).Ann(kN, 200).bytes(), 6, "out of range"},
      {"one beat", Stream().Ann(kN, 10).Ann(kRhythm, 20).End().bytes(), 6, "1 beat annotations"},
      {"cut short at an even length: no end word", Stream().Ann(kN, 10).Ann(kN, 128).bytes(), 4,
       "no end word (two 0 bytes) after the last annotation: the file is cut short"},
      {"empty", "", 0, "no end word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadWfdbAnnotations(c.bytes, 250);
    ASSERT_FALSE(r.recording);
    EXPECT_EQ(r.error.byte, c.byte);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
}

TEST(WfdbAnnotationList, KeepsEveryCodeAtItsSampleAndByte) {
  Stream s;
  s.Ann(kNote, 0)
      .Aux("## annotation type definitions")
      .Ann(kNote, 0)
      .Aux("5 P premature beat")
      .Ann(kNote, 0)
      .Aux("## end of definitions")
      .Ann(39, 100)  // "(" a wave's onset
      .Ann(kN, 20)
      .Num(2)
      .Ann(40, 15)  // ")" its offset
      .Skip(70000)
      .Ann(kV, 5)
      .Ann(0, 3)  // code 0 with a step: an annotation too
      .End()
      .Ann(kN, 1);  // after the end word: not read
  // Here the list must hold the notes and wave marks as well as the beats, each at its summed
  // time: 120 + 15 = 135, then 135 + 70000 + 5 = 70140.
  const WfdbAnnotationsRead r = ReadWfdbAnnotationList(s.bytes());
  ASSERT_TRUE(r.ok()) << r.error.message;
  std::vector<std::pair<std::int64_t, int>> got;
  for (const WfdbAnnotation& a : r.annotations) got.emplace_back(a.sample, a.code);
  EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, int>>{
                     {0, kNote}, {0, kNote}, {0, kNote}, {100, 39}, {120, kN}, {135, 40},
                     {70140, kV}, {70143, 0}}));
  // Bytes of the words: three NOTEs, each with its AUX, then the rest.
  EXPECT_EQ(r.annotations[3].byte, 82);
  // An annotation's byte is that of its own word, not of the SKIP before it: 2 bytes for the
  // previous annotation, then 6 for the SKIP.
  EXPECT_EQ(r.annotations[6].byte, r.annotations[5].byte + 2 + 6);
  EXPECT_EQ(r.codeLabels[kV], "P");
}

// The list refuses what the beats' reader refuses, at the same byte; only
// the count of beats is the beats' reader's own.
TEST(WfdbAnnotationList, RefusesAsTheBeatsReaderDoes) {
  // The refusals of RefusesAtTheByte without the one-beat case, which the list accepts, as checked
  // below.
  const std::string cases[] = {
      Stream().Ann(kN, 10).Ann(kN, 200).Raw("\x05").bytes(),
      Stream().Ann(kN, 10).Raw(std::string("\x00\xEC\x01\x00", 4)).bytes(),
      Stream().Ann(kN, 10).Raw(std::string("\x05\xFC" "ab", 4)).bytes(),
      Stream().Skip(-5).Ann(kN, 1).Ann(kN, 200).bytes(),
      Stream().Ann(kN, 10).Ann(kN, 128).bytes(),
      "",
  };
  for (const std::string& bytes : cases) {
    const RecordingRead beats = ReadWfdbAnnotations(bytes, 250);
    const WfdbAnnotationsRead list = ReadWfdbAnnotationList(bytes);
    ASSERT_FALSE(list.ok());
    // What was decoded before the fault is not handed out.
    EXPECT_TRUE(list.annotations.empty());
    EXPECT_EQ(list.error.byte, beats.error.byte);
    EXPECT_EQ(list.error.message, beats.error.message);
  }
  const WfdbAnnotationsRead one = ReadWfdbAnnotationList(Stream().Ann(kN, 10).End().bytes());
  EXPECT_TRUE(one.ok());
  // The second argument caps the number of annotations: two are allowed, so the third, at byte 4,
  // is refused.
  const WfdbAnnotationsRead many =
      ReadWfdbAnnotationList(Stream().Ann(kN, 10).Ann(kN, 10).Ann(kN, 10).End().bytes(), 2);
  EXPECT_EQ(many.error.byte, 4);
  EXPECT_EQ(many.error.message, "more than 2 annotations");
}

TEST(WfdbHeader, NameAndSamplingFrequencyFromTheRecordLine) {
  struct Case {
    const char* hea;
    const char* name;
    double frequency;  // 0: refused
    bool stated;
  };
  // The name ends at the slash, so "rec/3" gives "rec", and the frequency ends at its own slash.
  // Without a frequency 250 is taken and marked as not stated; a frequency that is present but
  // unreadable or 0 is refused, not replaced by the default.
  const Case cases[] = {
      {"100 2 360 650000\n100.dat 212 200 11 1024 995 -22131 0 MLII\n", "100", 360, true},
      {"# made by hand\n\nrec/3 1 128/1(0) 1000 10:00:00\n", "rec", 128, true},
      {"rec 1 0.9765625\n", "rec", 0.9765625, true},
      {"rec 1\n", "rec", 250, false},
      {"rec 1 fast\n", "", 0, false},
      {"rec 1 0\n", "", 0, false},
      {"# only a comment\n", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hea);
    const WfdbRecordLineRead read = ReadWfdbRecordLine(c.hea);
    const std::optional<WfdbRecordLine>& record = read.record;
    if (c.frequency == 0) {
      EXPECT_FALSE(record);
      EXPECT_FALSE(read.error.message.empty());
    } else {
      ASSERT_TRUE(record) << read.error.message;
      EXPECT_EQ(record->name, c.name);
      EXPECT_EQ(record->frequency, c.frequency);
      EXPECT_EQ(record->frequencyStated, c.stated);
    }
  }
}

// The start is the base time and date of the record line, on the record's
// clock; without both, or with either unreadable, there is none and the
// line is still read.
TEST(WfdbHeader, TheBaseTimeAndDateAreTheStart) {
  struct Case {
    const char* hea;
    const char* start;  // "": none
  };
  // Dates are day/month/year, so 25/4 is 25 April, and 31/4 is no date at all. A bad time or date
  // costs only the start: the frequency must still be read.
  const Case cases[] = {
      {"r 2 360 650000 10:11:12 25/4/1989\n", "1989-04-25T10:11:12"},
      {"r 2 360 650000 7:05:00.25 1/12/2014\n", "2014-12-01T07:05:00.25"},
      {"r 2 360 650000 10:11:12\n", ""},
      {"r 2 360 650000 10:11:12 31/4/1989\n", ""},
      {"r 2 360 650000 noon 25/4/1989\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hea);
    const WfdbRecordLineRead read = ReadWfdbRecordLine(c.hea);
    const std::optional<WfdbRecordLine>& record = read.record;
    ASSERT_TRUE(record) << read.error.message;
    EXPECT_EQ(record->frequency, 360);
    EXPECT_EQ(record->start ? IsoClockText(*record->start) : "", c.start);
  }
}

}  // namespace
}  // namespace vesk
