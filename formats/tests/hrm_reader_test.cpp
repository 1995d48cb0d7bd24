// The Polar HRM reader: the public recordings, and each refusal at its place.

#include "formats/hrm_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/public_data.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

const std::string kParams = "[Params]\r\nVersion=106\r\nSMode=000000000\r\nInterval=238\r\n\r\n";

TEST(HrmReader, PublicRecordingsGiveTheFirstColumnOfHRDataInMs) {
  VESK_NEEDS_PUBLIC_DATA();
  struct Case {
    const char* file;
    std::size_t count;
    std::int64_t firstLine;
    double first, last;
    const char* start;  // Date and StartTime, as the file's [Params] state them
  };
  const Case cases[] = {
      {"formats/exercise_rri.hrm", 4117, 83, 1589, 557, "2008-02-08T08:50:31"},
      {"formats/noisy_rri.hrm", 3581, 78, 904, 808, "2008-01-25T08:57:29"},
      {"14121501.hrm", 19001, 68, 869, 604, "2014-12-15T19:59:34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const RecordingRead r =
        ReadHrm(test_support::ReadBytes(test_support::PublicData(c.file)));
    // Fatal because the next line dereferences the recording. It ends the whole test, so the files
    // after a failing one are not tried.
    ASSERT_TRUE(r.recording) << r.error.message;
    const Recording& rec = *r.recording;
    EXPECT_EQ(rec.format, RecordingFormat::Hrm);
    EXPECT_EQ(rec.statedUnitsPerSecond, 1000);
    ASSERT_EQ(rec.intervals.size(), c.count);
    ASSERT_EQ(rec.sources.size(), c.count);
    EXPECT_EQ(rec.intervals.front(), c.first);
    EXPECT_EQ(rec.intervals.back(), c.last);
    EXPECT_EQ(rec.sources.front(), c.firstLine);
    EXPECT_EQ(rec.sources.back(), c.firstLine + static_cast<std::int64_t>(c.count) - 1);
    ASSERT_TRUE(rec.start);
    EXPECT_EQ(IsoClockText(*rec.start), c.start);
    EXPECT_EQ(rec.note, "");
  }
}

// The start is Date and StartTime on the device's clock; one that does not
// read leaves none, and the note says why, but the intervals are read.
TEST(HrmReader, StartsAtDateAndStartTime) {
  struct Case {
    const char* params;
    const char* start;  // "": none
    const char* note;
  };
  // Keys match in any case, and the first Date= wins over a later one. 2016 is a leap year and
  // 2015 is not, so 29 February reads in the first case and is refused as a date in the fourth.
  // With neither key there is no start and no note; a StartTime= alone does leave a note.
  const Case cases[] = {
      {"date=20160229\nSTARTTIME=23:59:59.5\n", "2016-02-29T23:59:59.5", ""},
      {"Date=20141215\nStartTime=07:05:09\nDate=20150101\n", "2014-12-15T07:05:09", ""},
      {"", "", ""},
      {"Date=20150229\nStartTime=10:00:00.0\n", "",
       "no start time: Date=\"20150229\" is no date (yyyymmdd)"},
      {"Date=20141215\nStartTime=10:00\n", "",
       "no start time: StartTime=\"10:00\" is no time of day (hh:mm:ss.d)"},
      {"StartTime=10:00:00.0\n", "", "no start time: no Date= beside StartTime="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const RecordingRead r =
        ReadHrm("[Params]\nInterval=238\n" + std::string(c.params) + "[HRData]\n800\n810\n");
    ASSERT_TRUE(r.recording) << r.error.message;
    EXPECT_EQ(r.recording->intervals, (std::vector<double>{800, 810}));
    EXPECT_EQ(r.recording->start ? IsoClockText(*r.recording->start) : "", c.start);
    // Compared whole, so an empty expectation also proves that a start which reads leaves no note.
    EXPECT_EQ(r.recording->note, c.note);
  }
}

TEST(HrmReader, ACtrlZAtTheEndIsTheEndOfTheFile) {
  const RecordingRead r = ReadHrm(kParams + "[HRData]\r\n800\r\n810\r\n\x1A");
  ASSERT_TRUE(r.recording) << r.error.message;
  EXPECT_EQ(r.recording->intervals, (std::vector<double>{800, 810}));
  // Data after the Ctrl-Z makes the file refused rather than cut short. The literal is split
  // because a hex escape takes every hex digit that follows: unsplit, 810 would become part of the
  // escape.
  EXPECT_FALSE(ReadHrm(kParams + "[HRData]\r\n800\r\n\x1A"
                                 "810\r\n")
                   .recording);
}

TEST(HrmReader, TakesTheFirstColumnUpToTheNextSectionInAnyCase) {
  const RecordingRead r = ReadHrm(
      "[params]\ninterval = 238\n[hrdata]\n800\t120\t35\n\n810 121\n"
      "[Swap]\n999\n");
  ASSERT_TRUE(r.recording) << r.error.message;
  EXPECT_EQ(r.recording->intervals, (std::vector<double>{800, 810}));
  EXPECT_EQ(r.recording->sources, (std::vector<std::int64_t>{4, 6}));
}

TEST(HrmReader, RefusesWhatIsNotAnRRRecording) {
  struct Case {
    const char* what;
    std::string text;
    // Both count from 1. They are 0 when the refusal is about something absent, which has no place
    // in the text.
    std::int64_t line, column;
    const char* message;
  };
  const Case cases[] = {
      {"heart-rate samples", "[Params]\nVersion=106\nInterval=5\n[HRData]\n72\n", 3, 1,
       "Interval=5: the file holds heart-rate samples"},
      {"no Interval", "[Params]\nVersion=106\n[HRData]\n800\n", 0, 0, "no Interval= in [Params]"},
      {"no [Params]", "[HRData]\n800\n", 0, 0, "no Interval= in [Params]"},
      {"no [HRData]", kParams + "[Note]\n", 0, 0, "no [HRData] section"},
      {"empty [HRData]", kParams + "[HRData]\r\n\r\n", 0, 0, "[HRData] holds no interval"},
      {"[HRData] ends at once", kParams + "[HRData]\r\n[IntTimes]\r\n800\r\n", 0, 0,
       "[HRData] holds no interval"},
      {"not a number", kParams + "[HRData]\r\n800\r\n  8,1\r\n", 8, 3,
       "[HRData]: not an interval in ms: \"8,1\""},
      {"two Interval=", "[Params]\nInterval=238\n[Params]\nInterval=5\n[HRData]\n72\n", 4, 1,
       "a second Interval= (the first is at line 2): whether the file holds R-R intervals is "
       "ambiguous"},
      {"a second [HRData]", kParams + "[HRData]\r\n800\r\n[HRData]\r\n810\r\n", 8, 1,
       "a second [HRData] section (the first is at line 6): which one holds the intervals is "
       "ambiguous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingRead r = ReadHrm(c.text);
    ASSERT_FALSE(r.recording);
    EXPECT_EQ(r.error.line, c.line);
    EXPECT_EQ(r.error.column, c.column);
    // Only a part of the message has to match, so a case can quote just the words that tell its
    // refusal from the others.
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
  }
}

}  // namespace
}  // namespace vesk
