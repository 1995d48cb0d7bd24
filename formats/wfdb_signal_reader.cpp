// WFDB signal records. See wfdb_signal_reader.h.

#include "formats/wfdb_signal_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "formats/text_helpers.h"
#include "formats/text_lines.h"

namespace vesk {
namespace {

// ---------------------------------------------------------------------------
// Phase 1: the header's fields.

// Where a header is refused: a line and the column (from 1) of `field`
// within it.
struct Place {
  std::int64_t line;
  std::string_view text;
  // Works by pointer distance, so `field` must be a view into `text` itself and not a copy. In
  // "a.dat 16x4" the format field starts 6 characters in, which gives column 7.
  std::int64_t Column(std::string_view field) const {
    return static_cast<std::int64_t>(field.data() - text.data()) + 1;
  }
};

// Wraps a refusal in the result type, with the header left at its defaults. Callers pass column 0
// when the refusal points at no particular column of the line.
WfdbHeaderRead HeaderFail(std::int64_t line, std::int64_t column, std::string message) {
  WfdbHeaderRead r;
  r.error.line = line;
  r.error.column = column;
  r.error.message = std::move(message);
  return r;
}

// Leading blanks are trimmed first, so an indented "#" still counts as a comment. A blank line is
// not a comment, which is why callers that skip both test for both.
bool IsComment(std::string_view text) {
  const std::string_view t = formats::Trim(text);
  return !t.empty() && t.front() == '#';
}

bool IsKnownFormat(int format) {
  constexpr int kFormats[] = {0, 8, 16, 24, 32, 61, 80, 160, 212, 310, 311};
  return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

// The resolution a signal gets when its line gives no ADC resolution or gives 0; ReadSignalLine
// sets it first and lets a non-zero field replace it.
int DefaultResolution(int format) {
  switch (format) {
    case 80: return 8;
    case 160: return 16;
    case 212: return 12;
    case 310:
    case 311: return 10;
    default: return 12;
  }
}

// The signal line `text` (line `line`) into `signal`; a refusal otherwise.
std::optional<WfdbHeaderRead> ReadSignalLine(const Place& at, const std::string& record,
                                             std::size_t index, WfdbSignal& signal) {
  // The caller has already skipped blank lines, so words[0] exists. The words have to be views
  // into at.text for at.Column to work on them.
  const std::vector<std::string_view> words = formats::Words(at.text);
  signal.line = at.line;
  signal.fileName = std::string(words[0]);
  if (words.size() < 2) {
    return HeaderFail(at.line, 0, "signal " + std::to_string(index) + " has no format");
  }

  // FORMAT[xSPF][:SKEW][+OFFSET], the modifiers in any order, each once.
  const std::string_view formatField = words[1];
  // With no modifier digitsEnd is npos: the substr then takes the whole field and the modifier
  // loop below does not run. For "212x4:3" it is 3, leaving "212" as the format.
  const std::size_t digitsEnd = formatField.find_first_of("x:+");
  const auto format = formats::ParseInteger<int>(formatField.substr(0, digitsEnd));
  if (!format) {
    return HeaderFail(at.line, at.Column(formatField),
                      "not a signal format: " + formats::Quoted(formatField));
  }
  // Tested ahead of IsKnownFormat, which would refuse these three as well but without telling the
  // user how to convert the record.
  if (*format == 508 || *format == 516 || *format == 524) {
    return HeaderFail(at.line, at.Column(formatField),
                      "format " + std::to_string(*format) +
                          " (FLAC-compressed) is not read: convert the record to format 16 "
                          "(WFDB's xform -O 16)");
  }
  if (!IsKnownFormat(*format)) {
    return HeaderFail(at.line, at.Column(formatField),
                      "unknown signal format " + std::to_string(*format) +
                          " (known: 0, 8, 16, 24, 32, 61, 80, 160, 212, 310, 311)");
  }
  signal.format = *format;
  std::string seen;
  // Each pass handles one mark and the text up to the next mark. In "16x4+512" the first pass has
  // i = 2 and value "4", the second i = 4 and value "512"; next is then npos, which ends the loop.
  for (std::size_t i = digitsEnd; i != std::string_view::npos && i < formatField.size();) {
    const char mark = formatField[i];
    const std::size_t next = formatField.find_first_of("x:+", i + 1);
    const std::string_view value = formatField.substr(i + 1, next == std::string_view::npos ? next : next - i - 1);
    const auto number = formats::ParseInteger<std::int64_t>(value);
    // Points at the mark itself and not at the start of the field, so the user sees which modifier
    // is refused.
    const std::int64_t column = at.Column(formatField) + static_cast<std::int64_t>(i);
    // The upper limits on x and : keep the casts to int below from losing bits, and the one on x
    // also bounds how many entries per frame the decoder puts in picks_. A missing number, as in
    // "16x", fails the parse and is refused here too.
    if (seen.find(mark) != std::string::npos || !number || *number < 0 ||
        (mark == 'x' && (*number < 1 || *number > 100000)) ||
        (mark == ':' && *number > 1'000'000'000)) {
      return HeaderFail(at.line, column,
                        "not a valid \"" + std::string(1, mark) + "\" field in the format " +
                            formats::Quoted(formatField) +
                            " (xSAMPLES-PER-FRAME from 1, :SKEW and +OFFSET from 0, each once)");
    }
    seen += mark;
    if (mark == 'x') signal.samplesPerFrame = static_cast<int>(*number);
    if (mark == ':') signal.skew = static_cast<int>(*number);
    if (mark == '+') signal.byteOffset = *number;
    i = next;
  }

  // GAIN[(BASELINE)][/UNITS]
  signal.adcResolution = DefaultResolution(signal.format);
  bool baselineStated = false;
  if (words.size() >= 3) {
    const std::string_view field = words[2];
    // Traced for "200(1024)/mV": end is 3, so the gain is 200; the closing bracket is at 8, so the
    // baseline is 1024; rest becomes 9, where the slash introduces the units "mV".
    const std::size_t end = field.find_first_of("(/");
    const auto gain = formats::ParseNumber(field.substr(0, end));
    if (!gain) {
      return HeaderFail(at.line, at.Column(field), "not an ADC gain: " + formats::Quoted(field));
    }
    // A gain of 0 is accepted and means uncalibrated. The signal then carries 200 as its gain, so
    // code that divides by the gain does not meet a zero; `calibrated` keeps the difference
    // visible.
    signal.calibrated = *gain != 0.0;
    signal.gain = signal.calibrated ? *gain : 200.0;
    std::size_t rest = end;
    if (rest != std::string_view::npos && field[rest] == '(') {
      const std::size_t close = field.find(')', rest);
      const auto baseline = close == std::string_view::npos
                                ? std::nullopt
                                : formats::ParseInteger<std::int32_t>(field.substr(rest + 1, close - rest - 1));
      // An unclosed bracket, an empty one and a number outside 32 bits all arrive here as an empty
      // optional.
      if (!baseline) {
        return HeaderFail(at.line, at.Column(field) + static_cast<std::int64_t>(rest),
                          "not a baseline in " + formats::Quoted(field) + " (GAIN(BASELINE)/UNITS)");
      }
      signal.baseline = *baseline;
      baselineStated = true;
      rest = close + 1;
    }
    if (rest != std::string_view::npos && rest < field.size()) {
      // After the gain and the optional baseline only a slash with at least one character behind
      // it may follow, so "200/" and "200(0)mV" are refused.
      if (field[rest] != '/' || rest + 1 == field.size()) {
        return HeaderFail(at.line, at.Column(field) + static_cast<std::int64_t>(rest),
                          "not units in " + formats::Quoted(field) + " (GAIN(BASELINE)/UNITS)");
      }
      signal.units = std::string(field.substr(rest + 1));
    }
  }

  // ADCRES ADCZERO INITIAL CHECKSUM BLOCKSIZE, each a whole number.
  std::optional<std::int64_t> numbers[5];
  constexpr const char* kNames[5] = {"ADC resolution", "ADC zero", "initial value", "checksum",
                                     "block size"};
  // The fields are positional, words 3 to 7, so one can be left out only together with those after
  // it. Fields that are absent stay empty in `numbers` and get their defaults below.
  for (std::size_t k = 0; k < 5 && 3 + k < words.size(); ++k) {
    numbers[k] = formats::ParseInteger<std::int64_t>(words[3 + k]);
    const bool fits = numbers[k] && *numbers[k] >= std::numeric_limits<std::int32_t>::min() &&
                      *numbers[k] <= std::numeric_limits<std::int32_t>::max();
    const bool inRange = fits && (k != 0 || (*numbers[k] >= 0 && *numbers[k] <= 32));
    // Holding every field to 32 bits is what makes the narrowing casts below lossless. The
    // resolution has the tighter range of 0 to 32 bits.
    if (!inRange) {
      return HeaderFail(at.line, at.Column(words[3 + k]),
                        std::string("not a valid ") + kNames[k] + ": " +
                            formats::Quoted(words[3 + k]));
    }
  }
  // A stated resolution of 0 counts as not stated and leaves the format's default in place.
  if (numbers[0] && *numbers[0] != 0) signal.adcResolution = static_cast<int>(*numbers[0]);
  signal.adcZero = static_cast<std::int32_t>(numbers[1].value_or(0));
  // The baseline falls back to the ADC zero, so this has to wait until adcZero is known. The flag
  // is needed because a stated baseline of 0 must win over a non-zero ADC zero.
  if (!baselineStated) signal.baseline = signal.adcZero;
  // The initial value also falls back to the ADC zero. It matters most for format 8, where the
  // decoder starts its running level from it.
  signal.initialValue = static_cast<std::int32_t>(numbers[2].value_or(signal.adcZero));
  // Left empty when the line states none, and the decoder then makes no checksum comparison.
  if (numbers[3]) signal.checksum = static_cast<std::int32_t>(*numbers[3]);
  signal.blockSize = numbers[4].value_or(0);

  // The description is cut from the raw line, from the ninth word to the end, and not joined from
  // the words, so its inner spacing survives. Column counts from 1, hence the - 1.
  if (words.size() > 8) {
    const std::string_view rest = at.text.substr(static_cast<std::size_t>(at.Column(words[8]) - 1));
    signal.description = std::string(formats::Trim(rest));
  } else {
    signal.description = "record " + record + ", signal " + std::to_string(index);
  }
  return std::nullopt;
}

// The record line into `header`; a refusal otherwise.
std::optional<WfdbHeaderRead> ReadRecordLine(const Place& at, WfdbRecordHeader& header,
                                             std::size_t& signals) {
  const std::vector<std::string_view> words = formats::Words(at.text);
  // The slash has to be looked for before the name is stored, because "NAME/SEGMENTS" describes a
  // list of records and is followed by no signal lines of the kind read here.
  if (words[0].find('/') != std::string_view::npos) {
    return HeaderFail(at.line, at.Column(words[0]),
                      "a multi-segment record (" + formats::Quoted(words[0]) +
                          ") is not read: read each of its segments as a record");
  }
  header.name = std::string(words[0]);
  if (words.size() < 2) {
    return HeaderFail(at.line, 0, "the record line states no number of signals");
  }
  const auto count = formats::ParseInteger<std::int64_t>(words[1]);
  if (!count || *count < 0) {
    return HeaderFail(at.line, at.Column(words[1]),
                      "not a number of signals: " + formats::Quoted(words[1]));
  }
  // The count is only clamped, not refused, when it is huge. Nothing is allocated from it:
  // ReadWfdbHeader grows the list line by line and refuses once the lines run out.
  signals = static_cast<std::size_t>(std::min<std::int64_t>(*count, std::numeric_limits<int>::max()));
  if (words.size() >= 3) {
    // FREQ[/COUNTER[(BASE)]]
    const std::string_view field = words[2];
    const std::size_t slash = field.find('/');
    const auto frequency = formats::ParseNumber(field.substr(0, slash));
    // Written as !(x > 0) and not x <= 0 so that a NaN would be refused as well.
    if (!frequency || !(*frequency > 0.0)) {
      return HeaderFail(at.line, at.Column(field),
                        "not a sampling frequency: " + formats::Quoted(field));
    }
    header.frequency = *frequency;
    header.frequencyStated = true;
    header.counterFrequency = *frequency;
    // For "360/25(10)" the counter text is "25(10)", the bracket is at 2 and base becomes "10",
    // after which counter is cut to "25".
    if (slash != std::string_view::npos) {
      std::string_view counter = field.substr(slash + 1);
      std::string_view base;
      if (const std::size_t open = counter.find('('); open != std::string_view::npos) {
        // This test also protects the length below: with the last character a closing bracket
        // there are at least two characters from `open` on, so size - open - 2 cannot wrap.
        if (counter.back() != ')') {
          return HeaderFail(at.line, at.Column(field),
                            "not a base counter value in " + formats::Quoted(field));
        }
        base = counter.substr(open + 1, counter.size() - open - 2);
        counter = counter.substr(0, open);
        const auto value = formats::ParseNumber(base);
        if (!value) {
          return HeaderFail(at.line, at.Column(field),
                            "not a base counter value in " + formats::Quoted(field));
        }
        header.baseCounter = *value;
      }
      const auto value = formats::ParseNumber(counter);
      if (!value) {
        return HeaderFail(at.line, at.Column(field),
                          "not a counter frequency in " + formats::Quoted(field));
      }
      // A counter frequency of 0 or less is accepted but ignored, and the counter keeps running at
      // the sampling frequency set above.
      if (*value > 0.0) header.counterFrequency = *value;
    }
  } else {
    header.counterFrequency = header.frequency;
  }
  if (words.size() >= 4) {
    const auto length = formats::ParseInteger<std::int64_t>(words[3]);
    // A length of 0 passes. The decoder treats it as not stated and derives the number of frames
    // from the file's size.
    if (!length || *length < 0) {
      return HeaderFail(at.line, at.Column(words[3]),
                        "not a number of samples per signal: " + formats::Quoted(words[3]));
    }
    header.length = *length;
  }
  if (words.size() >= 5) {
    header.baseTime = ParseClockTime(words[4]);
    if (!header.baseTime) {
      return HeaderFail(at.line, at.Column(words[4]),
                        "not a base time (HH:MM:SS): " + formats::Quoted(words[4]));
    }
  }
  if (words.size() >= 6) {
    header.baseDate = ParseDayMonthYear(words[5]);
    if (!header.baseDate) {
      return HeaderFail(at.line, at.Column(words[5]),
                        "not a base date (DD/MM/YYYY): " + formats::Quoted(words[5]));
    }
  }
  if (words.size() >= 7) {
    return HeaderFail(at.line, at.Column(words[6]),
                      "more fields than a record line holds: " + formats::Quoted(words[6]));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Phase 2: the layout of a signal file.

// The samples a group of the packed formats holds (1 for the others).
std::uint64_t GroupSamples(int format) {
  // Format 212 packs 2 samples into 3 bytes, and 310 and 311 pack 3 samples into 4. Decoding can
  // only start at such a group's first byte, which is why the decoder builds its units from this
  // number.
  if (format == 212) return 2;
  if (format == 310 || format == 311) return 3;
  return 1;
}

std::uint64_t BytesPerSample(int format) {
  switch (format) {
    case 8:
    case 80: return 1;
    case 24: return 3;
    case 32: return 4;
    default: return 2;  // 16, 61, 160
  }
}

// The bytes that `n` samples take in `format`, as WFDB's writer leaves them
// (a last, partial group of a packed format included).
std::uint64_t BytesFor(int format, std::uint64_t n) {
  // Five samples of format 212 take 3 * 2 + 2 = 8 bytes. In 310 and 311 each leftover sample
  // counts 2 bytes, so two leftovers take 4, as many as a full group of three; the byte count
  // alone cannot tell those apart.
  if (format == 212) return 3 * (n / 2) + (n % 2 != 0 ? 2 : 0);
  if (format == 310 || format == 311) return 4 * (n / 3) + 2 * (n % 3);
  return n * BytesPerSample(format);
}

// The byte at which sample `n` of the file's sample stream starts.
std::uint64_t ByteOfSample(int format, std::uint64_t n) {
  // Used to place a refusal in the file. In format 212 sample 3 is the second of group 1 and gives
  // 3 + 1 = 4, the middle byte, which holds that sample's top four bits.
  if (format == 212) return 3 * (n / 2) + (n % 2);
  if (format == 310 || format == 311) return 4 * (n / 3) + std::min<std::uint64_t>(2 * (n % 3), 3);
  return n * BytesPerSample(format);
}

// Flips the sign bit and subtracts its weight. For 12 bits, 0xFFF becomes 0x7FF = 2047, and 2047 -
// 2048 = -1, while 0x7FF becomes 4095 - 2048 = 2047. The value must have no bits set above `bits`.
inline std::int32_t SignExtend(std::uint32_t value, int bits) {
  const std::uint32_t sign = 1u << (bits - 1);
  return static_cast<std::int32_t>((value ^ sign)) - static_cast<std::int32_t>(sign);
}

// Sample `q` of a unit starting at `p` (for format 8: its difference).
template <int kFormat>
inline std::int32_t SampleAt(const unsigned char* p, std::uint32_t q) {
  // The format is a template argument, so the choice is made at compile time and the decoding
  // loops carry no branch on it. The unit at `p` must be long enough for sample `q`; nothing is
  // checked here.
  if constexpr (kFormat == 8) {
    return static_cast<std::int8_t>(p[q]);
  } else if constexpr (kFormat == 80) {
    // Formats 80 and 160 store unsigned numbers with the zero in the middle of the range, so half
    // the range is subtracted: a byte of 128 reads as 0.
    return static_cast<std::int32_t>(p[q]) - 128;
  } else if constexpr (kFormat == 16) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * q] | (p[2 * q + 1] << 8)));
  } else if constexpr (kFormat == 61) {
    // The same 16 bits as format 16 with the high byte first.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[2 * q] << 8) | p[2 * q + 1]));
  } else if constexpr (kFormat == 160) {
    return static_cast<std::int32_t>(p[2 * q] | (p[2 * q + 1] << 8)) - 32768;
  } else if constexpr (kFormat == 24) {
    const unsigned char* b = p + 3 * q;
    return SignExtend(b[0] | (b[1] << 8) | (static_cast<std::uint32_t>(b[2]) << 16), 24);
  } else if constexpr (kFormat == 32) {
    const unsigned char* b = p + 4 * q;
    // The top byte is widened to unsigned before the shift, since shifting it as an int could run
    // into the sign bit.
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
  } else if constexpr (kFormat == 212) {
    const unsigned char* b = p + 3 * (q / 2);
    // The middle byte is shared: its low half is the top of the even sample, its high half the top
    // of the odd one. Bytes 34 F2 FF in hex give 0x234 = 564 and 0xFFF = -1.
    const std::uint32_t v = (q % 2 == 0) ? (b[0] | ((b[1] & 0x0Fu) << 8))
                                         : (((b[1] & 0xF0u) << 4) | b[2]);
    return SignExtend(v, 12);
  } else if constexpr (kFormat == 310) {
    const unsigned char* b = p + 4 * (q / 3);
    const std::uint32_t w0 = b[0] | (b[1] << 8), w1 = b[2] | (b[3] << 8);
    // The first two samples sit in bits 1 to 10 of the two words. The third is split, its low five
    // bits in the top of the first word and its high five in the top of the second; bit 0 of each
    // word is ignored.
    const std::uint32_t v = q % 3 == 0   ? (w0 >> 1) & 0x3FF
                            : q % 3 == 1 ? (w1 >> 1) & 0x3FF
                                         : ((w0 >> 11) & 0x1F) | (((w1 >> 11) & 0x1F) << 5);
    return SignExtend(v, 10);
  } else {
    // A format added to the dispatch in DecodeUnits without a branch here stops the build instead
    // of being read as 311.
    static_assert(kFormat == 311);
    const unsigned char* b = p + 4 * (q / 3);
    const std::uint32_t w = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    // Three 10-bit fields from the low end of one 32-bit word: bits 0 to 9, 10 to 19 and 20 to 29.
    // The top two bits are ignored.
    return SignExtend((w >> (10 * (q % 3))) & 0x3FF, 10);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The header.

std::vector<std::string> WfdbRecordHeader::SignalNames() const {
  std::vector<std::string> names;
  names.reserve(signals.size());
  for (const WfdbSignal& s : signals) names.push_back(s.description);
  return names;
}

// Runs in three steps over one line cursor: the first line that is neither blank nor a comment is
// the record line, then as many signal lines as it states, then the trailing comments. The first
// refusal from a helper is returned as it is.
WfdbHeaderRead ReadWfdbHeader(std::string_view hea) {
  formats::LineCursor lines(hea);
  formats::TextLine line;
  WfdbRecordHeader header;
  std::size_t signals = 0;
  bool haveRecord = false;
  while (lines.Next(line)) {
    if (formats::IsBlank(line.text) || IsComment(line.text)) continue;
    if (auto refused = ReadRecordLine({line.number, line.text}, header, signals)) return *refused;
    haveRecord = true;
    break;
  }
  if (!haveRecord) return HeaderFail(0, 0, "no record line: not a WFDB header");

  // Remembered because the cursor yields no new line at the end of the text; a header with too few
  // signal lines is reported at the last line read.
  std::int64_t lastLine = line.number;
  while (header.signals.size() < signals) {
    if (!lines.Next(line)) {
      return HeaderFail(lastLine, 0,
                        "the record line states " + std::to_string(signals) +
                            " signals, the header describes " + std::to_string(header.signals.size()));
    }
    lastLine = line.number;
    if (formats::IsBlank(line.text) || IsComment(line.text)) continue;
    const std::size_t index = header.signals.size();
    // The reference is valid only until the next emplace_back may move the vector, so it is used
    // within this pass alone. The index was taken before the new element was added.
    WfdbSignal& signal = header.signals.emplace_back();
    if (auto refused = ReadSignalLine({line.number, line.text}, header.name, index, signal)) {
      return *refused;
    }
    // The signal's group: the previous signal's when it names the same file.
    if (index > 0 && header.signals[index - 1].fileName == signal.fileName) {
      // Compares against the first signal of the group and not the neighbour, so that the refusal
      // can name the line that introduced the file.
      const WfdbSignal& first = *std::find_if(header.signals.begin(), header.signals.end(),
                                              [&](const WfdbSignal& s) { return s.group == header.signals[index - 1].group; });
      signal.group = first.group;
      const char* differs = signal.format != first.format         ? "format"
                            : signal.byteOffset != first.byteOffset ? "byte offset"
                            : signal.blockSize != first.blockSize   ? "block size"
                                                                    : nullptr;
      if (differs != nullptr) {
        return HeaderFail(line.number, 0,
                          "signal " + std::to_string(index) + " is stored in " +
                              formats::Quoted(signal.fileName) + " with signal " +
                              std::to_string(&first - header.signals.data()) + " (line " +
                              std::to_string(first.line) + ") but states another " + differs);
      }
    } else {
      // Groups are numbered from 0 in header order and a signal joins only its predecessor's
      // group, so the signals of one group are always neighbours. WfdbSignalFiles relies on that.
      signal.group = index == 0 ? 0 : header.signals[index - 1].group + 1;
      // Stops before the previous signal, whose file name is already known to differ. Null signals
      // (format 0) are exempt on both sides because they store nothing, so their file name may
      // come back later.
      for (std::size_t k = 0; k + 1 < index && signal.format != 0; ++k) {
        if (header.signals[k].fileName == signal.fileName && header.signals[k].format != 0) {
          return HeaderFail(line.number, 1,
                            "the signals of " + formats::Quoted(signal.fileName) +
                                " are not on consecutive lines (line " +
                                std::to_string(header.signals[k].line) + " names it too)");
        }
      }
    }
  }
  // The info strings: the comments after the last signal line.
  while (lines.Next(line)) {
    // Blank lines and other text after the last signal are passed over without a refusal.
    if (!IsComment(line.text)) continue;
    std::string_view text = formats::Trim(line.text);
    // The trim has put the "#" first, so dropping one character removes exactly the mark. A lone
    // "#" yields an empty info string.
    text.remove_prefix(1);
    header.infoStrings.emplace_back(formats::Trim(text));
  }
  WfdbHeaderRead r;
  r.header = std::move(header);
  return r;
}

std::vector<WfdbSignalFile> WfdbSignalFiles(const WfdbRecordHeader& header) {
  std::vector<WfdbSignalFile> files;
  for (std::size_t s = 0; s < header.signals.size(); ++s) {
    const WfdbSignal& signal = header.signals[s];
    if (signal.format == 0) continue;
    // Comparing with the last entry is enough because a group's signals are neighbours. Null
    // signals are skipped before this, so a group made up of them gives no file.
    if (files.empty() || header.signals[files.back().signals.back()].group != signal.group) {
      files.push_back({signal.fileName, signal.line, {}});
    }
    files.back().signals.push_back(s);
  }
  return files;
}

FormatError WfdbSignalFileMissing(const WfdbRecordHeader& header, std::size_t signal,
                                  std::string_view why) {
  // `signal` counts from 0 and must be within the header's signals; the message counts from 1.
  const WfdbSignal& s = header.signals[signal];
  FormatError error;
  error.line = s.line;
  error.column = 1;
  error.message = "signal file " + formats::Quoted(s.fileName, 200) + " of signal " +
                  std::to_string(signal + 1) + " (" + formats::Quoted(s.description) +
                  ") cannot be opened: " + std::string(why);
  return error;
}

std::optional<std::int32_t> WfdbInvalidSample(int format) {
  // The value is the lowest one the format can hold, as SampleAt returns it: for format 80 a byte
  // of 0 gives 0 - 128 = -128. Format 8 stores differences, so no stored value can be reserved,
  // and format 0 stores nothing.
  switch (format) {
    case 80: return -128;
    case 16:
    case 61:
    case 160: return -32768;
    case 24: return -(1 << 23);
    case 32: return std::numeric_limits<std::int32_t>::min();
    case 212: return -2048;
    case 310:
    case 311: return -512;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// The decoder.

WfdbSignalDecoder::WfdbSignalDecoder(const WfdbRecordHeader& header, std::size_t signal,
                                     std::uint64_t fileSize, std::size_t maxSamples) {
  // Plans the whole decoding before a byte arrives: the frame layout, the number of units, the
  // skew and the samples to be given. Any mismatch ends in Fail and an early return, after which
  // Feed and Finish refuse. `signal` must be a valid index.
  const WfdbSignal& s = header.signals[signal];
  format_ = s.format;
  headerLine_ = s.line;
  fileName_ = s.fileName;
  fileSize_ = fileSize;
  offset_ = static_cast<std::uint64_t>(s.byteOffset);
  if (format_ == 0) {
    // Byte -1 says that the refusal belongs to no place in the file.
    Fail(-1, s.line, "signal " + std::to_string(signal + 1) + " (" + formats::Quoted(s.description) +
                         ") is a null signal (format 0): it stores no samples");
    return;
  }

  // The frame: every signal of the group, SPF samples each; this signal's
  // samples start at `first` within it.
  std::uint64_t frame = 0, first = 0;
  // With two signals of 1 and 4 samples per frame, the frame is 5 samples long, and `first` is 0
  // for the one and 1 for the other.
  for (const WfdbSignal& other : header.signals) {
    if (other.group != s.group) continue;
    if (&other == &s) first = frame;
    frame += static_cast<std::uint64_t>(other.samplesPerFrame);
  }
  const std::uint64_t spf = static_cast<std::uint64_t>(s.samplesPerFrame);
  const std::uint64_t group = GroupSamples(format_);
  // A unit is the shortest run of whole frames that ends on a group boundary, so every unit starts
  // on a byte and has the same layout. Three samples per frame in format 212 need 2 frames: 6
  // samples in 9 bytes.
  const std::uint64_t unitFrames = frame % group == 0 ? 1 : group;
  const std::uint64_t unitSamples = unitFrames * frame;
  unitBytes_ = static_cast<std::size_t>(BytesFor(format_, unitSamples));
  for (std::uint64_t j = 0; j < unitFrames; ++j) {
    // picks_ holds the positions of this signal's samples within a unit, in ascending order. For
    // the second of three signals in that 212 example they are 1 and 4.
    for (std::uint64_t i = 0; i < spf; ++i) picks_.push_back(static_cast<std::uint32_t>(j * frame + first + i));
  }

  // Must come before the subtraction below, which would wrap around for a file shorter than the
  // offset.
  if (fileSize < offset_) {
    Fail(static_cast<std::int64_t>(fileSize), s.line,
         "the file has " + std::to_string(fileSize) + " bytes, fewer than the byte offset " +
             std::to_string(offset_) + " that the header states");
    return;
  }
  const std::uint64_t data = fileSize - offset_;
  std::uint64_t frames = 0;
  std::uint64_t tailSamples = 0;
  if (header.length > 0) {
    frames = static_cast<std::uint64_t>(header.length);
    units_ = frames / unitFrames;
    tailSamples = (frames % unitFrames) * frame;
    // No format holds more than one sample a byte: a length beyond the
    // bytes is short, whatever its product (which could overflow).
    const std::uint64_t expected = frames > data + 1
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : units_ * unitBytes_ + BytesFor(format_, tailSamples);
    // Two last samples of format 311 may also take 3 bytes.
    const bool short311 = format_ == 311 && tailSamples % 3 == 2 && data + 1 == expected;
    // A stated length has to match the file exactly: missing bytes and surplus bytes are both
    // refused, each at the byte where the two part.
    if (data != expected && !short311) {
      const std::string stated = std::to_string(header.length) + " samples per signal that the record line states";
      if (data < expected) {
        const std::uint64_t held = (data / unitBytes_) * unitFrames;
        Fail(static_cast<std::int64_t>(fileSize), s.line,
             "the file ends at byte " + std::to_string(fileSize) + ", in frame " +
                 std::to_string(held + 1) + " of the " + stated + ": it is cut short");
      } else {
        Fail(static_cast<std::int64_t>(offset_ + expected), s.line,
             "the file has " + std::to_string(data - expected) + " bytes more than the " + stated +
                 " (" + std::to_string(offset_ + expected) + " bytes): the sizes do not add up");
      }
      return;
    }
  } else {
    // No length: the file's size gives it, in whole frames.
    units_ = data / unitBytes_;
    const std::uint64_t rest = data % unitBytes_;
    // The last unit's whole frames whose samples take those bytes (the
    // most, where a 310 or 311 group's padding leaves two readings).
    std::optional<std::uint64_t> tail;
    // For one signal in format 212 a unit is 2 frames in 3 bytes. With 8 bytes of data there are 2
    // units and 2 bytes left; j = 1 needs exactly 2, so the tail is 1 sample and the record 5
    // frames. One byte left would match nothing and be refused.
    for (std::uint64_t j = 0; j < unitFrames; ++j) {
      const std::uint64_t t = j * frame;
      const std::uint64_t bytes = BytesFor(format_, t);
      if (bytes == rest || (format_ == 311 && t % 3 == 2 && bytes == rest + 1)) tail = t;
    }
    if (!tail) {
      Fail(static_cast<std::int64_t>(offset_ + units_ * unitBytes_), s.line,
           "the file's " + std::to_string(data) + " bytes of samples end inside a frame of " +
               std::to_string(frame) + " samples in format " + std::to_string(format_) +
               ": the sizes do not add up");
      return;
    }
    tailSamples = *tail;
    frames = units_ * unitFrames + tailSamples / frame;
  }
  tailBytes_ = static_cast<std::size_t>(data - units_ * unitBytes_);
  // Because picks_ ascends, the picks below tailSamples are its first tailPicks_ entries, so
  // Finish can decode the tail by passing a smaller count.
  tailPicks_ = static_cast<std::size_t>(
      std::count_if(picks_.begin(), picks_.end(), [&](std::uint32_t q) { return q < tailSamples; }));

  // WFDB's deskewing: the skew in samples, rounded to frames.
  const std::uint64_t skewFrames =
      static_cast<std::uint64_t>(static_cast<double>(s.skew) / static_cast<double>(spf) + 0.5);
  // A skew of 3 samples at 2 per frame is 1.5 + 0.5 = 2 frames, so 4 samples are dropped. The min
  // makes a skew longer than the record give no samples instead of wrapping the subtraction below.
  skipSamples_ = std::min(skewFrames, frames) * spf;
  const std::uint64_t given = frames * spf - skipSamples_;
  if (given > maxSamples) {
    const std::uint64_t beyond = skipSamples_ + maxSamples;  // the channel's sample
    // Turns the channel's sample number into its place among all the signals' samples. With 2
    // samples per frame, frames of 5 and first = 1, channel sample 1000 is stream sample 500 * 5 +
    // 1 = 2501.
    const std::uint64_t stream = (beyond / spf) * frame + first + beyond % spf;
    Fail(static_cast<std::int64_t>(offset_ + ByteOfSample(format_, stream)), s.line,
         "more than " + std::to_string(maxSamples) + " samples in signal " + std::to_string(signal + 1));
    return;
  }
  outputSamples_ = static_cast<std::size_t>(given);
  // The checksum is taken up only when the record line states a length; otherwise Finish compares
  // nothing.
  if (header.length > 0 && s.checksum) checksum_ = s.checksum;
  level_ = s.initialValue;
}

// Always returns false, so a caller can record the error and leave in one statement. The file's
// name is put in front of the message when there is one.
bool WfdbSignalDecoder::Fail(std::int64_t byte, std::int64_t line, std::string message) {
  error_.byte = byte;
  error_.line = line;
  error_.message = fileName_.empty() ? std::move(message)
                                     : formats::Quoted(fileName_, 200) + ": " + message;
  return false;
}

namespace {

// Decodes `units` units at `bytes`, `count` of the signal's samples from
// each. Stops early only where a format 8 sample leaves 32 bits, and
// returns the units decoded.
template <int kFormat>
std::size_t DecodeUnitsAs(const unsigned char* bytes, std::size_t units, std::size_t unitBytes,
                          const std::uint32_t* picks, std::size_t count, std::int64_t& level,
                          std::uint64_t& seen, std::uint32_t& sum, std::uint64_t skip,
                          std::vector<std::int32_t>& out) {
  // The sum and the format 8 level take in the skipped samples as well: the checksum covers the
  // stored signal, and a later level depends on all the differences before it. Only the output
  // leaves them out.
  std::size_t u = 0;
  // The units that hold the skew's samples, one sample at a time.
  for (; u < units && seen < skip; ++u, bytes += unitBytes) {
    for (std::size_t k = 0; k < count; ++k) {
      std::int64_t v = SampleAt<kFormat>(bytes, picks[k]);
      if constexpr (kFormat == 8) {
        // The level is kept in 64 bits, so adding one difference to a value within 32 bits cannot
        // overflow before the range test.
        v = level += v;
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
          return u;
        }
      }
      sum += static_cast<std::uint32_t>(v);
      // Tested per sample because the skew may end inside a unit. With one signal in format 212
      // and a skew of 1, the unit's first sample is dropped and its second is given.
      if (seen++ >= skip) out.push_back(static_cast<std::int32_t>(v));
    }
  }
  // The rest, every sample given: written in place.
  const std::size_t start = out.size();
  // Makes room for every remaining sample at once, so the output has to be cut back if the loop
  // stops early.
  out.resize(start + (units - u) * count);
  std::int32_t* to = out.data() + start;
  std::uint32_t total = sum;
  for (; u < units; ++u, bytes += unitBytes) {
    for (std::size_t k = 0; k < count; ++k) {
      std::int64_t v = SampleAt<kFormat>(bytes, picks[k]);
      if constexpr (kFormat == 8) {
        v = level += v;
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
          // Drops the room not yet written, keeping the samples decoded before the bad one. The
          // count below reads out.size() and so has to follow this line.
          out.resize(static_cast<std::size_t>(to - out.data()));
          seen += out.size() - start;
          sum = total;
          return u;
        }
      }
      // Unsigned arithmetic wraps modulo 2^32, which leaves the low 16 bits, the part Finish
      // compares, exact for a signal of any length.
      total += static_cast<std::uint32_t>(v);
      *to++ = static_cast<std::int32_t>(v);
    }
  }
  seen += static_cast<std::uint64_t>(to - (out.data() + start));
  sum = total;
  return units;
}

}  // namespace

bool WfdbSignalDecoder::DecodeUnits(const unsigned char* bytes, std::size_t units, std::size_t count,
                                    std::vector<std::int32_t>& out) {
  std::size_t done = 0;
  const std::uint32_t* picks = picks_.data();
// Maps the run-time format to the matching instance of DecodeUnitsAs, once per call and not once
// per sample.
#define VESK_DECODE_AS(F)                                                                        \
  case F:                                                                                        \
    done = DecodeUnitsAs<F>(bytes, units, unitBytes_, picks, count, level_, seen_, sum_,        \
                            skipSamples_, out);                                                  \
    break;
  switch (format_) {
    VESK_DECODE_AS(8)
    VESK_DECODE_AS(16)
    VESK_DECODE_AS(24)
    VESK_DECODE_AS(32)
    VESK_DECODE_AS(61)
    VESK_DECODE_AS(80)
    VESK_DECODE_AS(160)
    VESK_DECODE_AS(212)
    VESK_DECODE_AS(310)
    VESK_DECODE_AS(311)
    default: break;
  }
#undef VESK_DECODE_AS
  // Advanced before the failure test, so that the byte reported is the start of the unit holding
  // the bad sample.
  decodedUnits_ += done;
  if (done < units) {
    return Fail(static_cast<std::int64_t>(offset_ + decodedUnits_ * unitBytes_), headerLine_,
                "a format 8 sample beyond 32 bits: the differences do not describe a signal");
  }
  return true;
}

// Takes the file in blocks of any size, in order, and appends the samples to the output. fed_
// counts the bytes consumed, decodedUnits_ the units finished, and carry_ holds the bytes of a
// unit still incomplete.
bool WfdbSignalDecoder::Feed(std::string_view block, std::vector<std::int32_t>& samples) {
  if (!ok()) return false;
  // fed_ does not exceed fileSize_, because this test comes before any byte is taken, so the
  // subtraction cannot wrap.
  if (block.size() > fileSize_ - fed_) {
    return Fail(static_cast<std::int64_t>(fileSize_), headerLine_,
                "more bytes than the file's size of " + std::to_string(fileSize_));
  }
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  std::size_t n = block.size();
  // The preamble may itself span several blocks; each call skips what it has of it.
  if (fed_ < offset_) {  // the preamble before the first frame
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(n, offset_ - fed_));
    p += skip;
    n -= skip;
    fed_ += skip;
  }
  while (n > 0) {
    if (decodedUnits_ == units_) {  // the last, partial unit: decoded by Finish
      carry_.append(reinterpret_cast<const char*>(p), n);
      fed_ += n;
      break;
    }
    // With 3-byte units and blocks of 4 and 5 bytes, the first block gives one unit and leaves 1
    // byte here. The second adds 2 to complete that unit, and its last 3 bytes are decoded
    // directly.
    if (!carry_.empty() || n < unitBytes_) {  // a unit that spans blocks
      const std::size_t take = std::min(n, unitBytes_ - carry_.size());
      carry_.append(reinterpret_cast<const char*>(p), take);
      p += take;
      n -= take;
      fed_ += take;
      if (carry_.size() == unitBytes_) {
        if (!DecodeUnits(reinterpret_cast<const unsigned char*>(carry_.data()), 1, picks_.size(),
                         samples)) {
          return false;
        }
        carry_.clear();
      }
      continue;
    }
    // The limit of remaining units matters where the tail is as long as a full unit: 5 samples of
    // format 310 are one unit and a tail of 2 samples, both 4 bytes. Without it the tail would
    // yield a third sample.
    const std::size_t whole =
        static_cast<std::size_t>(std::min<std::uint64_t>(n / unitBytes_, units_ - decodedUnits_));
    if (!DecodeUnits(p, whole, picks_.size(), samples)) return false;
    p += whole * unitBytes_;
    n -= whole * unitBytes_;
    fed_ += whole * unitBytes_;
  }
  return true;
}

// To be called once, after the last Feed. It decodes the partial unit, if any, and then checks the
// sum, which is complete only at that point.
bool WfdbSignalDecoder::Finish(std::vector<std::int32_t>& samples) {
  if (!ok()) return false;
  if (fed_ != fileSize_) {
    return Fail(static_cast<std::int64_t>(fed_), headerLine_,
                "the file ended after " + std::to_string(fed_) + " of its " +
                    std::to_string(fileSize_) + " bytes");
  }
  if (tailPicks_ > 0) {
    std::string unit = carry_;
    // DecodeUnits expects a full unit, so the copy is padded with zeros. The padding yields no
    // samples, since only the first tailPicks_ picks are read.
    unit.resize(unitBytes_, '\0');
    const std::uint64_t units = decodedUnits_;
    if (!DecodeUnits(reinterpret_cast<const unsigned char*>(unit.data()), 1, tailPicks_, samples)) {
      return false;
    }
    // DecodeUnits has counted the tail as a unit; putting the count back keeps decodedUnits_ a
    // count of whole units.
    decodedUnits_ = units;
  }
  // Compares the low 16 bits only, so a header may state the checksum signed or unsigned: -1 and
  // 65535 agree. The message shows the sum in its signed form.
  if (checksum_ && (sum_ & 0xFFFFu) != (static_cast<std::uint32_t>(*checksum_) & 0xFFFFu)) {
    const auto sum16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum_ & 0xFFFFu));
    return Fail(-1, headerLine_,
                "the samples sum to " + std::to_string(sum16) + " (16 bits), the header's checksum is " +
                    std::to_string(*checksum_) + ": the file does not hold the samples it describes");
  }
  return true;
}

WfdbSignalRead ReadWfdbSignal(const WfdbRecordHeader& header, std::size_t signal,
                              std::string_view file, std::size_t maxSamples) {
  WfdbSignalRead r;
  WfdbSignalDecoder decoder(header, signal, file.size(), maxSamples);
  if (decoder.ok()) r.samples.reserve(decoder.sampleCount());
  // Feeds the whole file as one block. If the constructor refused, Feed returns false at once and
  // the error reported is the constructor's. Samples decoded before a failure are cleared, so a
  // refused signal comes back empty.
  if (!decoder.Feed(file, r.samples) || !decoder.Finish(r.samples)) {
    r.error = decoder.error();
    r.samples.clear();
  }
  return r;
}

}  // namespace vesk
