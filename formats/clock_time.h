// Clock times as recordings state them: a calendar date, a time of day, and
// the moment a recording starts (on the clock of UTC, or on a clock whose
// zone the file does not state: its device's local time), with the ISO 8601
// text of that moment or of one a number of seconds later.
//
// Dates are of the proleptic Gregorian calendar (std::chrono's), years 1 to
// 9999. Nothing here knows a time zone: a local time stays local. Header
// only, so that every reader and fuzz target that states a time has it.

#ifndef VESK_FORMATS_CLOCK_TIME_H_
#define VESK_FORMATS_CLOCK_TIME_H_

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// A calendar date as a file states it.
struct CivilDate {
  int year = 0;   // e.g. 2011
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// A time of day as a file states it, on a 24-hour clock.
struct ClockTime {
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59 (60 for a leap second)
  std::int32_t nanosecond = 0;
  friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// The moment a recording starts, as its file states it.
struct StartTime {
  CivilDate date;  // a day that exists (MakeCivilDate)
  ClockTime time;
  bool utc = false;  // true: the file states UTC; false: its device's clock
  friend bool operator==(const StartTime&, const StartTime&) = default;
};

namespace clock_time_detail {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNsPerDay = kSecondsPerDay * kNsPerSecond;

// a / b and a % b rounded down, for b > 0: the day of a moment before 1970
// and its time within that day.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}
inline std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// The date `days` after 1970-01-01; nothing outside years 1 to 9999.
inline std::optional<CivilDate> DateOfDays(std::int64_t days) {
  // Well beyond those years, and within the calendar's int arithmetic.
  if (days < -800'000 || days > 3'000'000) return std::nullopt;
  const std::chrono::year_month_day ymd{
      std::chrono::sys_days{std::chrono::days{static_cast<int>(days)}}};
  const int year = static_cast<int>(ymd.year());
  if (year < 1 || year > 9999) return std::nullopt;
  return CivilDate{year, static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The days from 1970-01-01 to `date`, a day that exists.
inline std::int64_t DaysOf(const CivilDate& date) {
  const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

// The value of one to nine decimal digits, the whole of `text`.
inline std::optional<int> Digits(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace clock_time_detail

// The date of year-month-day numbers; nothing when that day does not exist
// (30 February) or the year is outside 1 to 9999.
inline std::optional<CivilDate> MakeCivilDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  return CivilDate{year, month, day};
}

// The time of day that `text` states: "HH:MM:SS", "MM:SS" or "SS", each
// part of one to nine digits, the seconds with a fraction after "." or not
// (one to nine digits, kept to the nanosecond). Hours 0-23, minutes 0-59,
// seconds 0-60; nothing otherwise.
inline std::optional<ClockTime> ParseClockTime(std::string_view text) {
  using clock_time_detail::Digits;
  std::string_view parts[3];
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    if (count == 3) return std::nullopt;
    const std::size_t colon = text.find(':', start);
    parts[count++] =
        text.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  std::string_view seconds = parts[count - 1];
  std::optional<std::string_view> fraction;
  if (const std::size_t dot = seconds.find('.'); dot != std::string_view::npos) {
    fraction = seconds.substr(dot + 1);
    seconds = seconds.substr(0, dot);
  }
  ClockTime clock;
  const auto field = [](std::string_view s, int& out, int max) {
    const std::optional<int> value = Digits(s);
    if (!value || *value > max) return false;
    out = *value;
    return true;
  };
  if (!field(seconds, clock.second, 60)) return std::nullopt;
  if (count >= 2 && !field(parts[count - 2], clock.minute, 59)) return std::nullopt;
  if (count == 3 && !field(parts[0], clock.hour, 23)) return std::nullopt;
  if (fraction) {
    if (!Digits(*fraction)) return std::nullopt;
    std::string nine(*fraction);
    nine.resize(9, '0');
    clock.nanosecond = *Digits(nine);
  }
  return clock;
}

// The date that `text` states as "DD/MM/YYYY": the day and the month of
// one or two digits, the year of one to four; nothing when that day does
// not exist (MakeCivilDate).
inline std::optional<CivilDate> ParseDayMonthYear(std::string_view text) {
  using clock_time_detail::Digits;
  const std::size_t a = text.find('/');
  const std::size_t b = a == std::string_view::npos ? a : text.find('/', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view day = text.substr(0, a), month = text.substr(a + 1, b - a - 1),
                         year = text.substr(b + 1);
  if (day.size() > 2 || month.size() > 2 || year.size() > 4) return std::nullopt;
  const std::optional<int> d = Digits(day), m = Digits(month), y = Digits(year);
  if (!d || !m || !y) return std::nullopt;
  return MakeCivilDate(*y, *m, *d);
}

// The moment `seconds` after 1970-01-01T00:00:00 on the clock `utc` names;
// nothing outside years 1 to 9999.
inline std::optional<StartTime> StartTimeOfSeconds(std::int64_t seconds, bool utc) {
  using namespace clock_time_detail;
  const std::optional<CivilDate> date = DateOfDays(FloorDiv(seconds, kSecondsPerDay));
  if (!date) return std::nullopt;
  const std::int64_t ofDay = FloorMod(seconds, kSecondsPerDay);
  StartTime start;
  start.date = *date;
  start.time.hour = static_cast<int>(ofDay / 3600);
  start.time.minute = static_cast<int>(ofDay / 60 % 60);
  start.time.second = static_cast<int>(ofDay % 60);
  start.utc = utc;
  return start;
}

// `start` plus `seconds` in ISO 8601: "2014-12-15T19:59:34", the fraction
// after the seconds where it is not whole ("19:59:34.5", at most nine
// digits, trailing zeros left out), and "Z" after a UTC time. The seconds
// are rounded to the nanosecond and carry into minutes, hours, days,
// months and years; a leap second (60) counts as the first second of the
// next minute. Requires `seconds` finite and a result within years 1 to
// 9999 (beyond them the date reads 0000-00-00).
inline std::string IsoClockText(const StartTime& start, double seconds = 0.0) {
  using namespace clock_time_detail;
  // Whole days and the nanoseconds within a day, so that no sum leaves 64
  // bits whatever the year.
  const ClockTime& t = start.time;
  const double whole = std::floor(seconds);
  const auto fractionNs = static_cast<std::int64_t>(std::llround((seconds - whole) * 1e9));
  const auto wholeSeconds = static_cast<std::int64_t>(whole);
  const std::int64_t ofDay =
      ((t.hour * 60 + t.minute) * 60 + static_cast<std::int64_t>(t.second)) * kNsPerSecond +
      t.nanosecond + FloorMod(wholeSeconds, kSecondsPerDay) * kNsPerSecond + fractionNs;
  const std::int64_t days =
      DaysOf(start.date) + FloorDiv(wholeSeconds, kSecondsPerDay) + FloorDiv(ofDay, kNsPerDay);
  const std::int64_t ns = FloorMod(ofDay, kNsPerDay);
  const CivilDate date = DateOfDays(days).value_or(CivilDate{});
  const std::int64_t second = ns / kNsPerSecond;
  char text[48];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year,
                        date.month, date.day, static_cast<int>(second / 3600),
                        static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  std::string out(text, static_cast<std::size_t>(n));
  if (const std::int64_t fraction = ns % kNsPerSecond; fraction != 0) {
    n = std::snprintf(text, sizeof text, ".%09lld", static_cast<long long>(fraction));
    std::string digits(text, static_cast<std::size_t>(n));
    digits.erase(digits.find_last_not_of('0') + 1);
    out += digits;
  }
  if (start.utc) out += 'Z';
  return out;
}

}  // namespace vesk

#endif  // VESK_FORMATS_CLOCK_TIME_H_
