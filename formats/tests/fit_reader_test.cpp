// The FIT reader on files made by a writer of our own from the protocol's
// description (tests/support/fit_writer.h): both byte orders, both kinds of
// record header, developer fields, chained files, unused entries, the
// beat_intervals message, the beat times of hr messages, the start time,
// and each refusal at its byte.

#include "formats/fit_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fit_writer.h"

namespace vesk {
namespace {

using test_support::FitWriter;
using Values = std::vector<double>;
using Sources = std::vector<std::int64_t>;

constexpr std::uint16_t kRecord = 20;  // a message the reader skips

// hrv: field 0, five uint16; a record message: a timestamp and a heart rate.
FitWriter& DefineHrv(FitWriter& w, unsigned local, bool big, std::uint8_t entries = 5) {
  // The field takes two bytes an entry, so the default of 5 defines a payload of 10, and entries
  // has to stay at 127 or below to fit the one-byte size. With its single field the definition is
  // 9 bytes long, which the byte numbers expected in RefusesAtTheByte count on.
  return w.Define(local, kFitHrvMessage, big, {{0, static_cast<std::uint8_t>(2 * entries), 0x84}});
}
FitWriter& DefineRecord(FitWriter& w, unsigned local, bool big) {
  // A data message of this type carries 5 bytes, 4 of timestamp and 1 of heart rate. Set among the
  // interval messages, it makes the reader step over a message by its defined size.
  return w.Define(local, kRecord, big, {{253, 4, FitWriter::kUint32}, {3, 1, FitWriter::kUint8}});
}

// The fixed check value matters beside the comparison with FitWriter::Crc: two functions with the
// same mistake would still agree with each other.
TEST(FitCrc, IsTheCrc16OfTheDescription) {
  EXPECT_EQ(FitCrc("123456789"), 0xBB3D);  // the check value of this CRC-16
  // The length is given because the header holds zero bytes, and a string built from the bare
  // literal would end at the first of them.
  const std::string bytes("\x0E\x20\x54\x08\x10\x00\x00\x00.FIT", 12);
  EXPECT_EQ(FitCrc(bytes), FitWriter::Crc(bytes));
  // The sum can be taken in pieces: the result for the first 6 bytes goes in as the start value
  // for the other 6, and must equal one pass over all 12.
  EXPECT_EQ(FitCrc(bytes.substr(6), FitCrc(bytes.substr(0, 6))), FitCrc(bytes));
}

TEST(FitReader, ReadsTheIntervalsOfHrvMessagesInFileOrder) {
  FitWriter w;
  DefineRecord(w, 0, false);
  DefineHrv(w, 1, false);
  DefineHrv(w, 2, true);  // big-endian
  w.Data(0, FitWriter::U32(1000) + "\x48");
  // Taken before the message is written, the offset is the file byte where its header will stand.
  // That byte, not the byte of the interval itself, is what sources must give for the intervals of
  // this message.
  const std::size_t first = w.Offset();
  w.Data(1, FitWriter::U16s({812, 790, 0xFFFF, 0xFFFF, 0xFFFF}, false));
  const std::size_t second = w.Offset();
  // The unused entry stands in the middle here, so a reader that stopped at the first 0xFFFF would
  // lose 833, 801 and 799.
  w.Data(2, FitWriter::U16s({805, 0xFFFF, 833, 801, 799}, true));
  const std::size_t third = w.Offset();
  // A compressed header packs a time offset, here 7, into the header byte beside the local type.
  // It uses the same definition as the normal header above, so local type 1 needs no second one.
  w.Compressed(1, 7, FitWriter::U16s({1020, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, false));
  w.Data(0, FitWriter::U32(1001) + "\x49");

  const RecordingRead r = ReadFit(w.Bytes());
  // ASSERT rather than EXPECT, as the next line dereferences the optional.
  ASSERT_TRUE(r.recording) << r.error.message;
  const Recording& rec = *r.recording;
  EXPECT_EQ(rec.format, RecordingFormat::Fit);
  EXPECT_EQ(rec.sourceKind, SourceKind::Byte);
  EXPECT_EQ(rec.statedUnitsPerSecond, 1000);
  EXPECT_EQ(rec.intervals, (Values{812, 790, 805, 833, 801, 799, 1020}));
  const auto at = [](std::size_t offset) { return static_cast<std::int64_t>(offset); };
  // One source for each interval, in step with intervals: two from the first message, four from
  // the second, one from the third. The dropped entries, 3 + 1 + 4 = 8, leave no source behind.
  EXPECT_EQ(rec.sources, (Sources{at(first), at(first), at(second), at(second), at(second),
                                  at(second), at(third)}));
  EXPECT_EQ(rec.note, "from 3 hrv messages, 8 unused entries (0xFFFF) dropped");
}

TEST(FitReader, EachKindOfFileThatHoldsIntervals) {
  struct Case {
    const char* what;
    std::string bytes;
    Values intervals;
    // Looked for as a part of the recording's note, not compared with the whole of it.
    const char* note;
  };
  const std::string five = FitWriter::U16s({800, 810, 820, 830, 840}, false);
  // Takes the writer by value, so each case starts from a fresh file with the header form it
  // passes in, and the same five intervals follow.
  const auto one = [&](FitWriter w) {
    DefineHrv(w, 0, false);
    return w.Data(0, five).Bytes();
  };
  const Case cases[] = {
      {"a 12-byte header", one(FitWriter(12)), {800, 810, 820, 830, 840}, "from 1 hrv message"},
      {"a 14-byte header without its CRC",
       one(FitWriter(14, false)),
       {800, 810, 820, 830, 840},
       ""},
      {"developer fields beside the intervals, skipped",
       [&] {
         FitWriter w;
         // The second list holds the developer fields, of 3 and 2 bytes. Their sizes count towards
         // the message's length: 4 + 1 + 5 = 10 bytes. A reader that left them out would take
         // "DEVxy" for the next message header.
         w.Define(0, kFitHrvMessage, true, {{0, 4, 0x84}, {7, 1, FitWriter::kUint8}},
                  {{0, 3, 0}, {1, 2, 0}});
         // The literal is split after \x01 because D and E are hex digits and would be read as
         // part of the escape.
         return w
             .Data(0, FitWriter::U16s({700, 710}, true) +
                          "\x01"
                          "DEVxy")
             .Bytes();
       }(),
       {700, 710},
       ""},
      {"the interval field after others",
       [&] {
         FitWriter w;
         // The intervals begin 3 bytes into the payload: a field's place follows from the sizes of
         // the fields defined before it, not from its number.
         w.Define(3, kFitHrvMessage, false, {{9, 3, 0x02}, {0, 4, 0x84}});
         return w.Compressed(3, 0, "abc" + FitWriter::U16s({650, 660}, false)).Bytes();
       }(),
       {650, 660},
       ""},
      {"two chained files, in order",
       one(FitWriter()) + one(FitWriter(12)),
       {800, 810, 820, 830, 840, 800, 810, 820, 830, 840},
       "from 2 hrv messages in 2 chained files"},
      {"beat_intervals where there is no hrv",
       [&] {
         FitWriter w;
         w.Define(0, kFitBeatIntervalsMessage, false,
                  {{253, 4, FitWriter::kUint32}, {0, 2, 0x84}, {1, 6, 0x84}});
         // Neither the timestamp 5 nor the 120 of field 0 may turn up among the intervals; only
         // the array in field 1 gives them.
         w.Data(0, FitWriter::U32(5) + FitWriter::U16(120, false) +
                       FitWriter::U16s({905, 0xFFFF, 915}, false));
         return w.Bytes();
       }(),
       {905, 915},
       "from 1 beat_intervals message, 1 unused entry (0xFFFF) dropped"},
      {"hrv rather than beat_intervals",
       [&] {
         FitWriter w;
         // The beat_intervals message is written first on purpose: hrv wins by its kind and not by
         // its place in the file, and the two are not mixed.
         w.Define(0, kFitBeatIntervalsMessage, false, {{1, 4, 0x84}});
         w.Data(0, FitWriter::U16s({905, 915}, false));
         DefineHrv(w, 1, false, 2);
         w.Data(1, FitWriter::U16s({600, 610}, false));
         return w.Bytes();
       }(),
       {600, 610},
       "from 1 hrv message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadFit(c.bytes);
    ASSERT_TRUE(r.recording) << r.error.message << " at byte " << r.error.byte;
    EXPECT_EQ(r.recording->intervals, c.intervals);
    EXPECT_NE(r.recording->note.find(c.note), std::string::npos) << r.recording->note;
  }
}

// Each case expects both a byte and a part of the message. The bytes follow from the layout: a
// 14-byte header, then the records, then a 2-byte CRC. With one hrv definition the first data
// message starts at 14 + 9 = 23.
TEST(FitReader, RefusesAtTheByte) {
  FitWriter good;
  DefineHrv(good, 0, false);
  good.Data(0, FitWriter::U16s({800, 810, 820, 830, 840}, false));
  // So the records fill bytes 14 to 33, the file's CRC stands at 34, and anything appended starts
  // at 36.
  const std::string file = good.Bytes();  // 14 + 9 + 11 + 2 bytes
  const auto changed = [](std::string bytes, std::size_t at, char to) {
    // The CRCs are left as they were, which is what makes the changed file fail its check. For a
    // fault inside the records use made, whose file gets a CRC that fits, or the CRC would be
    // refused first.
    bytes[at] = to;
    return bytes;
  };
  // A file whose records are `write`'s, with a valid CRC.
  const auto made = [](auto write) {
    FitWriter w;
    write(w);
    return w.Bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
    // Counted from the start of all the data, also across chained files: the missing definition in
    // the second file is at 36 + 14 = 50.
    std::int64_t byte;
    const char* message;
  };
  // Some bytes traced: changing byte 30 alters the low byte of 830, but the fault is reported at
  // the CRC, 34. Cut at 30, the file has 30 - 14 = 16 of its 20 record bytes. A file without
  // enough intervals is refused at its end: with one interval that is 14 + 9 + 3 + 2 = 28.
  const Case cases[] = {
      {"no FIT header", "800\n810\n", 0, "not a FIT file"},
      {"a header CRC that does not match", changed(file, 12, '\x01'), 12,
       "the header's CRC does not match its bytes: the file is corrupted"},
      {"a bad file CRC", changed(file, 30, '\x07'), 34,
       "the file's CRC does not match its bytes: the file is corrupted"},
      {"cut short", file.substr(0, 30), 30,
       "the file is cut short: its header announces 20 bytes of records and a CRC, 16 bytes "
       "follow"},
      {"bytes after the file that start none", file + "junk and more", 36,
       "not the header of a next FIT file"},
      {"a header too short after the file", file + "\x0E\x10", 36, "a FIT header needs 12 bytes"},
      {"no hrv message",
       made([](FitWriter& w) { DefineRecord(w, 0, false).Data(0, FitWriter::U32(1) + "\x48"); }),
       34,
       "no R-R intervals in this FIT file (0 intervals): the device did not record them. A watch "
       "logs R-R intervals only when its HRV or R-R logging is on"},
      {"one interval only: no advice, as the device did record them",
       made([](FitWriter& w) { DefineHrv(w, 0, false, 1).Data(0, FitWriter::U16(800, false)); }),
       28,
       "no R-R intervals in this FIT file (1 interval in 1 hrv message): too few to resample, "
       "which takes 2 at least"},
      {"a local type used before its definition",
       made([](FitWriter& w) { DefineHrv(w, 0, false).Data(1, "0123456789"); }), 23,
       "local message type 1 is used before its definition"},
      {"a compressed header before its definition",
       made([](FitWriter& w) { w.Compressed(2, 5, "xx"); }), 14,
       "local message type 2 is used before its definition"},
      {"a data message past the records",
       made([](FitWriter& w) { DefineHrv(w, 0, false).Data(0, "0123"); }), 23,
       "the data message of 10 bytes runs past the records, which end at byte 28"},
      {"a definition past the records",
       made([](FitWriter& w) { w.Raw(std::string("\x40\0\0", 3)); }), 14,
       "the definition message runs past the records"},
      {"an architecture that is neither",
       made([](FitWriter& w) { w.Raw(std::string("\x40\0\x02\x4E\0\0", 6)); }), 16,
       "architecture 2 in a definition message"},
      {"an interval field of bytes", made([](FitWriter& w) {
         // No data message follows, so the definition alone is enough for the refusal. Its first
         // field entry comes after 6 bytes of the definition, at 14 + 6 = 20.
         w.Define(0, kFitHrvMessage, false, {{0, 5, FitWriter::kUint8}});
       }),
       20, "hrv field 0 (time) of base type 0x02 and 5 bytes, not an array of uint16 (0x84)"},
      {"definitions do not carry over to a chained file",
       file + made([](FitWriter& w) {
         // The first file did define local type 0 with 10 bytes, so this message would read well
         // if definitions outlived their file.
         w.Data(0, FitWriter::U16s({1, 2, 3, 4, 5}, false));
       }),
       36 + 14, "local message type 0 is used before its definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadFit(c.bytes);
    ASSERT_FALSE(r.recording);
    EXPECT_EQ(r.error.byte, c.byte);
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
}

// hr messages as a chest strap stores its beats: a first message with one
// full time (and the clock's timestamp), then messages of eight 12-bit
// times; here also a big-endian one of full times, unused entries, and the
// padding of the last message, which repeats its last time.
TEST(FitReader, ReadsTheBeatTimesOfHrMessagesWhenThereIsNoHrv) {
  // Steps in 1/1024 s, one of them near the 4096 the 12 bits hold; the
  // first beat just below 2^32, so that the clock wraps.
  const std::vector<std::uint32_t> steps = {820, 1000, 4000, 700, 750, 1020,
                                            880, 901,  999,  1001, 850, 860};
  // 1024 ticks below 2^32. The first step gives 0xFFFFFF34, and the second passes the end: 1820 -
  // 1024 = 796. The unsigned addition in the loop below wraps in the same way as the clock.
  std::vector<std::uint32_t> beats = {0xFFFFFC00};
  for (const std::uint32_t step : steps) beats.push_back(beats.back() + step);
  const std::string bpm(8, '\x48');
  FitWriter w;
  w.Define(3, kFitHrMessage, false,
           {{253, 4, FitWriter::kUint32}, {0, 2, 0x84}, {6, 1, FitWriter::kUint8},
            {9, 4, FitWriter::kUint32}});
  // Twelve bytes hold eight times of 12 bits. Only the low bits are stored, so the reader has to
  // carry: after 796, the step of 4000 leads to 4796, stored as 700, and a smaller value than the
  // last means that 4096 is to be added.
  w.Define(4, kFitHrMessage, false, {{6, 8, FitWriter::kUint8}, {10, 12, FitWriter::kByte}});
  // Room for two full times; only one of them is used below.
  w.Define(5, kFitHrMessage, true, {{9, 8, FitWriter::kUint32}});
  // One beat alone makes no interval, but the 12-bit times that follow need this full time to
  // count from.
  w.Data(3, FitWriter::U32(866295115) + FitWriter::U16(16744, false) + "\x4C" +
                FitWriter::U32(beats[0]));
  const std::size_t eight = w.Offset();
  w.Data(4, bpm + FitWriter::Packed12({beats.begin() + 1, beats.begin() + 9}));
  const std::size_t full = w.Offset();
  w.Data(5, FitWriter::U32(beats[9], true) + FitWriter::U32(0xFFFFFFFF, true));
  const std::size_t last = w.Offset();
  // Three new beats and five repeats of the last one. A repeat would give an interval of 0, so the
  // repeats must be dropped, and they are counted apart from the unused entries.
  w.Data(4, bpm + FitWriter::Packed12({beats[10], beats[11], beats[12], beats[12], beats[12],
                                       beats[12], beats[12], beats[12]}));
  // Eight times with all bits set: with the one in the big-endian message they make the 9 unused
  // entries. The message gives no beat, yet counts among the 5 hr messages.
  w.Data(4, bpm + std::string(12, '\xFF'));

  const RecordingRead r = ReadFit(w.Bytes());
  ASSERT_TRUE(r.recording) << r.error.message;
  const Recording& rec = *r.recording;
  Values intervals;
  // Dividing by 1024 is exact in a double, so the vectors can be compared for equality: 820 ticks
  // are 800.78125 ms.
  for (const std::uint32_t step : steps) intervals.push_back(step * 1000.0 / 1024.0);
  EXPECT_EQ(rec.intervals, intervals);
  const auto at = [](std::size_t offset) { return static_cast<std::int64_t>(offset); };
  // An interval belongs to the message that holds its later beat. The first message therefore has
  // none, and the 12 intervals divide into 8, 1 and 3.
  Sources sources(8, at(eight));
  sources.push_back(at(full));
  sources.insert(sources.end(), 3, at(last));
  EXPECT_EQ(rec.sources, sources);
  EXPECT_EQ(rec.statedUnitsPerSecond, 1000);
  EXPECT_EQ(rec.note,
            "from the beat times of 5 hr messages, 9 unused entries (all bits set) dropped, 5 "
            "repeated beat times dropped");
}

TEST(FitReader, HrvComesFirstAndTheAdviceOnlyWhenNoMessageHoldsBeats) {
  const auto hr = [](FitWriter& w, std::vector<std::uint32_t> times) {
    // The field's size follows from the number of times, 4 bytes each, so one helper serves files
    // with one beat and with several.
    w.Define(6, kFitHrMessage, false, {{9, static_cast<std::uint8_t>(4 * times.size()), 0x86}});
    std::string bytes;
    for (const std::uint32_t t : times) bytes += FitWriter::U32(t);
    w.Data(6, bytes);
  };
  const auto hrv = [](FitWriter& w) {
    DefineHrv(w, 1, false, 2);
    w.Data(1, FitWriter::U16s({600, 610}, false));
  };
  struct Case {
    const char* what;
    std::string bytes;
    Values intervals;  // empty: refused
    const char* message;
  };
  const auto made = [](auto write) {
    FitWriter w;
    write(w);
    return w.Bytes();
  };
  const Case cases[] = {
      {"hrv rather than hr",
       made([&](FitWriter& w) {
         // Written ahead of hrv, so that the choice cannot come from the order of the messages.
         hr(w, {1024, 2048, 3072});
         hrv(w);
       }),
       {600, 610}, "from 1 hrv message"},
      {"hr alone", made([&](FitWriter& w) { hr(w, {1024, 2048, 3072}); }), {1000, 1000},
       "from the beat times of 1 hr message"},
      {"hr with one beat: too few, and no advice",
       made([&](FitWriter& w) { hr(w, {1024}); }), {},
       "no R-R intervals in this FIT file (0 intervals in 1 hr message): too few to resample, "
       "which takes 2 at least"},
      {"an hr time field of uint16 refuses the file that reads its beats from hr",
       made([&](FitWriter& w) {
         w.Define(6, kFitHrMessage, false, {{10, 4, 0x84}});
         w.Data(6, "abcd");
       }),
       {}, "hr field 10 (event_timestamp_12) of base type 0x84 and 4 bytes, not an array of bytes "
       "(0x0D)"},
      {"but not one that has hrv",
       made([&](FitWriter& w) {
         // The same faulty field as in the case before, but the file is read. The fault in hr must
         // therefore wait until it is known whether the file has hrv, instead of ending the read
         // at the definition.
         w.Define(6, kFitHrMessage, false, {{10, 4, 0x84}});
         w.Data(6, "abcd");
         hrv(w);
       }),
       {600, 610}, "from 1 hrv message"},
      {"hr without times: the advice",
       made([&](FitWriter& w) {
         // Only a heart rate and no field of times: such an hr message counts as no beats
         // recorded, so the advice is given, unlike for the file with one beat.
         w.Define(6, kFitHrMessage, false, {{6, 1, FitWriter::kUint8}});
         w.Data(6, "\x48");
       }),
       {}, "(0 intervals): the device did not record them. A watch logs R-R intervals only when"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadFit(c.bytes);
    if (c.intervals.empty()) {
      ASSERT_FALSE(r.recording);
      // A refusal is matched by a part of its message, while the note of a file that is read must
      // match in full below.
      EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
      continue;
    }
    ASSERT_TRUE(r.recording) << r.error.message;
    EXPECT_EQ(r.recording->intervals, c.intervals);
    EXPECT_EQ(r.recording->note, c.message);
  }
}

// The start: file_id's time_created, else the first timestamp, in UTC
// (FIT's date_time from 1989-12-31); times that count from the device's
// power-up (below 0x10000000) and unused ones (0xFFFFFFFF) are none.
TEST(FitReader, StartsAtTimeCreatedElseAtTheFirstTimestamp) {
  const auto file = [](std::vector<std::uint32_t> created, std::vector<std::uint32_t> stamps) {
    FitWriter w;
    DefineRecord(w, 0, false);
    w.Define(2, 0, true, {{0, 1, 0x00}, {4, 4, FitWriter::kUint32}});  // file_id, big-endian
    // The timestamps go in ahead of file_id, so a reader that kept the first time it met would
    // fail the first case.
    for (const std::uint32_t t : stamps) w.Data(0, FitWriter::U32(t) + "\x48");
    for (const std::uint32_t t : created) w.Data(2, "\x04" + FitWriter::U32(t, true));
    // Without intervals the file would be refused, and there would be no recording whose start
    // could be checked.
    DefineHrv(w, 1, false, 2);
    return w.Data(1, FitWriter::U16s({600, 610}, false)).Bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* start;  // "": none
  };
  // FIT's epoch is 631065600 s after Unix's, so 1000000000 becomes 1631065600, or
  // 2021-09-08T01:46:40Z. The values 0x0FFFFFFF and 0x10000000 stand on either side of the limit:
  // the first is no clock time, the second is the earliest one.
  const Case cases[] = {
      {"time_created, though a timestamp comes first", file({1000000000}, {866295115}),
       "2021-09-08T01:46:40Z"},
      {"the first timestamp when time_created counts from power-up",
       file({0x0FFFFFFF}, {0xFFFFFFFF, 866295115, 1000000000}), "2017-06-13T13:31:55Z"},
      {"the first clock", file({0xFFFFFFFF}, {0x10000000}), "1998-07-03T21:24:16Z"},
      {"none", file({}, {0x0FFFFFFF}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadFit(c.bytes);
    ASSERT_TRUE(r.recording) << r.error.message;
    EXPECT_EQ(r.recording->start ? IsoClockText(*r.recording->start) : "", c.start);
  }
}

TEST(FitReader, StopsAtTheValueBeyondItsLimit) {
  FitWriter w;
  DefineHrv(w, 0, false);
  w.Data(0, FitWriter::U16s({800, 810, 820, 830, 840}, false));
  const std::size_t second = w.Offset();
  w.Data(0, FitWriter::U16s({800, 810, 820, 830, 840}, false));
  // The first message's 5 values fit and the second would bring 10, so the read fails within the
  // second message. The error names the byte where that message starts.
  const RecordingRead r = ReadFit(w.Bytes(), 7);
  ASSERT_FALSE(r.recording);
  EXPECT_EQ(r.error.byte, static_cast<std::int64_t>(second));
  EXPECT_EQ(r.error.message, "more than 7 values");
  // Exactly as many values as the limit are still allowed.
  EXPECT_TRUE(ReadFit(w.Bytes(), 10).recording);
}

TEST(FitReader, LooksLikeFitByItsHeader) {
  FitWriter w;
  DefineHrv(w, 0, false);
  EXPECT_TRUE(LooksLikeFit(w.Bytes()));
  // A file without records is still FIT by its header; whether it holds intervals is for ReadFit
  // to find out.
  EXPECT_TRUE(LooksLikeFit(FitWriter(12).Bytes()));
  // Each of the three differs from a valid header in one way: a size byte of 13, a wrong
  // signature, and one byte less than the 12 a header needs.
  EXPECT_FALSE(LooksLikeFit(std::string("\x0D\x20\0\0\0\0\0\0.FIT", 12)));
  EXPECT_FALSE(LooksLikeFit(std::string("\x0E\x20\0\0\0\0\0\0.FIX", 12)));
  EXPECT_FALSE(LooksLikeFit(std::string("\x0E\x20\0\0\0\0\0\0.FI", 11)));
}

}  // namespace
}  // namespace vesk
