// The report. See report_csv.h.

#include "writers/report_csv.h"

#include <string>

#include "writers/csv.h"

namespace vesk {

// Writes a recording's intervals as CSV rows, with their flags and correction put into words.
// WriteReportCsv sends the header, then fills one CsvLine per interval with the help of
// FlagReasons and CorrectionActionName; Take hands the line over and empties it for the next row.
// One index runs through all the arrays, so flags, sources and an accepted correction's actions
// and values must be as long as the intervals.
const char* CorrectionActionName(CorrectionAction action) {
  switch (action) {
    case CorrectionAction::Kept: return "kept";
    case CorrectionAction::Interpolated: return "interpolated";
    case CorrectionAction::Merged: return "merged";
    case CorrectionAction::Split: return "split";
  }
  return "";
}

std::string FlagReasons(const BeatFlag& flag, const Recording& rec, std::size_t i) {
  std::string out;
  const auto add = [&](const std::string& reason) { out += (out.empty() ? "" : ";") + reason; };
  if (flag.outOfRange) add("range");
  if (flag.suddenChange) add("change");
  if (flag.annotated) add("annotation " + rec.BeatLabel(i));
  for (const BeatClassName& c : kBeatClassNames) {
    // Reads the flag through the table's member pointer, so the table's order is the order of the
    // reasons.
    if (flag.*c.field) add(c.name);
  }
  return out;
}

bool WriteReportCsv(std::ostream& out, const Recording& rec, std::span<const BeatFlag> flags,
                    bool correcting, const Correction* correction) {
  CsvLine line;
  for (const char* name : kReportColumns) line.Plain(name);
  if (correcting) {
    line.Plain("action");
    line.Plain("corrected");
  }
  out << line.Take();
  // A refused correction is treated as none from here on, so its arrays are not read.
  if (correction && correction->verdict != CorrectionVerdict::Ok) correction = nullptr;
  // The beat times as the resampler places them: beat i at the running sum
  // of intervals 0 .. i (of the intervals as read: the rows are theirs).
  double time = 0.0;
  for (std::size_t i = 0; i < rec.intervals.size(); ++i) {
    // Intervals 800 and 810 give the times 800 and 1610.
    time = i == 0 ? rec.intervals[0] : time + rec.intervals[i];
    line.Plain(std::to_string(i + 1));
    line.Plain(std::to_string(rec.sources[i]));
    line.Number(time);
    line.Number(rec.intervals[i]);
    line.Plain(flags[i].Any() ? "1" : "0");
    // Text, not Plain, since a reason can carry an annotation label from the recording.
    line.Text(FlagReasons(flags[i], rec, i));
    // Two empty cells keep the row as wide as the header.
    if (correcting && !correction) {
      line.Empty();
      line.Empty();
    }
    if (correction) {
      const CorrectionAction action = correction->actions[i];
      line.Plain(CorrectionActionName(action));
      if (action == CorrectionAction::Merged) {
        line.Empty();
      } else {
        line.Number(correction->values[i]);
      }
    }
    out << line.Take();
  }
  // Flushed first, so that a failure to write buffered rows shows in the result.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vesk
