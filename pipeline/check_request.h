// Every rule between the options of a Request, in one place: the first
// rule a request breaks is its usage error, found before anything is read
// or written.

#ifndef VESK_PIPELINE_CHECK_REQUEST_H_
#define VESK_PIPELINE_CHECK_REQUEST_H_

#include <optional>

#include "pipeline/request.h"
#include "pipeline/usage_error.h"

namespace vesk {

// The first rule that `request` breaks, in this order, or nothing:
//   --spectrum, --spectrum-dir, --plot, --plot-dir  in a build without the
//                spectrum or the drawing module
//   --spectrum-dir with --spectrum; --plot-dir with --plot
//   --method, --order, --segment, --overlap, --window, --detrend, --plot-size
//                without --spectrum, --plot (or their folders) or --summary
//   --segment, --overlap, --window  with a method other than welch
//   --order      with a method other than ar
//   --detrend    other than constant with lomb
//   --plot-size  without --plot or --plot-dir
//   --plot-format  without --plot-dir
//   --spectrum   given without a file name
//   --epochs, --no-header  without --summary
//   --step       without --epochs, or longer than the epochs
//   INPUT        "-" more than once
//   --output     with several inputs
//   --out-dir, --spectrum-dir, --plot-dir  with standard input, which has
//                no name
//   --column     with --times; either with a format that has no columns
//   --report     with several inputs; to standard output beside the result
//   --channel, --beats, --beat-label, --write-beats
//                with a --format other than auto, wfdb and edf
//   --beat-label with --beats detect, or with --format wfdb
//   --write-beats with several inputs
//   --correct    with --strict (which refuses what it would correct)
//   INPUT        several inputs with --spectrum or --plot
//   --spectrum   to standard output beside the result
//   --segment    not above kMinSegmentSeconds, or above kMaxSegmentSeconds
//   --overlap    below 0, or above kMaxOverlap
//   (--segment and --overlap are checked for --summary too)
//   an option    naming standard output when another output already goes
//                there (at most one output of a run may)
//   an option    naming a file that an input reads, the list of
//                --files-from, a result, or the file of another option
//                (CheckNamedOutputs, outputs.h: by file identity, so
//                another name of a file is that file)
// The rules that depend on whether an option was given read
// request.given. (A result over the list of --files-from is found as the
// jobs are planned: PlanRun, outputs.h.)
std::optional<UsageError> CheckRequest(const Request& request);

// The rules above that are between settings alone, in the same order
// (those of the spectrum's and the summary's options, --column and --times,
// the options of ECG inputs, --correct with --strict, --segment and
// --overlap): for a caller whose
// inputs and outputs are no files (the Python module takes values in
// memory and gives values back), so that the rules of inputs and outputs
// do not apply.
std::optional<UsageError> CheckSettings(const Request& request);

}  // namespace vesk

#endif  // VESK_PIPELINE_CHECK_REQUEST_H_
