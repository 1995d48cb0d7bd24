// The outputs of one input, each from its writer (writers/) into its file,
// whole or not at all (WriteWhole, outputs.h; "-": standard output), with
// the message that says it was written or why not. Every file was checked
// against the inputs and the other outputs before the run began
// (CheckRequest, PlanJobs). Each returns false, with its message, when the
// file could not be written. (The summary table, which every job of a run
// writes into, is summary_stream.h.)

#ifndef VESK_PIPELINE_OUTPUT_FILES_H_
#define VESK_PIPELINE_OUTPUT_FILES_H_

#include <ostream>
#include <string_view>

#include "engine/beat_correction.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/figures.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/outputs.h"
#include "pipeline/request.h"
#include "writers/picture.h"

namespace vesk {

// The resampled series of `job` ("wrote 3849 values to out.txt"), when it
// has a result (Job::output).
bool WriteResultFile(const Job& job, std::string_view where, const ResampledSeries& series,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics);

// --report: the report of `input` (writers/report_csv.h); nothing without
// it. Requires the places of every interval in input.recording.sources
// (SayFlags with everyPlace). `correction` is null without --correct or
// when the input was refused before its correction.
bool WriteReportFile(const LoadedInput& input, const Flagged& flagged, const Correction* correction,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics);

// --write-beats: the beats that the intervals of the ECG input `input`
// join (writers/beats_file.h; "wrote 2273 beats to b.csv"); nothing without
// it. Requires input.ecg.
bool WriteBeatsFile(const LoadedInput& input, const Request& request,
                    std::ostream& standardOutput, Diagnostics& diagnostics);

// --spectrum or --spectrum-dir: the spectrum's JSON of `figures`
// (ComputeFigures') of intervals in `unit` into `path`, a job's
// (Job::spectrum), its folder made for --spectrum-dir ("wrote the spectrum
// to s.json").
bool WriteSpectrumFile(std::string_view where, const Figures& figures, const Unit& unit,
                       const std::string& path, const Request& request,
                       std::ostream& standardOutput, Diagnostics& diagnostics);

// --plot or --plot-dir: the picture of `picture` into `path`, a job's
// (Job::picture), its folder made for --plot-dir ("drew p.png"). Also
// false, with why, when it cannot be drawn. Requires a build with the
// drawing module (kBuiltWithPlot).
bool WritePictureFile(std::string_view where, const PictureInput& picture, const std::string& path,
                      const Request& request, std::ostream& standardOutput,
                      Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_OUTPUT_FILES_H_
