// The reader of FIT files, the binary activity files of sports watches and
// of the apps paired with chest straps: the R-R intervals of their hrv
// messages, or the beat times that chest straps store, and the clock time
// the recording starts at.
//
// A FIT file is a header, data records and a CRC:
//   header   12 or 14 bytes: its size, the protocol version (the major
//            version in the high nibble), the profile version (2 bytes),
//            the size of the data records (4 bytes, little-endian), ".FIT",
//            and in a 14-byte header the CRC of bytes 0 to 11 (0 when it
//            was not computed);
//   records  each a one-byte record header and a message:
//            - a normal header (bit 7 clear): bit 6 set for a definition
//              message, bit 5 set for developer fields in it, bits 0-3 the
//              local message type (0-15);
//            - a compressed-timestamp header (bit 7 set): a data message of
//              the local type in bits 5-6 (0-3), a time offset in bits 0-4;
//            - a definition message: a reserved byte, the architecture (0
//              little-endian, 1 big-endian), the global message number (2
//              bytes, in that order), the number of fields and 3 bytes for
//              each (field number, size in bytes, base type); with developer
//              fields, their number and 3 bytes for each (field number,
//              size, developer data index);
//            - a data message: the bytes of the fields its local type's
//              last definition lists, in that order, then the developer
//              fields' bytes;
//   CRC      2 bytes, little-endian: the CRC-16 (FitCrc) of the header and
//            the records.
// Files may follow one another in one (chained FIT files): each is read in
// turn, with local definitions of its own.
//
// The intervals, from the first of these a file holds:
//   hrv (global number 78): field 0 (time), an array of uint16 in 1/1000 s.
//       Every entry but 0xFFFF (unused), in file order, is one R-R interval
//       in ms;
//   beat_intervals (290): field 1 (time), an array of uint16 in ms, read
//       alike;
//   hr (132), as chest straps that store beats write it (Garmin's HRM-Pro,
//       -Tri, -Swim): the beat times of field 9 (event_timestamp, an array
//       of uint32 in 1/1024 s) and of field 10 (event_timestamp_12, bytes
//       packing 12-bit entries from the lowest bit of the first byte on,
//       ten at most). Each full time sets the strap's clock; each 12-bit
//       entry e moves it on by (e - the entry before) mod 4096, the entry
//       before being the low 12 bits of a full time that came last (the
//       profile's accumulated components). A message's full times come
//       before its packed ones, and the clock runs on from message to
//       message. The intervals are the differences of consecutive beat
//       times (modulo 2^32), times 1000/1024 ms, each with the message of
//       the beat that ends it. A full time of 0xFFFFFFFF and a field of
//       0xFF bytes are unused; a time equal to the one before is no beat
//       (a strap pads the last message of a recording with its last
//       entry). A pause between two recordings chained in one file is one
//       long interval.
// The note says which messages gave the intervals and how many unused
// entries (and repeated beat times) were dropped. Everything else is skipped: the other messages and
// fields, developer fields.
//
// The recording's start, in UTC: file_id's (global number 0) field 4
// (time_created), else the first timestamp (field 253) of any message;
// FIT's date_time, seconds since 1989-12-31T00:00:00 UTC. A value below
// 0x10000000 counts from the device's power-up and 0xFFFFFFFF is unused:
// neither is a start.
//
// Refused, with the byte where it went wrong: no FIT header; a header size
// other than 12 or 14; a header or file CRC that does not match (the file
// is corrupted); a file cut short; bytes after a file that do not start
// another; an architecture other than 0 or 1; an interval field that is
// not an array of uint16 (hr's: not uint32, not bytes, when the beats are
// to come from hr); a message that runs past the records; a local type
// used before its definition; more than `maxValues` intervals; fewer than
// two intervals (kNoFitIntervals: with how to record them when the file
// has none of the three messages).

#ifndef VESK_FORMATS_FIT_READER_H_
#define VESK_FORMATS_FIT_READER_H_

#include <cstdint>
#include <string_view>

#include "formats/recording.h"

namespace vesk {

// Reads the FIT file (or chained files) `data`. The Recording holds the
// intervals in ms (statedUnitsPerSecond = 1000), each with the byte offset
// of its message's record header (SourceKind::Byte).
RecordingRead ReadFit(std::string_view data, std::size_t maxValues = kMaxRecordingValues);

// True when `start` begins with a FIT file header: a size of 12 or 14, and
// ".FIT" at bytes 8 to 11.
bool LooksLikeFit(std::string_view start);

// The CRC-16 of FIT files (polynomial 0x8005, reflected, starting from 0)
// of `bytes`, continued from `crc`.
std::uint16_t FitCrc(std::string_view bytes, std::uint16_t crc = 0);

inline constexpr std::uint16_t kFitHrvMessage = 78;
inline constexpr std::uint16_t kFitBeatIntervalsMessage = 290;
inline constexpr std::uint16_t kFitHrMessage = 132;

// The start of the refusal of a file without R-R intervals.
inline constexpr const char* kNoFitIntervals = "no R-R intervals in this FIT file";

}  // namespace vesk

#endif  // VESK_FORMATS_FIT_READER_H_
