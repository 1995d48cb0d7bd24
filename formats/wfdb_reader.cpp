// WFDB annotations in the MIT format. See wfdb_reader.h.

#include "formats/wfdb_reader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <charconv>
#include <optional>
#include <vector>

#include "formats/clock_time.h"
#include "formats/text_lines.h"

namespace vesk {
namespace {

// Turns WFDB annotation bytes into beat intervals or a list of annotations, and reads the sampling
// frequency and start from a header's record line. Decode walks the 16-bit words once, keeps the
// running sample time and hands each ordinary annotation to a callback, which can stop it by
// returning a failure. ReadWfdbAnnotations passes a callback that makes intervals of successive
// beats, ReadWfdbAnnotationList one that collects the annotations. The first takes the frequency
// as an argument, since the annotation decoder works in samples alone.
constexpr int kSkip = 59, kNum = 60, kSub = 61, kChn = 62, kAux = 63;
constexpr int kNote = 22;
constexpr std::int64_t kMaxTime = std::int64_t{1} << 62;

// The standard mnemonics by code, 0 to 49.
constexpr std::array<const char*, 50> kMnemonics = {
    "",  "N", "L",  "R", "a", "V", "F", "J", "A", "S",  // 0-9
    "E", "j", "/",  "Q", "~", "",  "|", "",  "s", "T",  // 10-19
    "*", "D", "\"", "=", "p", "B", "^", "t", "+", "u",  // 20-29
    "?", "!", "[",  "]", "e", "n", "@", "x", "f", "(",  // 30-39
    ")", "r", "",   "",  "",  "",  "",  "",  "",  "",   // 40-49
};

RecordingRead Fail(std::int64_t byte, std::string message) {
  RecordingRead r;
  r.error.byte = byte;
  r.error.message = std::move(message);
  return r;
}

// Little-endian: bytes 12 04 (hex) give 0x0412, which Decode splits into code 1 and number 18. The
// caller must have checked that at + 1 lies inside `data`.
unsigned Word(std::string_view data, std::size_t at) {
  return static_cast<unsigned char>(data[at]) |
         (static_cast<unsigned>(static_cast<unsigned char>(data[at + 1])) << 8);
}

}  // namespace

const char* WfdbCodeMnemonic(int code) {
  // Decode passes on codes 50 to 58 too, which the table does not hold; these and negative codes
  // give "", not a null pointer.
  return code >= 0 && code < static_cast<int>(kMnemonics.size()) ? kMnemonics[code] : "";
}

bool IsWfdbBeat(int code) {
  // N L R a V F J A S E j / Q B ? e n f r
  constexpr int kBeats[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 30, 34, 35, 38, 41};
  return std::find(std::begin(kBeats), std::end(kBeats), code) != std::end(kBeats);
}

WfdbRecordLineRead ReadWfdbRecordLine(std::string_view hea) {
  WfdbRecordLineRead read;
  formats::LineCursor lines(hea);
  for (formats::TextLine line; lines.Next(line);) {
    const std::string_view text = formats::Trim(line.text);
    if (text.empty() || text.front() == '#') continue;
    const std::vector<std::string_view> words = formats::Words(text);
    // The name ends at a "/", so "100/2" gives "100"; without one, find() gives npos and substr
    // keeps the whole word. Until a third word is read the default frequency stands, marked as not
    // stated.
    WfdbRecordLine record{std::string(words[0].substr(0, words[0].find('/'))),
                          kWfdbDefaultFrequency, false, std::nullopt};
    // A start needs both the fifth and the sixth word, and both must parse; otherwise it is left
    // empty without an error.
    if (words.size() >= 6) {
      const std::optional<ClockTime> time = ParseClockTime(words[4]);
      const std::optional<CivilDate> date = ParseDayMonthYear(words[5]);
      if (time && date) record.start = StartTime{*date, *time, false};
    }
    if (words.size() < 3) {
      read.record = std::move(record);
      return read;
    }
    // "360", "360/360", "360(0)" or "360/360(0)": the number before "/" or "(".
    std::string_view field = words[2];
    field = field.substr(0, field.find_first_of("/("));
    const std::optional<double> frequency = formats::ParseNumber(field);
    if (!frequency || !(*frequency > 0.0)) {
      read.error.line = line.number;
      read.error.message = "not a sampling frequency: " + formats::Quoted(words[2]);
      return read;
    }
    record.frequency = *frequency;
    record.frequencyStated = true;
    read.record = std::move(record);
    return read;
  }
  read.error.message = "no record line";
  return read;
}

namespace {

// The decoder of the MIT format, for both of its readers: calls
// `annotation(time, code, byte)` for each ordinary annotation in file order
// (its time in samples, its code, the byte of its word), which may stop the
// decode by returning a failure; names the codes that the record's own
// definitions name in `names`. Returns the failure, or nothing once the end
// word is read; `end` is then the byte after it.
template <typename OnAnnotation>
std::optional<RecordingRead> Decode(std::string_view data, std::array<std::string, 50>& names,
                                    std::size_t& end, OnAnnotation annotation) {
  for (std::size_t c = 0; c < names.size(); ++c) names[c] = kMnemonics[c];
  bool inDefinitions = false;
  // No code yet, so AUX text ahead of the first annotation is passed over.
  int lastCode = -1;
  std::int64_t time = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    if (at + 2 > data.size()) {
      return Fail(static_cast<std::int64_t>(at), "odd byte at the end");
    }
    const std::size_t start = at;
    const unsigned word = Word(data, at);
    at += 2;
    const int code = static_cast<int>(word >> 10);
    const unsigned number = word & 0x3FF;
    // Both must be 0: code 0 with a number, such as the word 0x0005, goes on as an ordinary
    // annotation and moves the time by 5.
    if (code == 0 && number == 0) {
      end = at;
      return std::nullopt;
    }
    switch (code) {
      case kSkip: {
        if (at + 4 > data.size()) {
          return Fail(static_cast<std::int64_t>(start), "SKIP cut short");
        }
        // The high half comes first, each half little-endian: 01 00 00 00 gives 65536. The cast to
        // a signed 32-bit value lets FF FF FE FF step back 2 samples. The range of `time` is
        // tested at the next ordinary annotation, not here.
        const std::uint32_t high = Word(data, at), low = Word(data, at + 2);
        at += 4;
        time += static_cast<std::int32_t>((high << 16) | low);
        break;
      }
      // Their number is no time step and no bytes follow them; lastCode stays, so AUX text after
      // them still belongs to the annotation before.
      case kNum:
      case kSub:
      case kChn: break;
      case kAux: {
        // An odd length is followed by a pad byte that keeps the words on even offsets: 5 bytes of
        // text take 6.
        const std::size_t padded = number + (number & 1);
        if (at + padded > data.size()) {
          return Fail(static_cast<std::int64_t>(start), "AUX text cut short");
        }
        std::string_view text = data.substr(at, number);
        at += padded;
        if (lastCode != kNote) break;
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
          text = text.substr(0, nul);
        }
        text = formats::Trim(text.substr(0, text.find('\n')));
        if (text == "## annotation type definitions") {
          inDefinitions = true;
        } else if (text == "## end of definitions") {
          inDefinitions = false;
        } else if (inDefinitions) {
          // Inside the block, "42 X some text" names code 42 "X"; a line with a number outside 1
          // to 49 or without a second word is ignored.
          const std::vector<std::string_view> words = formats::Words(text);
          int defined = -1;
          if (words.size() >= 2 &&
              std::from_chars(words[0].data(), words[0].data() + words[0].size(), defined).ec ==
                  std::errc() &&
              defined >= 1 && defined < static_cast<int>(names.size())) {
            names[static_cast<std::size_t>(defined)] = std::string(words[1]);
          }
        }
        break;
      }
      default:
        time += number;
        if (time < 0 || time > kMaxTime) {
          return Fail(static_cast<std::int64_t>(start),
                      "annotation time " + std::to_string(time) + " out of range");
        }
        lastCode = code;
        if (std::optional<RecordingRead> failed =
                annotation(time, code, static_cast<std::int64_t>(start))) {
          return failed;
        }
        break;
    }
  }
  return Fail(static_cast<std::int64_t>(at),
              "no end word (two 0 bytes) after the last annotation: the file is cut short");
}

}  // namespace

RecordingRead ReadWfdbAnnotations(std::string_view data, double frequency, std::size_t maxValues) {
  // The annotations in order; each beat after the first gives the interval
  // that ends at it, at once, so that nothing is kept per annotation.
  Recording rec;
  rec.format = RecordingFormat::Wfdb;
  rec.sourceKind = SourceKind::Sample;
  rec.statedUnitsPerSecond = 1000;
  // Each annotation takes at least a 2-byte word, so half the size bounds the count; maxValues
  // caps what a large file can reserve.
  const std::size_t room = std::min(data.size() / 2, maxValues + 1);
  rec.intervals.reserve(room);
  rec.sources.reserve(room);
  rec.beatCodes.reserve(room);
  std::size_t beats = 0;
  std::int64_t lastBeat = 0;
  std::size_t end = 0;
  const auto beat = [&](std::int64_t time, int code,
                        std::int64_t byte) -> std::optional<RecordingRead> {
    if (!IsWfdbBeat(code)) return std::nullopt;
    // The first beat only sets lastBeat. Annotations that are no beats returned above and left it
    // alone, so an interval spans them. At 360 Hz, beats at samples 100 and 460 give 360 * 1000 /
    // 360 = 1000 ms, stored with source 460 and the later beat's code; the three vectors grow
    // together.
    if (beats++ > 0) {
      if (rec.intervals.size() == maxValues) {
        return Fail(byte, "more than " + std::to_string(maxValues) + " values");
      }
      rec.intervals.push_back(static_cast<double>(time - lastBeat) * 1000.0 / frequency);
      rec.sources.push_back(time);
      rec.beatCodes.push_back(static_cast<std::uint8_t>(code));
    }
    lastBeat = time;
    return std::nullopt;
  };
  if (std::optional<RecordingRead> failed = Decode(data, rec.codeLabels, end, beat)) {
    return std::move(*failed);
  }
  // Decode has set `end` by now, so the error points just past the end word.
  if (beats < 2) {
    return Fail(static_cast<std::int64_t>(end),
                std::to_string(beats) + " beat annotations; at least two are needed");
  }
  RecordingRead r;
  r.recording = std::move(rec);
  return r;
}

WfdbAnnotationsRead ReadWfdbAnnotationList(std::string_view data, std::size_t maxAnnotations) {
  WfdbAnnotationsRead read;
  std::size_t end = 0;
  const auto keep = [&](std::int64_t time, int code,
                        std::int64_t byte) -> std::optional<RecordingRead> {
    if (read.annotations.size() == maxAnnotations) {
      return Fail(byte, "more than " + std::to_string(maxAnnotations) + " annotations");
    }
    read.annotations.push_back({time, code, byte});
    return std::nullopt;
  };
  // Decode fills codeLabels with the standard mnemonics before it reads a word. On failure the
  // partial list is dropped, while the labels set so far stay.
  if (std::optional<RecordingRead> failed = Decode(data, read.codeLabels, end, keep)) {
    read.annotations.clear();
    read.error = std::move(failed->error);
  }
  return read;
}

}  // namespace vesk
