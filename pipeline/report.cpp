// The report. See report.h.

#include "pipeline/report.h"

#include <memory>
#include <span>
#include <string>

#include "os/atomic_file.h"
#include "pipeline/message_text.h"

namespace vesk {
namespace {

const char* ActionName(CorrectionAction action) {
  switch (action) {
    case CorrectionAction::Kept: return "kept";
    case CorrectionAction::Interpolated: return "interpolated";
    case CorrectionAction::Merged: return "merged";
    case CorrectionAction::Split: return "split";
  }
  return "";
}

std::string Reasons(const BeatFlag& flag, const Recording& rec, std::size_t i) {
  std::string out;
  const auto add = [&](const std::string& reason) { out += (out.empty() ? "" : ";") + reason; };
  if (flag.outOfRange) add("range");
  if (flag.suddenChange) add("change");
  if (flag.annotated) add("annotation " + rec.BeatLabel(i));
  for (const auto& c : kBeatClassNames) {
    if (flag.*c.field) add(c.name);
  }
  return out;
}

// A CSV field: quoted when it holds a comma, quote or line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// With `correcting`, the columns action and corrected, empty for an input
// whose correction was refused or not made (`correction` null).
bool WriteReport(std::ostream& out, const Recording& rec, std::span<const BeatFlag> flags,
                 bool correcting, const Correction* correction) {
  out << "index,source,beat_time,interval,flag,reason" << (correcting ? ",action,corrected" : "")
      << '\n';
  if (correction && correction->verdict != CorrectionVerdict::Ok) correction = nullptr;
  // The beat times as the resampler places them: beat i at the running sum
  // of intervals 0 .. i (of the intervals as read: the rows are theirs).
  double time = 0.0;
  for (std::size_t i = 0; i < rec.intervals.size(); ++i) {
    time = i == 0 ? rec.intervals[0] : time + rec.intervals[i];
    out << i + 1 << ',' << rec.sources[i] << ',' << Shortest(time) << ','
        << Shortest(rec.intervals[i]) << ',' << (flags[i].Any() ? 1 : 0) << ','
        << CsvField(Reasons(flags[i], rec, i));
    if (correcting && !correction) out << ",,";
    if (correction) {
      const CorrectionAction action = correction->actions[i];
      out << ',' << ActionName(action) << ','
          << (action == CorrectionAction::Merged ? std::string() : Shortest(correction->values[i]));
    }
    out << '\n';
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

bool WriteReportFile(const LoadedInput& input, const Flagged& flagged, const Correction* correction,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics) {
  if (request.reportPath.empty()) return true;
  const Recording& rec = input.recording;
  const std::vector<BeatFlag>& flags = flagged.flags;
  std::string error;
  if (request.reportPath == kStdio) {
    if (!WriteReport(standardOutput, rec, flags, request.Correcting(), correction)) {
      error = "write error";
    }
  } else if (std::unique_ptr<AtomicFile> file =
                 AtomicFile::Create(request.reportPath, &error, request.durability)) {
    const bool written = WriteReport(file->stream(), rec, flags, request.Correcting(), correction);
    if (!file->Commit(&error) || !written) error = error.empty() ? "write error" : error;
  }
  if (!error.empty()) {
    diagnostics.Say(input.where, "cannot write the report " + request.reportPath + ": " + error);
    return false;
  }
  return true;
}

}  // namespace vesk
