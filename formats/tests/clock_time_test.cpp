// Clock times: the ISO 8601 text of a start and a later moment, carrying
// into the calendar as Python's datetime does (the expected texts are its
// isoformat(), fraction digits trimmed), and the parts readers parse.

#include "formats/clock_time.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Fills the parts in as given, with no check that they form a real date or time, so a case can
// pass second 60 straight to IsoClockText. With utc left false the expected text has no "Z".
StartTime At(int y, int mo, int d, int h, int mi, int s, std::int32_t ns = 0, bool utc = false) {
  return {{y, mo, d}, {h, mi, s, ns}, utc};
}

TEST(ClockTime, IsoTextOfAStartAndSecondsAfterIt) {
  struct Case {
    StartTime start;
    double seconds;
    const char* text;
  };
  // The offsets cross a boundary of the calendar or of the second. Ten times 365 days from
  // 2014-12-15 ends on 2024-12-12, three days short, because 29 February of 2016, 2020 and 2024
  // lie between. 59.9 s plus 0.1 s must carry through minute, hour and day, and -1.5 s must borrow
  // back into a leap day.
  const Case cases[] = {
      {At(2014, 12, 15, 19, 59, 34), 0, "2014-12-15T19:59:34"},
      {At(2014, 12, 15, 19, 59, 34), 0.25, "2014-12-15T19:59:34.25"},
      {At(2014, 12, 15, 19, 59, 34), 3600 * 24 * 17 + 0.1, "2015-01-01T19:59:34.1"},
      {At(2014, 12, 15, 19, 59, 34), 86400.0 * 365 * 10, "2024-12-12T19:59:34"},
      {At(2014, 12, 15, 19, 59, 34, 0, true), 300, "2014-12-15T20:04:34Z"},
      {At(2016, 2, 28, 23, 59, 59, 900'000'000), 0.1, "2016-02-29T00:00:00"},
      {At(1999, 12, 31, 23, 59, 30), 45, "2000-01-01T00:00:15"},
      {At(2000, 3, 1, 0, 0, 0), -1.5, "2000-02-29T23:59:58.5"},
      {At(2011, 1, 2, 3, 4, 5, 1), 0, "2011-01-02T03:04:05.000000001"},
      {At(2011, 1, 2, 3, 4, 60), 0, "2011-01-02T03:05:00"},  // a leap second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsoClockText(c.start, c.seconds), c.text);
  }
}

TEST(ClockTime, SecondsSince1970OnEitherClock) {
  EXPECT_EQ(IsoClockText(*StartTimeOfSeconds(1234567890, true)), "2009-02-13T23:31:30Z");
  EXPECT_EQ(IsoClockText(*StartTimeOfSeconds(-1, false)), "1969-12-31T23:59:59");
  // 2^40 seconds are about 34,800 years, so the result is empty rather than a date with a
  // five-digit year.
  EXPECT_FALSE(StartTimeOfSeconds(std::int64_t{1} << 40, true));  // beyond 9999
}

TEST(ClockTime, DaysThatExist) {
  EXPECT_TRUE(MakeCivilDate(2016, 2, 29));
  EXPECT_TRUE(MakeCivilDate(2000, 2, 29));
  EXPECT_FALSE(MakeCivilDate(1900, 2, 29));
  EXPECT_FALSE(MakeCivilDate(2014, 4, 31));
  EXPECT_FALSE(MakeCivilDate(2014, 13, 1));
  EXPECT_FALSE(MakeCivilDate(0, 1, 1));
  // The day comes first: 25 could not be a month.
  EXPECT_EQ(ParseDayMonthYear("25/4/1989"), (CivilDate{1989, 4, 25}));
  for (const char* bad : {"31/4/2014", "1/1", "1/1/2014/1", "01/01/02014", "a/1/2014", "1//2014"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDayMonthYear(bad));
  }
}

TEST(ClockTime, TimesOfDay) {
  struct Case {
    const char* text;
    std::optional<ClockTime> time;
  };
  // Parts are counted from the right: "42" is seconds and "05:00.123456789" is minutes and
  // seconds. Second 60 passes, but minute 60 and hour 24 do not, and a point needs one to nine
  // digits after it.
  const Case cases[] = {
      {"19:59:34.0", ClockTime{19, 59, 34, 0}},
      {"19:59:34.5", ClockTime{19, 59, 34, 500'000'000}},
      {"7:05:00", ClockTime{7, 5, 0, 0}},
      {"05:00.123456789", ClockTime{0, 5, 0, 123'456'789}},
      {"42", ClockTime{0, 0, 42, 0}},
      {"23:59:60", ClockTime{23, 59, 60, 0}},
      {"24:00:00", std::nullopt},
      {"12:60:00", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"12:00:00.", std::nullopt},
      {"12:00:00.1234567890", std::nullopt},
      {"12:-1:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseClockTime(c.text), c.time);
  }
}

}  // namespace
}  // namespace vesk
