// The report of an input (--report): one CSV row per interval as read, its
// place, beat time, flags and reasons, and with --correct what the
// correction did to it.

#ifndef VESK_PIPELINE_REPORT_H_
#define VESK_PIPELINE_REPORT_H_

#include <ostream>

#include "engine/beat_correction.h"
#include "pipeline/diagnostics.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/request.h"

namespace vesk {

// Writes the report of `input` to request.reportPath, whole or not at all
// ("-": `standardOutput`); nothing without --report. Requires the places of
// every interval in input.recording.sources (SayFlags with everyPlace).
// With --correct the report has the columns action and corrected, from
// `correction`: empty where it is null (the input was refused before its
// correction) or refused. Returns false, with a message, when it could not
// be written.
bool WriteReportFile(const LoadedInput& input, const Flagged& flagged, const Correction* correction,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_REPORT_H_
