// The time line of an EDF or BDF file, and the beats its EDF+ annotations
// name.
//
// Time line. A plain EDF or BDF file, and an EDF+C or BDF+C one, is one
// stretch: its records follow one another without a gap, from the first
// record's onset (0 for plain EDF, whose records have none). In EDF+D and
// BDF+D each record starts at its own onset; records that follow one another
// without a gap (the next onset is this one's plus the record duration) form
// one stretch, and between stretches lies a gap, which the file holds no
// samples of. Sample j of a channel of n samples per record lies in record
// j / n at its onset plus (j mod n) / n of the duration.
//
// Beats. An annotation names a beat when its text, trimmed of spaces, is in
// any ASCII case one of the labels: by default QRS, R, N and beat, the words
// with which EDF+ writers and PhysioNet's conversions mark QRS complexes;
// with a label of the caller's (--beat-label), that one alone. The beats are
// taken in the order of their onsets (several annotation signals are merged;
// each is in order, as the reader checks). The interval that ends at a beat
// is the difference of its onset and the onset before it, in ms, exactly as
// the file states them (in nanoseconds); intervals are kept only between two
// beats in one stretch: an interval across a gap, which the file did not
// record, is no interval, and the series goes on from the first beat after
// the gap. A beat outside every record (before the first, after the last, in
// a gap) lies where the file has no signal, and is left out; both are
// counted for the caller to say.

#ifndef VESK_FORMATS_EDF_BEATS_H_
#define VESK_FORMATS_EDF_BEATS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/edf_reader.h"
#include "formats/recording.h"

namespace vesk {

class EdfTimeline {
 public:
  // The records of `header` at the onsets `recordOnsetsNs` (EdfDecoder's;
  // empty for plain EDF and BDF, whose records follow one another from 0).
  EdfTimeline(const EdfHeader& header, std::span<const std::int64_t> recordOnsetsNs);

  // The stretch (from 0, in time order) that time `ns` lies in, or -1
  // outside every record.
  std::int64_t StretchAt(std::int64_t ns) const;
  // The stretch of sample `j` of a channel of `perRecord` samples a record.
  std::int64_t StretchOfSample(std::int64_t j, std::int64_t perRecord) const;
  // The time of sample `j` of such a channel, in ns from the header's start
  // time (rounded down to the nanosecond).
  std::int64_t TimeOfSample(std::int64_t j, std::int64_t perRecord) const;
  // The sample of such a channel nearest time `ns`, which lies in a record
  // (StretchAt(ns) >= 0): one of that record's, or the first of the next
  // where it follows without a gap.
  std::int64_t SampleNearest(std::int64_t ns, std::int64_t perRecord) const;

  std::size_t stretches() const { return stretchStart_.size(); }
  bool empty() const { return records_ == 0; }

 private:
  std::int64_t OnsetOf(std::int64_t record) const;
  std::int64_t RecordAt(std::int64_t ns) const;  // the last that starts at or before ns; -1 none

  std::int64_t records_ = 0;
  std::int64_t durationNs_ = 0;
  std::vector<std::int64_t> onsets_;  // empty: record r starts at r times the duration
  // Each stretch's first record, and the times it spans, [start, end).
  std::vector<std::int64_t> stretchRecord_, stretchStart_, stretchEnd_;
};

// Whether annotation text `text` names a beat for `label` ("" for the
// default labels).
bool IsEdfBeatLabel(std::string_view text, std::string_view label);

struct EdfBeats {
  // The beats used, in time order: each one's onset and the byte of its
  // TAL, and its stretch.
  std::vector<std::int64_t> onsetsNs;
  std::vector<std::int64_t> bytes;
  // The intervals: in ms, each with the beat that ends it (an index into
  // onsetsNs).
  std::vector<double> intervals;
  std::vector<std::size_t> ends;
  std::size_t named = 0;         // annotations that name a beat
  std::size_t outside = 0;       // of those, outside every record
  std::size_t acrossGaps = 0;    // intervals across a gap, left out
};

// The beats that the annotations of a file with time line `timeline` name
// for `label`.
EdfBeats FindEdfBeats(std::span<const EdfAnnotation> annotations, const EdfTimeline& timeline,
                      std::string_view label);

}  // namespace vesk

#endif  // VESK_FORMATS_EDF_BEATS_H_
