// The report (--report): one CSV row per interval as read,
//   index,source,beat_time,interval,flag,reason[,action,corrected]
// the interval's number from 1, its place in the file (a line, a sample
// number or a byte offset, formats/recording.h), the time of the beat that
// ends it as the resampler places it (the running sum of the intervals as
// read, in their unit), the interval, 1 when it is flagged, and the reasons
// joined by ";" (range, change, "annotation CODE", and the beat classes);
// with --correct also what the correction did to it and its value after.
// The table follows the one CSV policy of csv.h.

#ifndef VESK_WRITERS_REPORT_CSV_H_
#define VESK_WRITERS_REPORT_CSV_H_

#include <cstddef>
#include <ostream>
#include <span>
#include <string>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "formats/recording.h"

namespace vesk {

// The names of the beat classes in the report's reasons, and in the
// message that sums the flags up, in their order.
struct BeatClassName {
  bool BeatFlag::*field;
  const char* name;
};
inline constexpr BeatClassName kBeatClassNames[] = {{&BeatFlag::ectopic, "ectopic"},
                                                    {&BeatFlag::longInterval, "long"},
                                                    {&BeatFlag::shortInterval, "short"},
                                                    {&BeatFlag::missed, "missed"},
                                                    {&BeatFlag::extra, "extra"}};

// The columns every report has, in order (with --correct, action and
// corrected follow).
inline constexpr const char* kReportColumns[] = {"index", "source", "beat_time",
                                                 "interval", "flag", "reason"};

// The reasons of interval i of `rec` flagged as `flag`, as the report
// writes them: "range;change;annotation V;ectopic", "" for none.
std::string FlagReasons(const BeatFlag& flag, const Recording& rec, std::size_t i);

// What the report's action column calls `action`: "kept", "interpolated",
// "merged" or "split".
const char* CorrectionActionName(CorrectionAction action);

// Writes the report of `rec` with its `flags` (one per interval) to `out`.
// Requires rec.sources to hold the place of every interval. With
// `correcting`, the columns action (kept, interpolated, merged, split) and
// corrected (empty for a merged interval) from `correction`, both empty
// where `correction` is null or refused (the input was refused before it
// was corrected). Returns whether the stream took it all.
bool WriteReportCsv(std::ostream& out, const Recording& rec, std::span<const BeatFlag> flags,
                    bool correcting, const Correction* correction);

}  // namespace vesk

#endif  // VESK_WRITERS_REPORT_CSV_H_
