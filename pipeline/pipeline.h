// The pipeline that vesk-resample runs for each input, as a chain of
// stages, each a function of its own file with a typed input and output:
//   1. load.h     LoadInput: the reader, the values, their unit -> LoadedInput
//   2. flag.h     FlagAndClassify: the rules' flags and the beat classes -> Flagged
//   3. correct.h  CorrectInput: with --correct, the corrected intervals -> Correction
//   4. fit.h      FitIntervals: the spline through what is resampled -> Fitted
//   5. figures.h  ComputeFigures: the HRV figures and the spectrum -> Figures
//   6. rows.h     MakeSummaryRows: the rows of the summary table -> SummaryRow
// Between them Pipeline::Process says what each found and writes the
// outputs asked for (the report, the resampled series, the spectrum's JSON,
// the picture) as soon as what they show is known. The stages take values,
// not files, so that another caller can run them on data in memory.
//
// It owns no process-wide state: the caller supplies the request, the
// standard streams for "-" and, for each job, the sink for its messages
// (pipeline/batch.h runs the jobs, cli/ decides the exit status). Jobs may
// run on several threads at once.
//
// Nothing is lost: an input is never overwritten (by name, by another name
// of the same file, or through standard input and output), no file
// receives two outputs (both checked before anything is written: the
// named outputs by CheckRequest, the results by PlanJobs, outputs.h), and
// every result appears whole or not at all (os/atomic_file.h).

#ifndef VESK_PIPELINE_PIPELINE_H_
#define VESK_PIPELINE_PIPELINE_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/fit.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/outputs.h"
#include "pipeline/request.h"
#include "writers/summary_csv.h"

namespace vesk {

// The streams that "-" reads and writes.
struct Streams {
  std::istream& in;
  std::ostream& out;
};

// What one job gave.
struct JobResult {
  // The result and everything else asked for were written; false when the
  // input was refused or something could not be written.
  bool ok = false;

  // --correct (pipeline/correction.h): how many input intervals the
  // correction changed; 0 without it, or when the input was refused before.
  std::size_t corrected = 0;
};

// Where a job's rows of the summary table go, one at a time as they are
// made (pipeline/summary_stream.h). May throw std::bad_alloc.
using SummaryRowSink = std::function<void(const SummaryRow&)>;

// What the first stages of one input gave, for a caller that takes them as
// values rather than from files (the Python module, python/). Each member
// is set once its stage has run, and stays as it was where the chain
// stopped.
struct StageOutputs {
  // 1. The input as loaded; a caller with values in memory sets it before
  // the run (LoadValues, load.h), and stage 1 then reads nothing.
  std::optional<LoadedInput> loaded;
  Flagged flagged;                       // 2
  std::optional<Correction> correction;  // 3, with --correct
  // 4; its intervals are those of `loaded` or `correction`.
  Fitted fitted;
};

class Pipeline {
 public:
  // Requires CheckRequest(request) to find nothing. With PNG pictures asked
  // for, makes their renderer ready on the calling thread, which must
  // outlive the jobs (writers/picture.h, PrepareDrawing).
  Pipeline(Request request, Streams streams);

  // Resamples job.input into job.output (a job of PlanJobs(request())),
  // with the flags, the report and the figures the request asks for,
  // saying what it did and why anything was refused on `diagnostics`. A
  // job with a refusal says it and reads nothing. Several jobs may run at
  // once, on threads of their own, each with its own `diagnostics`; at most
  // one of them reads or writes the streams (CheckRequest allows no more).
  // Every exception of a job ends as a message of that job.
  //
  // With --summary and a `rows` sink, the input's rows of the table
  // (writers/summary_csv.h) go to `rows` in order as they are made: its
  // figures, one row per epoch with --epochs; when the input was refused
  // or not written, one refused row with what was said about it (after
  // any rows already made). Without a sink no rows are made.
  JobResult Run(const Job& job, Diagnostics& diagnostics, const SummaryRowSink& rows = {}) const;

  // Run, keeping what the first stages gave in `stages`, which holds
  // nothing else before (but `loaded`, see StageOutputs): what the stages'
  // values are to a caller that wants them, beside or instead of files (a
  // job whose output is "" writes no result). With stages.loaded set,
  // job.input only names the input.
  JobResult Run(const Job& job, Diagnostics& diagnostics, StageOutputs& stages,
                const SummaryRowSink& rows = {}) const;

  const Request& request() const { return request_; }

 private:
  bool Process(const Job& job, Diagnostics& diagnostics, JobResult& result,
               const SummaryRowSink* rows, StageOutputs& stages) const;

  Request request_;
  Streams streams_;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_PIPELINE_H_
