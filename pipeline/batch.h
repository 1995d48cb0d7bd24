// The jobs of a run, through one Pipeline: one after another, or whole
// recordings side by side on several workers, with the same bytes either
// way.
//
// The work queue is the jobs in input order and the number of the next one
// not yet taken: each worker (the calling thread is one) takes the next
// number, runs that whole job with a message sink of its own, hands its
// messages over and takes the next, until none is left. So at most as many
// recordings are in memory at once as there are workers, a long recording
// holds up only its own worker, and no job waits for another.
//
// A job's messages are printed all together once every job before it has
// printed its own, in input order, by whichever worker finishes the job
// that completes the next run of them; the JobResults come back in input
// order too. So what appears on the message stream, every output file and
// the results are the same for one worker and for any number.
//
// When the jobs are fewer than the workers, each job gets the CPUs left
// over (os/fan_out.h's CpuShare), which split its reading and writing over
// threads as a single recording's are; otherwise every recording runs on
// its worker alone, as starting and joining threads for its pieces would
// cost more than they gain.

#ifndef VESK_PIPELINE_BATCH_H_
#define VESK_PIPELINE_BATCH_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "pipeline/outputs.h"
#include "pipeline/pipeline.h"
#include "pipeline/summary_stream.h"

namespace vesk {

// How far a batch got, for a note when it is interrupted. Read at any time,
// also from a signal handler.
struct BatchCounters {
  std::atomic<std::size_t> total{0};       // jobs in the batch
  std::atomic<std::size_t> finished{0};    // jobs done, in any order
  std::atomic<std::size_t> reported{0};    // the first `reported` jobs have printed their messages
  std::atomic<bool> progressShown{false};  // a progress line stands at the end of the stream
};

struct BatchOptions {
  // The workers (--jobs): at most this many jobs at once, and the CPUs a
  // lone job may split over. At least 1; 1 runs every job and every piece
  // of one on the calling thread.
  unsigned workers = 1;
  // Where the message stream is a terminal: once the batch has run this
  // long, a progress line ("12 of 40 inputs done, 0:05") stands below the
  // messages, redrawn as inputs finish and removed at the end. Nothing:
  // never, as a file or a pipe must get the messages alone.
  std::optional<std::chrono::milliseconds> progressAfter;
  BatchCounters* counters = nullptr;  // kept up to date when given
  // --quiet: each job's notes (what was read, chosen, flagged, written)
  // are left out; its refusals and errors are printed as ever.
  bool quiet = false;
  // With --summary, where every job's rows go: the opened table, in input
  // order (summary_stream.h), or a caller's who keeps them; null without.
  SummaryRowTaker* summary = nullptr;
};

// Runs `jobs` through `pipeline` as `options` say, the messages on
// `messages` and the rows of the summary into options.summary. Returns
// each job's result, in the order of `jobs`.
std::vector<JobResult> RunJobs(const Pipeline& pipeline, const std::vector<Job>& jobs,
                               const BatchOptions& options, std::ostream& messages);

}  // namespace vesk

#endif  // VESK_PIPELINE_BATCH_H_
