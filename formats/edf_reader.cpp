// EDF, EDF+, BDF and BDF+ files. See edf_reader.h.

#include "formats/edf_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "formats/text_helpers.h"
#include "formats/text_lines.h"

namespace vesk {
namespace {

// Turns the bytes of an EDF or BDF file into a checked header, the samples of one chosen signal,
// and the annotations and record onsets of the plus variants. ReadEdfHeader validates the fixed
// fields, then the per-signal ones, and works out where each signal's bytes lie in a record.
// EdfDecoder relies on that layout: Feed takes the file in order from byte 0, in blocks of any
// size, and Finish must follow the last block to notice a short file. Annotation bytes are
// gathered until their record is complete and then parsed. ReadEdf runs the whole sequence over a
// file held in memory.
constexpr std::int64_t kMaxRecordBytes = std::int64_t{64} << 20;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// ---------------------------------------------------------------------------
// Phase 1: the header's fields.

EdfHeaderRead HeaderFail(std::int64_t byte, std::string message) {
  // The header member stays unset, which is how ReadEdf tells a refusal from a success.
  EdfHeaderRead r;
  r.error.byte = byte;
  r.error.message = std::move(message);
  return r;
}

// A field without the spaces (and NULs, which some writers pad with) after it.
std::string_view Field(std::string_view bytes, std::size_t at, std::size_t size) {
  // The result is a view into `bytes`, so whatever outlives the buffer must be copied, as the
  // header's strings are. `at` must not lie beyond the end of `bytes`, or substr throws; a field
  // of blanks comes back empty.
  std::string_view f = bytes.substr(at, size);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  return f;
}

// "[sign]digits[.digits]" (the sign only when `signed_`) in nanoseconds,
// decimals beyond the ninth dropped; nothing beyond about 292 years.
std::optional<std::int64_t> ParseSecondsNs(std::string_view text, bool signed_) {
  // "+1.25" splits into whole "1" and fraction "25"; the fraction gives 2 * 100,000,000 + 5 *
  // 10,000,000 = 250,000,000, so the result is 1,250,000,000 ns.
  bool negative = false;
  if (signed_) {
    // A signed value must carry its sign: "5" is refused here, while "+5" is refused by the digit
    // check when `signed_` is false.
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // all_of accepts an empty string, so emptiness is tested separately: ".5" and "5." are both
  // refused, but "5" without a dot passes with an empty fraction.
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (dot != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  const auto seconds = formats::ParseInteger<std::int64_t>(whole);
  // The 1 taken off the limit leaves room for the fraction, which is under one second, so the sum
  // below cannot overflow.
  if (!seconds || *seconds > std::numeric_limits<std::int64_t>::max() / kNsPerSecond - 1) return std::nullopt;
  std::int64_t ns = 0;
  std::int64_t scale = kNsPerSecond / 10;
  // `scale` reaches 0 after nine digits, which ends the loop and drops the rest without rounding.
  for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) ns += (fraction[i] - '0') * scale;
  const std::int64_t total = *seconds * kNsPerSecond + ns;
  return negative ? -total : total;
}

std::optional<int> TwoDigits(std::string_view text) {
  // Both characters must be digits, so a field padded with a space, such as " 5", is refused.
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

// The year of an EDF+ recording field "Startdate dd-MMM-yyyy ...".
std::optional<int> YearOfRecordingField(std::string_view recording) {
  const std::vector<std::string_view> words = formats::Words(recording);
  // "02-MAR-2002" has 11 characters, and its year starts at index 7. A shorter word, such as a
  // lone "X", gives no year.
  if (words.size() < 2 || words[0] != "Startdate" || words[1].size() != 11) return std::nullopt;
  const auto year = formats::ParseInteger<int>(words[1].substr(7));
  if (!year || *year < 1985) return std::nullopt;
  return year;
}

// The signal headers of `bytes` into h.signals; a refusal otherwise.
std::optional<EdfHeaderRead> ReadSignalHeaders(std::string_view bytes, EdfHeader& h, std::size_t ns) {
  // Each field of every signal in turn: the byte of field `start` (its
  // offset per signal) of signal i.
  const auto at = [&](std::size_t start, std::size_t width, std::size_t i) {
    // The header holds one field for all signals before the next field begins, so an offset per
    // signal is multiplied by `ns`. With two signals, the physical minimum (start 104, width 8) of
    // the second lies at 256 + 104 * 2 + 8 = 472.
    return kEdfFixedHeaderBytes + start * ns + width * i;
  };
  const bool bdf = h.BytesPerSample() == 3;
  const std::int64_t lowest = bdf ? -(1 << 23) : -32768;
  const std::int64_t highest = bdf ? (1 << 23) - 1 : 32767;
  // Grows signal by signal in the loop; at each turn it is the byte in the record where the
  // current signal begins.
  h.recordBytes = 0;
  bool anyAnnotations = false, anySamples = false;
  for (std::size_t i = 0; i < ns; ++i) {
    EdfSignal& s = h.signals.emplace_back();
    const std::string name = "signal " + std::to_string(i + 1);
    s.label = std::string(Field(bytes, at(0, 16, i), 16));
    s.transducer = std::string(Field(bytes, at(16, 80, i), 80));
    s.physicalDimension = std::string(Field(bytes, at(96, 8, i), 8));
    s.prefiltering = std::string(Field(bytes, at(136, 80, i), 80));
    s.reserved = std::string(Field(bytes, at(224, 32, i), 32));
    // The label counts only in the plus variants; in a plain file a signal with this label is an
    // ordinary channel of samples.
    s.annotations = h.Plus() && (s.label == "EDF Annotations" || s.label == "BDF Annotations");
    anyAnnotations = anyAnnotations || s.annotations;
    const std::string quoted = name + " (" + formats::Quoted(s.label) + ")";

    const std::size_t pminAt = at(104, 8, i), pmaxAt = at(112, 8, i);
    const std::size_t dminAt = at(120, 8, i), dmaxAt = at(128, 8, i), sprAt = at(216, 8, i);
    const auto pmin = formats::ParseNumber(Field(bytes, pminAt, 8));
    const auto pmax = formats::ParseNumber(Field(bytes, pmaxAt, 8));
    const auto dmin = formats::ParseInteger<std::int64_t>(Field(bytes, dminAt, 8));
    const auto dmax = formats::ParseInteger<std::int64_t>(Field(bytes, dmaxAt, 8));
    const auto spr = formats::ParseInteger<std::int64_t>(Field(bytes, sprAt, 8));
    if (!pmin) return HeaderFail(pminAt, "not a physical minimum of " + quoted + ": " + formats::Quoted(Field(bytes, pminAt, 8)));
    if (!pmax) return HeaderFail(pmaxAt, "not a physical maximum of " + quoted + ": " + formats::Quoted(Field(bytes, pmaxAt, 8)));
    if (!dmin) return HeaderFail(dminAt, "not a digital minimum of " + quoted + ": " + formats::Quoted(Field(bytes, dminAt, 8)));
    if (!dmax) return HeaderFail(dmaxAt, "not a digital maximum of " + quoted + ": " + formats::Quoted(Field(bytes, dmaxAt, 8)));
    // At least one sample per signal also keeps recordBytes above 0, which ReadEdfHeader divides
    // by, as it does samplesPerRecord in EdfDecoder's constructor.
    if (!spr || *spr < 1) {
      return HeaderFail(sprAt, "not a number of samples per record (from 1) of " + quoted + ": " +
                                   formats::Quoted(Field(bytes, sprAt, 8)));
    }
    // Tested on the 64-bit values before they are narrowed to 32 bits below.
    if (*dmin < lowest || *dmin > highest || *dmax < lowest || *dmax > highest) {
      return HeaderFail(*dmin < lowest || *dmin > highest ? dminAt : dmaxAt,
                        "the digital range of " + quoted + " (" + std::to_string(*dmin) + " to " +
                            std::to_string(*dmax) + ") lies beyond " + std::to_string(lowest) + " to " +
                            std::to_string(highest) + (bdf ? " (24 bits)" : " (16 bits)"));
    }
    s.physicalMinimum = *pmin;
    s.physicalMaximum = *pmax;
    s.digitalMinimum = static_cast<std::int32_t>(*dmin);
    s.digitalMaximum = static_cast<std::int32_t>(*dmax);
    s.samplesPerRecord = *spr;
    // The scale checks skip annotation signals, whose bytes are text and are never converted to
    // physical units.
    if (!s.annotations) {
      anySamples = true;
      // Also keeps the divisor of unitsPerBit above 0. The physical range may run downwards, which
      // gives a negative scale, but it must not be 0, since offset divides by unitsPerBit.
      if (*dmax <= *dmin) {
        return HeaderFail(dmaxAt, "the digital maximum of " + quoted + " (" + std::to_string(*dmax) +
                                      ") is not above its minimum (" + std::to_string(*dmin) +
                                      "): no scale for its samples");
      }
      if (*pmax == *pmin) {
        return HeaderFail(pmaxAt, "the physical range of " + quoted + " is 0 (" +
                                      formats::Quoted(Field(bytes, pmaxAt, 8)) +
                                      " to itself): no scale for its samples");
      }
      // EDFlib's scale, operation for operation.
      s.unitsPerBit = (s.physicalMaximum - s.physicalMinimum) /
                      static_cast<double>(s.digitalMaximum - s.digitalMinimum);
      // The offset is in digital steps: (digital + offset) * unitsPerBit is the physical value, so
      // digitalMaximum maps to physicalMaximum. With physical -100 to 300 and digital -1000 to
      // 1000, unitsPerBit is 0.2 and offset is 300 / 0.2 - 1000 = 500; digital -1000 then gives
      // -500 * 0.2 = -100.
      s.offset = s.physicalMaximum / s.unitsPerBit - s.digitalMaximum;
    }
    // The division comes first so that the product in the second test is already known to be
    // within the limit. For 16-bit samples one signal may have at most 67,108,864 / 2 = 33,554,432
    // samples per record.
    if (*spr > kMaxRecordBytes / h.BytesPerSample() ||
        h.recordBytes + *spr * h.BytesPerSample() > kMaxRecordBytes) {
      return HeaderFail(sprAt, "a data record beyond " + std::to_string(kMaxRecordBytes >> 20) +
                                   " MiB (" + quoted + " has " + std::to_string(*spr) +
                                   " samples per record)");
    }
    // Signals lie back to back in a record, and EdfDecoder builds its segments on these offsets.
    s.recordByte = h.recordBytes;
    h.recordBytes += *spr * h.BytesPerSample();
  }
  // The first annotation signal holds each record's onset, so without one the records of a plus
  // file would have no times.
  if (h.Plus() && !anyAnnotations) {
    return HeaderFail(192, std::string(h.kind == EdfKind::EdfPlus ? "EDF+" : "BDF+") +
                               " without an annotation signal (\"EDF Annotations\"): not a valid file");
  }
  // Duration 0 is accepted for a file that holds annotations alone.
  if (h.recordDurationNs == 0 && anySamples) {
    return HeaderFail(244, "data records of duration 0, but signals with samples: no sampling frequency");
  }
  return std::nullopt;
}

// The two-digit fields "aa.bb.cc" of the start date or time at `at`.
std::optional<std::array<std::string_view, 3>> DottedField(std::string_view bytes, std::size_t at) {
  // The caller must have checked that 8 bytes exist at `at`, because f[2] and f[5] are read
  // without a test. What lies between the dots is returned as it is, so "yy" can be recognised
  // later.
  const std::string_view f = bytes.substr(at, 8);
  if (f[2] != '.' || f[5] != '.') return std::nullopt;
  return std::array<std::string_view, 3>{f.substr(0, 2), f.substr(3, 2), f.substr(6, 2)};
}

}  // namespace

// The results are indices into `signals`, so they have gaps where annotation signals stand, and
// each can be passed as `signal` to EdfDecoder or ReadEdf.
std::vector<std::size_t> EdfHeader::Channels() const {
  std::vector<std::size_t> channels;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (!signals[i].annotations) channels.push_back(i);
  }
  return channels;
}

std::vector<std::string> EdfHeader::ChannelLabels() const {
  std::vector<std::string> labels;
  // Follows the order of Channels(): label k belongs to signal Channels()[k].
  for (const std::size_t i : Channels()) labels.push_back(signals[i].label);
  return labels;
}

double EdfHeader::Frequency(std::size_t signal) const {
  // Annotation-only files may have records of duration 0; they give 0 here instead of a division
  // by zero. Otherwise 256 samples in 1,000,000,000 ns give 256 Hz. `signal` is not range-checked.
  if (recordDurationNs == 0) return 0.0;
  return static_cast<double>(signals[signal].samplesPerRecord) * 1e9 / static_cast<double>(recordDurationNs);
}

// Needs just the first 256 bytes, so a caller can learn how much to load before calling
// ReadEdfHeader. No value means too few bytes, an unknown version or a bad signal count, without
// saying which; three signals give 256 * 4 = 1024.
std::optional<std::size_t> EdfHeaderSize(std::string_view start) {
  if (start.size() < kEdfFixedHeaderBytes) return std::nullopt;
  const bool edf = Field(start, 0, 8) == "0";
  // The literal is split because a hex escape takes every hex digit that follows, and the B of
  // BIOSEMI is one.
  const bool bdf = start.substr(0, 8) == "\xFF" "BIOSEMI";
  const auto ns = formats::ParseInteger<std::int64_t>(Field(start, 252, 4));
  if ((!edf && !bdf) || !ns || *ns < 1) return std::nullopt;
  return kEdfFixedHeaderBytes * static_cast<std::size_t>(*ns + 1);
}

// `bytes` must start at the file's first byte and hold the whole header; it may hold more.
// `fileSize` is the size of the complete file, and the record count is checked against that, not
// against the length of `bytes`.
EdfHeaderRead ReadEdfHeader(std::string_view bytes, std::uint64_t fileSize) {
  if (bytes.size() < kEdfFixedHeaderBytes) {
    return HeaderFail(static_cast<std::int64_t>(bytes.size()),
                      "not an EDF file: " + std::to_string(bytes.size()) +
                          " bytes, fewer than the 256 of a header");
  }
  EdfHeader h;
  const bool edf = Field(bytes, 0, 8) == "0";
  const bool bdf = bytes.substr(0, 8) == "\xFF" "BIOSEMI";
  if (!edf && !bdf) {
    return HeaderFail(0, "not an EDF or BDF file: its version " + formats::Quoted(bytes.substr(0, 8)) +
                             " is neither \"0\" nor BDF's \"\\xFFBIOSEMI\"");
  }
  h.reserved = std::string(Field(bytes, 192, 44));
  // A view into h.reserved, so `h` must not be moved while it is in use.
  const std::string_view reserved = h.reserved;
  if (edf) {
    h.kind = reserved.starts_with("EDF+C") || reserved.starts_with("EDF+D") ? EdfKind::EdfPlus : EdfKind::Edf;
  } else {
    h.kind = reserved.starts_with("BDF+C") || reserved.starts_with("BDF+D") ? EdfKind::BdfPlus : EdfKind::Bdf;
  }
  // A plus kind is set only after a five-character prefix matched, so index 4 exists when it is
  // read.
  h.discontinuous = h.Plus() && reserved[4] == 'D';
  h.patient = std::string(Field(bytes, 8, 80));
  h.recording = std::string(Field(bytes, 88, 80));

  const auto date = DottedField(bytes, 168);
  const auto day = date ? TwoDigits((*date)[0]) : std::nullopt;
  const auto month = date ? TwoDigits((*date)[1]) : std::nullopt;
  std::optional<int> year = date ? TwoDigits((*date)[2]) : std::nullopt;
  if (year) {
    // Two-digit years pivot at 85: "85" becomes 1985 and "84" becomes 2084.
    year = *year >= 85 ? 1900 + *year : 2000 + *year;
  } else if (date && (*date)[2] == "yy" && h.Plus()) {
    year = YearOfRecordingField(h.recording);
  }
  if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12) {
    return HeaderFail(168, "not a start date (dd.mm.yy): " + formats::Quoted(bytes.substr(168, 8)));
  }
  h.startDate = {*year, *month, *day};
  const auto time = DottedField(bytes, 176);
  const auto hour = time ? TwoDigits((*time)[0]) : std::nullopt;
  const auto minute = time ? TwoDigits((*time)[1]) : std::nullopt;
  const auto second = time ? TwoDigits((*time)[2]) : std::nullopt;
  // Second 60 is accepted, the value a leap second takes.
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) {
    return HeaderFail(176, "not a start time (hh.mm.ss): " + formats::Quoted(bytes.substr(176, 8)));
  }
  h.startTime = {*hour, *minute, *second, 0};

  const auto ns = formats::ParseInteger<std::int64_t>(Field(bytes, 252, 4));
  if (!ns || *ns < 1) {
    return HeaderFail(252, "not a number of signals (from 1): " + formats::Quoted(bytes.substr(252, 4)));
  }
  const auto headerBytes = formats::ParseInteger<std::int64_t>(Field(bytes, 184, 8));
  const std::int64_t expectedHeader = 256 * (*ns + 1);
  // The stated size must agree with the signal count, since all later offsets are computed from
  // that count.
  if (!headerBytes || *headerBytes != expectedHeader) {
    return HeaderFail(184, "the header's size " + formats::Quoted(Field(bytes, 184, 8)) + " is not " +
                               std::to_string(expectedHeader) + ", 256 bytes and 256 for each of its " +
                               std::to_string(*ns) + " signals");
  }
  h.headerBytes = expectedHeader;
  // Must come before ReadSignalHeaders, which takes fields from all over the header without
  // checking that they exist.
  if (bytes.size() < static_cast<std::size_t>(expectedHeader)) {
    return HeaderFail(static_cast<std::int64_t>(bytes.size()),
                      "the header is cut short: " + std::to_string(bytes.size()) + " of its " +
                          std::to_string(expectedHeader) + " bytes");
  }
  const auto records = formats::ParseInteger<std::int64_t>(Field(bytes, 236, 8));
  // -1 means that the header leaves the count open; it is then worked out from the file size
  // below. 0 is a valid count.
  if (!records || *records < -1) {
    return HeaderFail(236, "not a number of data records: " + formats::Quoted(bytes.substr(236, 8)));
  }
  const auto duration = ParseSecondsNs(Field(bytes, 244, 8), false);
  if (!duration) {
    return HeaderFail(244, "not a data record duration in seconds: " + formats::Quoted(bytes.substr(244, 8)));
  }
  h.recordDurationNs = *duration;
  // Runs after the kind and the record duration are set, because it tests both, and before the
  // size checks, because it computes recordBytes.
  if (auto refused = ReadSignalHeaders(bytes, h, static_cast<std::size_t>(*ns))) return *refused;

  // The file's size: the header and whole records, as many as it states.
  const std::uint64_t data = fileSize >= static_cast<std::uint64_t>(h.headerBytes)
                                 ? fileSize - static_cast<std::uint64_t>(h.headerBytes)
                                 : 0;
  const std::uint64_t recordBytes = static_cast<std::uint64_t>(h.recordBytes);
  if (fileSize < static_cast<std::uint64_t>(h.headerBytes)) {
    return HeaderFail(static_cast<std::int64_t>(fileSize), "the file is cut short inside its header");
  }
  if (*records == -1) {
    // With records of 1000 bytes and 2500 bytes of data, 500 are left over, and the error points
    // to where that incomplete third record starts.
    if (data % recordBytes != 0) {
      return HeaderFail(static_cast<std::int64_t>(fileSize - data % recordBytes),
                        "the file's " + std::to_string(data) + " bytes after the header are not whole data "
                        "records of " + std::to_string(recordBytes) + " bytes (the header leaves their number open)");
    }
    h.records = static_cast<std::int64_t>(data / recordBytes);
  } else {
    h.records = *records;
    // The count comes from an 8-character field and a record is at most 64 MiB, so the product
    // fits easily in 64 bits.
    const std::uint64_t needed = static_cast<std::uint64_t>(*records) * recordBytes;
    if (data != needed) {
      const std::string stated = "the header (byte 236) states " + std::to_string(*records) +
                                 " data records of " + std::to_string(recordBytes) + " bytes";
      // A short file is reported at its end: 2500 bytes where three records of 1000 are stated end
      // in record 2500 / 1000 + 1 = 3. An overlong file is reported at the first byte past the
      // last stated record.
      if (data < needed) {
        return HeaderFail(static_cast<std::int64_t>(fileSize),
                          stated + ", the file ends in record " + std::to_string(data / recordBytes + 1) +
                              ": it is cut short");
      }
      return HeaderFail(static_cast<std::int64_t>(fileSize - (data - needed)),
                        stated + ", the file has " + std::to_string(data - needed) +
                            " bytes more: the sizes do not add up");
    }
  }
  EdfHeaderRead r;
  r.header = std::move(h);
  return r;
}

// ---------------------------------------------------------------------------
// The decoder.

EdfDecoder::EdfDecoder(const EdfHeader& header, std::optional<std::size_t> signal,
                       std::size_t maxSamples, std::size_t maxAnnotations)
    : header_(&header), maxAnnotations_(maxAnnotations) {
  // The decoder keeps a pointer to `header`, which must stay alive and in place until the last
  // Feed.
  bytesPerSample_ = header.BytesPerSample();
  expected_ = static_cast<std::uint64_t>(header.headerBytes) +
              static_cast<std::uint64_t>(header.records) * static_cast<std::uint64_t>(header.recordBytes);
  for (std::size_t i = 0; i < header.signals.size(); ++i) {
    const EdfSignal& s = header.signals[i];
    const std::int64_t end = s.recordByte + s.samplesPerRecord * bytesPerSample_;
    // `what` tells Feed where a segment's bytes go: -1 skips them, -2 sends them to the samples,
    // and 0 or more is the index of an annotation signal's buffer.
    int what = -1;
    if (s.annotations) {
      what = static_cast<int>(annotationBytes_.size());
      annotationBytes_.emplace_back();
      annotationStarts_.push_back(s.recordByte);
      // The lowest possible value lets the first annotation have any onset, negative ones
      // included.
      lastOnsets_.push_back(std::numeric_limits<std::int64_t>::min());
    } else if (signal && *signal == i) {
      what = -2;
    }
    // Neighbouring skipped signals merge into one segment, so Feed steps over them at once. With
    // three channels of 100 bytes and the last one chosen, the segments are 0 to 200 skipped and
    // 200 to 300 taken.
    if (!segments_.empty() && what == -1 && segments_.back().what == -1) {
      segments_.back().end = end;
    } else {
      segments_.push_back({s.recordByte, end, what});
    }
  }
  if (signal) {
    // `signal` must be a valid index; ReadEdf checks that before it constructs the decoder.
    const EdfSignal& s = header.signals[*signal];
    if (s.annotations) {
      Fail(-1, "signal " + std::to_string(*signal + 1) + " holds annotations, not samples");
      return;
    }
    minimum_ = s.digitalMinimum;
    maximum_ = s.digitalMaximum;
    const std::uint64_t count = static_cast<std::uint64_t>(header.records) * static_cast<std::uint64_t>(s.samplesPerRecord);
    // The limit is applied before any data is read, and the error names the byte of the first
    // sample too many. With a limit of 250 and 100 samples per record, that is sample 50 of record
    // 2, both counted from 0.
    if (count > maxSamples) {
      const std::uint64_t record = maxSamples / static_cast<std::uint64_t>(s.samplesPerRecord);
      const std::uint64_t within = maxSamples % static_cast<std::uint64_t>(s.samplesPerRecord);
      Fail(static_cast<std::int64_t>(static_cast<std::uint64_t>(header.headerBytes) +
                                     record * static_cast<std::uint64_t>(header.recordBytes) +
                                     static_cast<std::uint64_t>(s.recordByte) + within * bytesPerSample_),
           "more than " + std::to_string(maxSamples) + " samples in signal " + std::to_string(*signal + 1));
      return;
    }
    sampleCount_ = static_cast<std::size_t>(count);
  }
  // The cap keeps a large record count from claiming memory up front; the vector still grows
  // beyond it if needed.
  if (header.Plus()) recordOnsets_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(header.records, 1 << 20)));
}

bool EdfDecoder::Fail(std::int64_t byte, std::string message) {
  error_.byte = byte;
  error_.message = std::move(message);
  return false;
}

void EdfDecoder::TakeSamples(const unsigned char* p, std::size_t n, std::vector<std::int32_t>& out) {
  const auto push = [&](std::int32_t v) {
    // Samples outside the signal's digital range are not refused: they are set to the nearer limit
    // and counted.
    if (v < minimum_ || v > maximum_) {
      ++clipped_;
      v = v < minimum_ ? minimum_ : maximum_;
    }
    out.push_back(v);
  };
  const auto value = [&](const unsigned char* b) {
    // Little-endian; the cast to 16 bits brings in the sign, so bytes FF FF give -1.
    if (bytesPerSample_ == 2) return static_cast<std::int32_t>(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
    const std::uint32_t u = b[0] | (b[1] << 8) | (static_cast<std::uint32_t>(b[2]) << 16);
    // Sign extension from 24 bits: flipping the top bit and subtracting its weight turns 0xFFFFFF
    // into 0x7FFFFF - 0x800000 = -1, and leaves 0x000001 as 1.
    return static_cast<std::int32_t>(u ^ 0x800000u) - 0x800000;
  };
  // Completes a sample whose first bytes came at the end of the previous block. Afterwards either
  // nothing is pending or the input is used up, so the loop over whole samples starts on a sample
  // boundary.
  while (partialCount_ > 0 && n > 0) {  // a sample that spans blocks
    partial_[partialCount_++] = *p++;
    --n;
    if (partialCount_ == bytesPerSample_) {
      push(value(partial_));
      partialCount_ = 0;
    }
  }
  const std::size_t whole = n / static_cast<std::size_t>(bytesPerSample_);
  for (std::size_t i = 0; i < whole; ++i, p += bytesPerSample_) push(value(p));
  // Keeps the 1 or 2 bytes of an unfinished sample for the next call. Segments hold whole samples,
  // so nothing is pending once a segment ends.
  for (std::size_t r = n % static_cast<std::size_t>(bytesPerSample_); r > 0; --r) partial_[partialCount_++] = *p++;
}

bool EdfDecoder::Feed(std::string_view block, std::vector<std::int32_t>& samples) {
  if (!ok()) return false;
  // The std::min keeps the unsigned subtraction from wrapping. An oversized block is refused
  // before any of it is consumed.
  if (block.size() > expected_ - std::min(fed_, expected_)) {
    return Fail(static_cast<std::int64_t>(expected_), "more bytes than the header and its records");
  }
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  std::size_t n = block.size();
  // The header was parsed beforehand, but its bytes must still be fed, since fed_ counts from the
  // start of the file; they may span several blocks.
  if (fed_ < static_cast<std::uint64_t>(header_->headerBytes)) {
    const std::size_t skip = static_cast<std::size_t>(
        std::min<std::uint64_t>(n, static_cast<std::uint64_t>(header_->headerBytes) - fed_));
    p += skip;
    n -= skip;
    fed_ += skip;
  }
  while (n > 0) {
    const Segment& seg = segments_[segment_];
    // Takes no more than the rest of the current segment, so each pass through the loop has a
    // single destination.
    const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(n), seg.end - inRecord_));
    if (seg.what == -2) {
      TakeSamples(p, take, samples);
    } else if (seg.what >= 0) {
      annotationBytes_[static_cast<std::size_t>(seg.what)].append(reinterpret_cast<const char*>(p), take);
    }
    p += take;
    n -= take;
    fed_ += take;
    inRecord_ += static_cast<std::int64_t>(take);
    // segment_ advances only when a segment is complete. At the last one, EndRecord must run
    // before record_ is raised, because it uses record_ to compute file offsets for its errors.
    if (inRecord_ == seg.end && ++segment_ == segments_.size()) {
      if (!EndRecord()) return false;
      segment_ = 0;
      inRecord_ = 0;
      ++record_;
    }
  }
  return true;
}

bool EdfDecoder::Finish() {
  if (!ok()) return false;
  // Feed already refuses surplus bytes, so a difference here means that the file ended early.
  if (fed_ != expected_) {
    return Fail(static_cast<std::int64_t>(fed_), "the file ended after " + std::to_string(fed_) + " of its " +
                                                     std::to_string(expected_) + " bytes");
  }
  return true;
}

bool EdfDecoder::EndRecord() {
  for (std::size_t k = 0; k < annotationBytes_.size(); ++k) {
    const std::int64_t byte = header_->headerBytes + record_ * header_->recordBytes + annotationStarts_[k];
    // The first annotation signal is parsed first and is the one that must keep time.
    if (!ReadTals(k, byte, k == 0)) return false;
    // Feed appends to this buffer, so without clearing it the next record would be parsed after
    // the old text.
    annotationBytes_[k].clear();
  }
  return true;
}

// The TALs of annotation signal k in this record, whose bytes start at
// file byte `byte`; `first`: the signal that keeps time.
bool EdfDecoder::ReadTals(std::size_t k, std::int64_t byte, bool first) {
  const std::string_view tals = annotationBytes_[k];
  std::size_t at = 0;
  bool timeKept = false;
  // A \x00 where a TAL would start begins the padding. "+5\x15" "0.5\x14QRS\x14\x00" is read as
  // onset 5 s, duration 0.5 s and the text QRS, and `at` ends just past the \x00.
  while (at < tals.size() && tals[at] != '\0') {
    const std::int64_t talByte = byte + static_cast<std::int64_t>(at);
    // ONSET[\x15DURATION]\x14
    const std::size_t mark = tals.find_first_of("\x14\x15", at);
    const std::size_t stop = tals.find('\0', at);
    // A mark beyond `stop` belongs to a later TAL. With no \x00 at all, `stop` is npos and passes
    // this test; the missing end is caught after the texts.
    if (mark == std::string_view::npos || mark > stop) {
      return Fail(talByte, "a TAL without \\x14 after its onset");
    }
    const auto onset = ParseSecondsNs(tals.substr(at, mark - at), true);
    if (!onset) {
      return Fail(talByte, "not a TAL onset (+seconds or -seconds): " + formats::Quoted(tals.substr(at, mark - at)));
    }
    at = mark;
    std::optional<std::int64_t> duration;
    if (tals[at] == '\x15') {
      const std::size_t end = tals.find('\x14', at + 1);
      if (end == std::string_view::npos || end > stop) {
        return Fail(byte + static_cast<std::int64_t>(at), "a TAL duration without \\x14 after it");
      }
      duration = ParseSecondsNs(tals.substr(at + 1, end - at - 1), false);
      if (!duration) {
        return Fail(byte + static_cast<std::int64_t>(at),
                    "not a TAL duration (seconds): " + formats::Quoted(tals.substr(at + 1, end - at - 1)));
      }
      at = end;
    }
    // \x14 TEXT \x14 TEXT ... \x14 \x00: the texts between the \x14s.
    ++at;
    // Only the first TAL of the first annotation signal keeps time; later TALs in the same record
    // are plain annotations.
    const bool keepsTime = first && !timeKept;
    if (keepsTime) {
      // `at` is now past the \x14 after the onset, so another \x14 here is the required empty
      // text. Further texts may follow in the same TAL and are read as annotations.
      if (duration || at >= tals.size() || tals[at] != '\x14') {
        return Fail(talByte, "the record's first TAL does not keep time (\"+ONSET\\x14\\x14\")");
      }
      timeKept = true;
      const std::int64_t previous = recordOnsets_.empty() ? 0 : recordOnsets_.back();
      // One onset is stored per record, so the size before the push is this record's index from 0.
      const std::int64_t record = static_cast<std::int64_t>(recordOnsets_.size());
      // A continuous file may start a fraction of a second after the header's whole-second time,
      // such as 0.25 s; a discontinuous one may start at any onset from 0.
      if (record == 0 && (*onset < 0 || (!header_->discontinuous && *onset >= kNsPerSecond))) {
        return Fail(talByte, "the first record starts " + std::to_string(*onset) +
                                 " ns after the header's start time, not within the second after it");
      }
      // The comparison is exact to the nanosecond: with 1 s records, an onset of 0.25 s must be
      // followed by 1.25 s.
      if (record > 0 && !header_->discontinuous && *onset - previous != header_->recordDurationNs) {
        return Fail(talByte, "record " + std::to_string(record + 1) + " of a continuous (EDF+C) file starts " +
                                 std::to_string(*onset - previous) + " ns after the one before, not one "
                                 "record duration (" + std::to_string(header_->recordDurationNs) + " ns)");
      }
      // A larger step is a gap and is allowed; a smaller one would make records overlap.
      if (record > 0 && header_->discontinuous && *onset - previous < header_->recordDurationNs) {
        return Fail(talByte, "record " + std::to_string(record + 1) + " starts " +
                                 std::to_string(*onset - previous) + " ns after the one before, before "
                                 "it ends (" + std::to_string(header_->recordDurationNs) + " ns): records out of order");
      }
      recordOnsets_.push_back(*onset);
      ++at;  // the empty first text
    }
    // Texts in one TAL become separate annotations with the same onset, duration and byte:
    // "+3\x14" "A\x14" "B\x14\x00" gives A and B, both at 3 s.
    while (at < tals.size() && tals[at] != '\0') {
      const std::size_t end = tals.find('\x14', at);
      if (end == std::string_view::npos || end > stop) {
        return Fail(byte + static_cast<std::int64_t>(at), "a TAL text without \\x14 after it");
      }
      const std::string_view text = tals.substr(at, end - at);
      for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 128 up pass, so UTF-8 text is kept, though its encoding is not checked.
        if ((c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 127) {
          return Fail(byte + static_cast<std::int64_t>(at + i), "a control character in an annotation text");
        }
      }
      // Order is checked within each annotation signal and across records; equal onsets pass.
      // Record onsets do not take part. The merged list goes record by record and signal by
      // signal, so with several annotation signals it need not be in time order.
      if (*onset < lastOnsets_[k]) {
        return Fail(talByte, "an annotation at " + std::to_string(*onset) + " ns after one at " +
                                 std::to_string(lastOnsets_[k]) + " ns: annotations out of order");
      }
      // Tested before the push, so exactly maxAnnotations_ annotations are accepted.
      if (annotations_.size() == maxAnnotations_) {
        return Fail(talByte, "more than " + std::to_string(maxAnnotations_) + " annotations");
      }
      lastOnsets_[k] = *onset;
      annotations_.push_back({*onset, duration, std::string(text), talByte});
      at = end + 1;
    }
    if (at >= tals.size()) return Fail(byte + static_cast<std::int64_t>(tals.size()), "a TAL without its closing \\x00");
    ++at;  // the TAL's \x00
  }
  // The rest: \x00 padding.
  for (; at < tals.size(); ++at) {
    if (tals[at] != '\0') return Fail(byte + static_cast<std::int64_t>(at), "bytes after the padding of an annotation signal");
  }
  // Reached when the record's first annotation signal holds nothing but padding.
  if (first && !timeKept) {
    return Fail(byte, "record " + std::to_string(recordOnsets_.size() + 1) + " has no time-keeping TAL");
  }
  return true;
}

EdfRead ReadEdf(std::string_view file, std::optional<std::size_t> signal, std::size_t maxSamples) {
  EdfRead r;
  EdfHeaderRead h = ReadEdfHeader(file, file.size());
  if (!h.header) {
    r.error = h.error;
    return r;
  }
  // Must precede the decoder, whose constructor indexes the signals without a check.
  if (signal && *signal >= h.header->signals.size()) {
    r.error.message = "no signal " + std::to_string(*signal + 1);
    return r;
  }
  EdfDecoder decoder(*h.header, signal, maxSamples);
  r.samples.reserve(decoder.sampleCount());
  // A failure in the constructor also surfaces here, because Feed returns false at once when an
  // error is already set.
  if (!decoder.Feed(file, r.samples) || !decoder.Finish()) {
    r.error = decoder.error();
    // Samples are appended before their record's annotations are parsed, so a failed read can
    // leave some behind; the caller gets none.
    r.samples.clear();
    return r;
  }
  // Moved only now, after decoding, because the decoder points into h.header while it runs.
  r.header = std::move(h.header);
  r.annotations = decoder.annotations();
  r.recordOnsetsNs = decoder.recordOnsetsNs();
  return r;
}

}  // namespace vesk
