// The beats an ECG input's intervals join (--write-beats), in one of two
// forms:
//   CSV  the header "sample,time_s", then a line per beat: its sample in
//        the channel (from 0; empty where the input has no channel, as an
//        EDF+ file of annotations alone) and its time in seconds, the
//        shortest text that reads back as the same double; by the CSV
//        policy of writers/csv.h (CR LF).
//   MIT  WFDB's annotation format, as formats/wfdb_reader.h reads it and
//        WFDB's tools (rdann, wrann) read and write it: a 16-bit
//        little-endian word per beat, its code in the top 6 bits and the
//        frames since the beat before (the first: since frame 0) in the
//        low 10; a step beyond 1023 frames is a SKIP word (code 59) and its
//        32-bit step (high half first, each half little-endian; several
//        SKIPs for a step beyond 2^31 - 1) before a word of the beat's code
//        and 0; two 0 bytes at the end.

#ifndef VESK_WRITERS_BEATS_FILE_H_
#define VESK_WRITERS_BEATS_FILE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace vesk {

// Writes the CSV of beats at `samples` (-1: none) and `seconds`, one each.
// False on a write error.
bool WriteBeatsCsv(std::ostream& out, std::span<const std::int64_t> samples,
                   std::span<const double> seconds);

// The MIT annotation file of beats at frames `frames` (from 0, never
// decreasing) with the annotation codes `codes` (1 to 49), one each.
std::string MitAnnotationBytes(std::span<const std::int64_t> frames,
                               std::span<const std::uint8_t> codes);

}  // namespace vesk

#endif  // VESK_WRITERS_BEATS_FILE_H_
