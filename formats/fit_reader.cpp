// FIT files. See fit_reader.h.

#include "formats/fit_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace vesk {
namespace {

// The CRC of every byte value, from the polynomial: one table step a byte.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr std::uint8_t kCompressedTimestamp = 0x80;
constexpr std::uint8_t kDefinition = 0x40;
constexpr std::uint8_t kDeveloperData = 0x20;
// Base type numbers (bits 0-4 of a field's base type).
constexpr std::uint8_t kUint16 = 0x04, kUint32 = 0x06, kByte = 0x0D;
constexpr std::uint16_t kUnused = 0xFFFF;
// Field numbers: every message's timestamp; file_id's time_created; hr's
// event_timestamp (uint32 array, 1/1024 s) and event_timestamp_12 (bytes:
// 12-bit steps of event_timestamp).
constexpr std::uint16_t kFileIdMessage = 0;
constexpr std::uint8_t kTimestampField = 253, kTimeCreatedField = 4;
constexpr std::uint8_t kHrEventTimestamp = 9, kHrEventTimestamp12 = 10;

// What a local message type's last definition says, as far as reading
// needs it: the data message's size, and where the fields read are in it.
struct LocalType {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  bool defined = false;
  bool bigEndian = false;
  std::uint16_t global = 0;
  std::size_t size = 0;        // the bytes after the record header
  std::size_t timeOffset = 0;  // of the interval field in them
  std::size_t timeCount = 0;   // uint16 entries in it; 0: none
  bool beatIntervals = false;  // beat_intervals rather than hrv
  // hr: event_timestamp (uint32 entries) and event_timestamp_12 (bytes);
  // hrTimes when the definition lists either, readable or not.
  bool hrTimes = false;
  std::size_t eventOffset = 0, eventCount = 0;
  std::size_t packedOffset = 0, packedBytes = 0;
  // A clock time of 4 bytes: the timestamp (field 253) of any message, and
  // file_id's time_created.
  std::size_t timestamp = kNone, timeCreated = kNone;
};

// The time of the last beat of hr messages, in 1/1024 s on the strap's
// clock (modulo 2^32, as the field stores it). A full event_timestamp sets
// it; each 12-bit entry of event_timestamp_12 moves it on by its step from
// the entry before, as the profile's accumulated components do:
// time += (entry - last entry) mod 2^12.
class BeatClock {
 public:
  // A full time: the beat's own, and the base of the entries after it.
  void Full(std::uint32_t time) {
    last12_ = time & 0xFFF;
    running_ = time;
    started_ = true;
  }
  // A 12-bit entry; one that no full time came before starts the clock.
  void Packed(std::uint32_t entry) {
    if (!started_) Full(entry);
    running_ += (entry - last12_) & 0xFFF;
    last12_ = entry;
  }
  std::uint32_t time() const { return running_; }

 private:
  std::uint32_t running_ = 0, last12_ = 0;
  bool started_ = false;
};

// Where a kind of message puts its intervals, and how many entries of it
// were the unused value, which the reader drops.
struct Source {
  Recording rec;
  std::size_t messages = 0;  // messages of the kind that held an entry
  std::size_t unused = 0;    // entries dropped
  std::size_t repeated = 0;  // hr: beat times equal to the one before, dropped
  std::size_t room = 0;      // the values the file can hold at most
};

class Decoder {
 public:
  Decoder(std::string_view data, std::size_t maxValues) : data_(data), maxValues_(maxValues) {}

  RecordingRead Run();

 private:
  std::uint8_t Byte(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }
  std::uint16_t U16(std::size_t at, bool big) const {
    return big ? static_cast<std::uint16_t>(Byte(at) << 8 | Byte(at + 1))
               : static_cast<std::uint16_t>(Byte(at + 1) << 8 | Byte(at));
  }
  std::uint32_t U32(std::size_t at, bool big = false) const {
    if (big) return static_cast<std::uint32_t>(U16(at, true)) << 16 | U16(at + 2, true);
    return static_cast<std::uint32_t>(Byte(at)) | static_cast<std::uint32_t>(Byte(at + 1)) << 8 |
           static_cast<std::uint32_t>(Byte(at + 2)) << 16 |
           static_cast<std::uint32_t>(Byte(at + 3)) << 24;
  }

  // Reads the file that starts at `at`; returns the byte after its CRC, or
  // 0 with `error_` set.
  std::size_t File(std::size_t at);
  // The definition message at `at` (its record header) of records ending at
  // `end`; returns the byte after it, or 0.
  std::size_t Definition(std::size_t at, std::size_t end);
  // The data message at `at` of local type `type`; returns the byte after
  // it, or 0.
  std::size_t Data(std::size_t at, std::size_t end, const LocalType& type);
  // The beats of the hr message at `at` whose fields start at `fields`.
  bool HrBeats(std::size_t at, std::size_t fields, const LocalType& type);
  // The room for all of `source`'s values at once, made by its first
  // message (only the pages written to are used).
  static void MakeRoom(Source& source) {
    if (source.rec.intervals.capacity() != 0) return;
    source.rec.intervals.reserve(source.room);
    source.rec.sources.reserve(source.room);
  }
  // Appends `value` ms, of the message at `at`, to `source`; false beyond
  // maxValues. Once a value: inlined into the loops that call it.
  [[gnu::always_inline]] bool Add(Source& source, double value, std::size_t at) {
    if (source.rec.intervals.size() == maxValues_) return TooMany(at);
    source.rec.intervals.push_back(value);
    source.rec.sources.push_back(static_cast<std::int64_t>(at));
    return true;
  }
  bool TooMany(std::size_t at) {
    Fail(at, "more than " + std::to_string(maxValues_) + " values");
    return false;
  }

  std::size_t Fail(std::size_t at, std::string message) {
    error_.byte = static_cast<std::int64_t>(at);
    error_.message = std::move(message);
    return 0;
  }

  std::string_view data_;
  std::size_t maxValues_;
  std::array<LocalType, 16> types_;
  Source hrv_, beatIntervals_, hr_;  // each in file order
  BeatClock clock_;
  std::optional<std::uint32_t> lastBeat_;  // of hr messages
  // The first hr field that cannot hold beat times: the file's refusal
  // when its beats are to come from hr messages.
  FormatError hrError_;
  std::optional<std::uint32_t> timeCreated_, firstTimestamp_;
  FormatError error_;
};

std::string Hex(unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = value > 0xFF ? 12 : 4; shift >= 0; shift -= 4)
    text += kHex[(value >> shift) & 15];
  return text;
}

// "1 hrv message", "3 hr messages".
std::string Count(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// FIT's date_time: seconds since 1989-12-31T00:00:00 UTC; values below
// 0x10000000 count from the device's power-up instead and are no clock.
constexpr std::int64_t kFitEpoch = 631'065'600;  // in seconds since 1970
constexpr std::uint32_t kFitFirstClock = 0x10000000;
bool IsClock(std::uint32_t t) { return t >= kFitFirstClock && t != 0xFFFFFFFF; }

RecordingRead Decoder::Run() {
  if (!LooksLikeFit(data_)) {
    Fail(0, "not a FIT file: no header of 12 or 14 bytes with \".FIT\" at bytes 8 to 11");
    return RecordingRead{std::nullopt, error_};
  }
  // An hrv or beat_intervals interval takes two bytes of the file at least,
  // an hr beat 12 bits: the room each kind's first value makes (Add).
  hrv_.room = beatIntervals_.room = std::min(data_.size() / 2, maxValues_ + 1);
  hr_.room = std::min(data_.size() / 3 * 2 + 2, maxValues_ + 1);
  std::size_t files = 0;
  for (std::size_t at = 0; at < data_.size(); ++files) {
    at = File(at);
    if (at == 0) return RecordingRead{std::nullopt, error_};
  }

  // Phase 3: the messages that give the intervals, in this order of
  // preference.
  const auto [source, kind] =
      hrv_.messages > 0            ? std::pair{&hrv_, "hrv message"}
      : beatIntervals_.messages > 0 ? std::pair{&beatIntervals_, "beat_intervals message"}
      : hr_.messages > 0            ? std::pair{&hr_, "hr message"}
                                    : std::pair{&hrv_, "hrv message"};
  if (source == &hr_ && !hrError_.message.empty()) return RecordingRead{std::nullopt, hrError_};
  const std::size_t count = source->rec.intervals.size();
  // The entries that mark "no value": 0xFFFF in hrv and beat_intervals,
  // all bits set in hr's times.
  std::string unused =
      source->unused == 0 ? ""
                          : std::to_string(source->unused) +
                                (source->unused == 1 ? " unused entry" : " unused entries") +
                                (source == &hr_ ? " (all bits set)" : " (0xFFFF)") + " dropped";
  if (source->repeated > 0) {
    unused += (unused.empty() ? "" : ", ") + std::to_string(source->repeated) +
              (source->repeated == 1 ? " repeated beat time" : " repeated beat times") +
              " dropped";
  }
  if (count < 2) {
    if (source->messages == 0) {
      Fail(data_.size(),
           std::string(kNoFitIntervals) + " (" + Count(count, "interval") +
               "): the device did not record them. A watch logs R-R intervals only when its "
               "HRV or R-R logging is on, which most leave off: turn it on in the watch's "
               "settings (or its app's) for recording activities, often named \"Log HRV\" or "
               "\"HRV logging\", wear a chest strap that sends R-R intervals, and record again");
    } else {
      Fail(data_.size(), std::string(kNoFitIntervals) + " (" + Count(count, "interval") +
                             " in " + Count(source->messages, kind) +
                             (unused.empty() ? "" : ", " + unused) +
                             "): too few to resample, which takes 2 at least");
    }
    return RecordingRead{std::nullopt, error_};
  }
  Recording rec = std::move(source->rec);
  rec.format = RecordingFormat::Fit;
  rec.sourceKind = SourceKind::Byte;
  rec.statedUnitsPerSecond = 1000;
  rec.note = "from " + (source == &hr_ ? "the beat times of " : std::string()) +
             Count(source->messages, kind) +
             (files > 1 ? " in " + Count(files, "chained file") : "") +
             (unused.empty() ? "" : ", " + unused);
  if (const std::optional<std::uint32_t> t = timeCreated_ ? timeCreated_ : firstTimestamp_) {
    rec.start = StartTimeOfSeconds(kFitEpoch + *t, true);
  }
  RecordingRead r;
  r.recording = std::move(rec);
  return r;
}

std::size_t Decoder::File(std::size_t at) {
  // Phase 1: the header, its CRC, and the file's CRC over it and the records.
  if (!LooksLikeFit(data_.substr(at))) {
    return Fail(at, at + 12 > data_.size()
                        ? "a FIT header needs 12 bytes; the file ends after " +
                              std::to_string(data_.size() - at)
                        : "not the header of a next FIT file after the one before");
  }
  const std::size_t headerSize = Byte(at);
  if (at + headerSize > data_.size()) return Fail(at, "the FIT header is cut short");
  if (headerSize == 14) {
    const std::uint16_t stated = U16(at + 12, false);
    if (stated != 0 && stated != FitCrc(data_.substr(at, 12))) {
      return Fail(at + 12, "the header's CRC does not match its bytes: the file is corrupted");
    }
  }
  const std::size_t records = U32(at + 4);
  const std::size_t end = at + headerSize + records;
  if (end + 2 > data_.size()) {
    return Fail(data_.size(), "the file is cut short: its header announces " +
                                  std::to_string(records) + " bytes of records and a CRC, " +
                                  std::to_string(data_.size() - at - headerSize) + " bytes follow");
  }
  if (FitCrc(data_.substr(at, end - at)) != U16(end, false)) {
    return Fail(end, "the file's CRC does not match its bytes: the file is corrupted");
  }

  // Phase 2: the records, each definition for the data messages after it.
  types_ = {};
  for (std::size_t p = at + headerSize; p < end;) {
    const std::uint8_t header = Byte(p);
    if ((header & kCompressedTimestamp) != 0) {
      const LocalType& type = types_[(header >> 5) & 3];
      if (!type.defined) {
        return Fail(p, "local message type " + std::to_string((header >> 5) & 3) +
                           " is used before its definition");
      }
      p = Data(p, end, type);
    } else if ((header & kDefinition) != 0) {
      p = Definition(p, end);
    } else {
      const LocalType& type = types_[header & 15];
      if (!type.defined) {
        return Fail(p, "local message type " + std::to_string(header & 15) +
                           " is used before its definition");
      }
      p = Data(p, end, type);
    }
    if (p == 0) return 0;
  }
  return end + 2;
}

std::size_t Decoder::Definition(std::size_t at, std::size_t end) {
  const std::uint8_t header = Byte(at);
  const auto pastTheRecords = [&] {
    return Fail(at, "the definition message runs past the records, which end at byte " +
                        std::to_string(end));
  };
  if (at + 6 > end) return pastTheRecords();
  const std::uint8_t architecture = Byte(at + 2);
  if (architecture > 1) {
    return Fail(at + 2, "architecture " + std::to_string(architecture) +
                            " in a definition message: 0 (little-endian) or 1 (big-endian)");
  }
  LocalType type;
  type.defined = true;
  type.bigEndian = architecture == 1;
  type.global = U16(at + 3, type.bigEndian);
  const std::size_t fields = Byte(at + 5);
  std::size_t p = at + 6;
  if (p + 3 * fields > end) return pastTheRecords();
  const bool hrv = type.global == kFitHrvMessage;
  const bool beats = type.global == kFitBeatIntervalsMessage;
  const bool hr = type.global == kFitHrMessage;
  const std::uint8_t timeField = hrv ? 0 : 1;
  bool event = false, packed = false;  // hr's fields, the first of each
  for (std::size_t k = 0; k < fields; ++k, p += 3) {
    const std::uint8_t number = Byte(p), size = Byte(p + 1), base = Byte(p + 2);
    const std::uint8_t baseNumber = base & 0x1F;
    if ((hrv || beats) && number == timeField && type.timeCount == 0) {
      if (baseNumber != kUint16 || size % 2 != 0) {
        return Fail(p, std::string(hrv ? "hrv" : "beat_intervals") + " field " +
                           std::to_string(timeField) + " (time) of base type " + Hex(base) +
                           " and " + std::to_string(size) +
                           " bytes, not an array of uint16 (0x84)");
      }
      type.timeOffset = type.size;
      type.timeCount = size / 2;
      type.beatIntervals = beats;
    }
    if (hr && (number == kHrEventTimestamp || number == kHrEventTimestamp12) &&
        !(number == kHrEventTimestamp ? event : packed)) {
      const bool full = number == kHrEventTimestamp;
      (full ? event : packed) = true;
      type.hrTimes = true;
      const bool fits = full ? baseNumber == kUint32 && size % 4 == 0 : baseNumber == kByte;
      if (!fits && hrError_.message.empty()) {
        hrError_.byte = static_cast<std::int64_t>(p);
        hrError_.message = std::string("hr field ") + std::to_string(number) +
                           (full ? " (event_timestamp)" : " (event_timestamp_12)") +
                           " of base type " + Hex(base) + " and " + std::to_string(size) +
                           (full ? " bytes, not an array of uint32 (0x86)"
                                 : " bytes, not an array of bytes (0x0D)");
      } else if (fits && full) {
        type.eventOffset = type.size;
        type.eventCount = size / 4;
      } else if (fits) {
        type.packedOffset = type.size;
        type.packedBytes = size;
      }
    }
    // A clock time: a message's timestamp, file_id's time_created.
    const bool clock = size == 4 && baseNumber == kUint32;
    if (clock && number == kTimestampField && type.timestamp == LocalType::kNone) {
      type.timestamp = type.size;
    }
    if (clock && type.global == kFileIdMessage && number == kTimeCreatedField &&
        type.timeCreated == LocalType::kNone) {
      type.timeCreated = type.size;
    }
    type.size += size;
  }
  if ((header & kDeveloperData) != 0) {
    if (p + 1 > end) return pastTheRecords();
    const std::size_t developerFields = Byte(p++);
    if (p + 3 * developerFields > end) return pastTheRecords();
    for (std::size_t k = 0; k < developerFields; ++k, p += 3) type.size += Byte(p + 1);
  }
  types_[header & 15] = type;
  return p;
}

std::size_t Decoder::Data(std::size_t at, std::size_t end, const LocalType& type) {
  if (at + 1 + type.size > end) {
    return Fail(at, "the data message of " + std::to_string(type.size) +
                        " bytes runs past the records, which end at byte " + std::to_string(end));
  }
  const std::size_t fields = at + 1;
  // The first clock time of each kind.
  const auto clock = [&](std::size_t offset, std::optional<std::uint32_t>& first) {
    if (first || offset == LocalType::kNone) return;
    if (const std::uint32_t t = U32(fields + offset, type.bigEndian); IsClock(t)) first = t;
  };
  clock(type.timestamp, firstTimestamp_);
  clock(type.timeCreated, timeCreated_);
  if (type.global == kFitHrvMessage || type.global == kFitBeatIntervalsMessage) {
    Source& source = type.global == kFitHrvMessage ? hrv_ : beatIntervals_;
    ++source.messages;
    MakeRoom(source);
    const std::size_t first = fields + type.timeOffset;
    for (std::size_t k = 0; k < type.timeCount; ++k) {
      const std::uint16_t value = U16(first + 2 * k, type.bigEndian);
      if (value == kUnused) {
        ++source.unused;
        continue;
      }
      if (!Add(source, value, at)) return 0;  // 1/1000 s: ms
    }
  }
  if (type.global == kFitHrMessage && !HrBeats(at, fields, type)) return 0;
  return at + 1 + type.size;
}

bool Decoder::HrBeats(std::size_t at, std::size_t fields, const LocalType& type) {
  if (!type.hrTimes) return true;
  ++hr_.messages;
  MakeRoom(hr_);
  // Each beat after the first ends an interval: 1/1024 s to ms, exactly. A
  // time equal to the one before is no beat: a strap pads the last message
  // of a recording with its last entry.
  const auto beat = [&](std::uint32_t time) {
    if (lastBeat_ && time == *lastBeat_) {
      ++hr_.repeated;
      return true;
    }
    if (lastBeat_ &&
        !Add(hr_, static_cast<std::uint32_t>(time - *lastBeat_) * 1000.0 / 1024.0, at)) {
      return false;
    }
    lastBeat_ = time;
    return true;
  };
  // The full times first, then the packed ones after them (the profile
  // expands components once the message's own fields are read).
  for (std::size_t k = 0; k < type.eventCount; ++k) {
    const std::uint32_t time = U32(fields + type.eventOffset + 4 * k, type.bigEndian);
    if (time == 0xFFFFFFFF) {
      ++hr_.unused;
      continue;
    }
    clock_.Full(time);
    if (!beat(time)) return false;
  }
  // event_timestamp_12: 12-bit entries packed from the lowest bit of the
  // first byte on, ten at most; a field of all 0xFF bytes holds none.
  const std::size_t packed = fields + type.packedOffset;
  const std::size_t entries = std::min<std::size_t>(10, type.packedBytes * 8 / 12);
  bool none = true;
  for (std::size_t k = 0; k < type.packedBytes; ++k) none = none && Byte(packed + k) == 0xFF;
  if (none) {
    hr_.unused += entries;
    return true;
  }
  for (std::size_t j = 0; j < entries; ++j) {
    const std::size_t b = packed + 3 * j / 2;
    const std::uint32_t entry = j % 2 == 0 ? Byte(b) | (Byte(b + 1) & 0x0Fu) << 8
                                           : Byte(b) >> 4 | static_cast<std::uint32_t>(Byte(b + 1)) << 4;
    clock_.Packed(entry);
    if (!beat(clock_.time())) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeFit(std::string_view start) {
  return start.size() >= 12 && (start[0] == 12 || start[0] == 14) && start.substr(8, 4) == ".FIT";
}

std::uint16_t FitCrc(std::string_view bytes, std::uint16_t crc) {
  for (const char c : bytes) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^
                                     kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF]);
  }
  return crc;
}

RecordingRead ReadFit(std::string_view data, std::size_t maxValues) {
  return Decoder(data, maxValues).Run();
}

}  // namespace vesk
