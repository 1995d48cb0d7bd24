// Polar HRM files. See hrm_reader.h.

#include "formats/hrm_reader.h"

#include <algorithm>
#include <string>

#include "formats/clock_time.h"
#include "formats/text_helpers.h"
#include "formats/text_lines.h"

namespace vesk {
namespace {

using formats::TextLine;

// Walks the lines of an HRM file twice. The first pass settles what the sections and the keys of
// [Params] say, so a doubtful file is refused before any interval is stored, and [Params] may
// stand after [HRData]. The second pass starts at the line number that the first one kept and
// takes the first word of each data line as an interval in ms. Refusals leave through FailAt with
// a place where there is one, while a start time that cannot be read costs only the start and
// leaves a note.
constexpr int kRrMode = 238;

// The name of a "[name]" line, or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = formats::Trim(line);
  // The length test comes first because front() and back() need a character. "[]" passes as a
  // header with an empty name.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  // "[Params]" has 8 characters, so this takes the 6 from index 1 on: "Params".
  return line.substr(1, line.size() - 2);
}

// The first white-space separated word of `text`, "" when none.
std::string_view FirstWord(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  std::size_t end = i;
  while (end < text.size() && !space(text[end])) ++end;
  // The result is a view into `text`, which lets ReadHrm work out its column by subtracting
  // pointers. For "  812 75", i is 2 and end is 5, giving "812"; with nothing but white space both
  // equal the size and the view is empty.
  return text.substr(i, end - i);
}

// The start of the recording that [Params] states (Date=yyyymmdd and
// StartTime=hh:mm:ss with tenths or not, on the device's clock), or what is
// wrong with the one it states; neither when it states none.
struct StartRead {
  std::optional<StartTime> start;
  std::optional<std::string> unreadable;
};

StartRead StartOf(const std::optional<std::string>& date, const std::optional<std::string>& time) {
  const auto unreadable = [](std::string why) { return StartRead{std::nullopt, std::move(why)}; };
  // A file that states neither has nothing wrong with it, so no reason is given and no note
  // follows.
  if (!date && !time) return {};
  if (!date || !time) {
    return unreadable(date ? "no StartTime= beside Date=" : "no Date= beside StartTime=");
  }
  // Eight digits are checked before std::stoi runs, so it can neither throw nor accept a sign.
  // "20240131" is cut into 2024, 01 and 31.
  const bool digits = date->size() == 8 && std::all_of(date->begin(), date->end(), [](char c) {
                        return c >= '0' && c <= '9';
                      });
  const std::optional<CivilDate> day =
      digits ? MakeCivilDate(std::stoi(date->substr(0, 4)), std::stoi(date->substr(4, 2)),
                             std::stoi(date->substr(6, 2)))
             : std::nullopt;
  if (!day) return unreadable("Date=" + formats::Quoted(*date) + " is no date (yyyymmdd)");
  // Exactly two colons are asked for before parsing, so "10:30" is refused here whatever
  // ParseClockTime would make of it.
  const std::optional<ClockTime> clock =
      std::count(time->begin(), time->end(), ':') == 2 ? ParseClockTime(*time) : std::nullopt;
  if (!clock) {
    return unreadable("StartTime=" + formats::Quoted(*time) + " is no time of day (hh:mm:ss.d)");
  }
  return StartRead{StartTime{*day, *clock, false}, std::nullopt};
}

}  // namespace

bool LooksLikeHrm(std::string_view data) {
  // Any section name will do here; whether the sections are the right ones is left to ReadHrm.
  const std::optional<TextLine> line = formats::FirstNonBlankLine(data);
  return line && SectionName(line->text).has_value();
}

RecordingRead ReadHrm(std::string_view data, std::size_t maxValues) {
  data = formats::WithoutEndOfFileMark(data);
  // Phase 1: the sections, and Interval= in [Params].
  std::string_view section;
  bool sawParams = false, sawData = false;
  std::optional<std::int64_t> intervalLine;
  std::string intervalValue;
  std::optional<std::string> date, startTime;  // the first of each
  std::int64_t dataStart = 0;  // the line after [HRData]
  formats::LineCursor lines(data);
  for (TextLine line; lines.Next(line);) {
    if (const auto name = SectionName(line.text)) {
      section = *name;
      // The flag stays set once a [Params] header was seen, and keys under a repeated [Params] are
      // read like those of the first.
      sawParams = sawParams || formats::EqualsIgnoringAsciiCase(section, "Params");
      if (formats::EqualsIgnoringAsciiCase(section, "HRData")) {
        if (sawData) {
          return FailAt(line.number, 1,
                        "a second [HRData] section (the first is at line " +
                            std::to_string(dataStart - 1) +
                            "): which one holds the intervals is ambiguous");
        }
        sawData = true;
        dataStart = line.number + 1;
      }
      continue;
    }
    if (!formats::EqualsIgnoringAsciiCase(section, "Params")) continue;
    const std::size_t eq = line.text.find('=');
    if (eq == std::string_view::npos) continue;
    if (formats::EqualsIgnoringAsciiCase(formats::Trim(line.text.substr(0, eq)), "Interval")) {
      if (intervalLine) {
        return FailAt(line.number, 1,
                      "a second Interval= (the first is at line " + std::to_string(*intervalLine) +
                          "): whether the file holds R-R intervals is ambiguous");
      }
      intervalLine = line.number;
      intervalValue = std::string(formats::Trim(line.text.substr(eq + 1)));
    }
    const std::string_view key = formats::Trim(line.text.substr(0, eq));
    const std::string value(formats::Trim(line.text.substr(eq + 1)));
    // A repeated Date or StartTime is ignored and the first one kept, unlike a repeated Interval,
    // which is refused above.
    if (formats::EqualsIgnoringAsciiCase(key, "Date") && !date) date = value;
    if (formats::EqualsIgnoringAsciiCase(key, "StartTime") && !startTime) startTime = value;
  }
  if (!sawParams || !intervalLine) {
    return FailAt(0, 0,
                  "no Interval= in [Params]: cannot tell R-R intervals (Interval=238) "
                  "from heart-rate samples");
  }
  // The comparison is of text, so "0238" or "238.0" is refused as well as another period.
  if (intervalValue != std::to_string(kRrMode)) {
    return FailAt(*intervalLine, 1,
                  "Interval=" + intervalValue +
                      ": the file holds heart-rate samples at that period, not R-R "
                      "intervals; only R-R recordings (Interval=238) can be resampled");
  }
  if (!sawData) return FailAt(0, 0, "no [HRData] section");

  // Phase 2: the first column of [HRData], up to the next section.
  Recording rec;
  rec.format = RecordingFormat::Hrm;
  rec.statedUnitsPerSecond = 1000;
  StartRead start = StartOf(date, startTime);
  rec.start = start.start;
  if (start.unreadable) rec.note = "no start time: " + *start.unreadable;
  // The line feeds plus one bound the lines, and so the values, since a line gives at most one.
  // The limit caps the reservation for a long file.
  const std::size_t room = std::min(formats::CountLineFeeds(data) + 1, maxValues + 1);
  rec.intervals.reserve(room);
  rec.sources.reserve(room);
  formats::LineCursor again(data);
  for (TextLine line; again.Next(line);) {
    if (line.number < dataStart) continue;
    // Phase 1 refused a second [HRData], so no data can follow the next header and the pass can
    // stop.
    if (SectionName(line.text)) break;
    const std::string_view word = FirstWord(line.text);
    if (word.empty()) continue;
    const std::optional<double> value = formats::ParseNumber(word);
    // `word` points into line.text, so the distance plus one is the byte column from 1: 3 for "
    // 812".
    const std::int64_t column = (word.data() - line.text.data()) + 1;
    if (!value) {
      return FailAt(line.number, column,
                    "[HRData]: not an interval in ms: " + formats::Quoted(word));
    }
    // Tested before the value is stored, so exactly maxValues intervals are accepted and the next
    // one is refused at its own place.
    if (rec.intervals.size() == maxValues) {
      return FailAt(line.number, column, "more than " + std::to_string(maxValues) + " values");
    }
    rec.intervals.push_back(*value);
    rec.sources.push_back(line.number);
  }
  if (rec.intervals.empty()) return FailAt(0, 0, "[HRData] holds no interval");
  RecordingRead r;
  r.recording = std::move(rec);
  return r;
}

}  // namespace vesk
