// Where a run's outputs go, and the check that keeps them apart: before
// anything is written, every output of the run (each result, the report,
// the spectrum, the picture, the summary table) is compared with every
// other output and every file an input reads, by identity (another name of
// a file, a hard or symbolic link, standard input and output, is that
// file) and, for a file not there yet, by its folder and its name. So an
// input is never overwritten, no file receives two outputs, and whether a
// job may write does not depend on the order the jobs of a batch finish in.

#ifndef VESK_PIPELINE_OUTPUTS_H_
#define VESK_PIPELINE_OUTPUTS_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "os/atomic_file.h"
#include "pipeline/diagnostics.h"
#include "pipeline/request.h"
#include "pipeline/usage_error.h"

namespace vesk {

// One input and the file its resampled series goes to.
struct Job {
  std::string input;   // a path, or "-"
  std::string output;  // a path, or "-"
  // Why the result must not be written ("out/x.resampled.txt is the input
  // b/x.txt"), found before the run began; nothing when it may be. A job
  // with a refusal reads nothing.
  std::optional<std::string> refusal;
};

// The jobs of `request`, in input order: -o for the one input, and for
// a/b/NAME.EXT DIR/NAME.resampled.txt with --out-dir, by default
// a/b/NAME.resampled.txt beside it (standard output for standard input).
//
// A job whose result is a file that an input reads, or that an earlier
// job's result is, gets a refusal; the others run. (The outputs that
// options name are checked by CheckNamedOutputs, as usage errors.)
//
// A result that would replace the list of --files-from is the usage error
// of the option that placed it (-o, --out-dir, or INPUT for a result
// beside its input): "--out-dir: the result out/x.resampled.txt of the
// input x.txt would overwrite the list of --files-from x.txt"; nothing
// runs. It is found here, where each result's place is known anyway, so
// that a long list costs the check nothing more.
Parsed<std::vector<Job>> PlanRun(const Request& request);

// PlanRun's jobs, where a result over the list of --files-from is only
// its job's refusal ("x.txt is the list of --files-from x.txt").
std::vector<Job> PlanJobs(const Request& request);

// The files that reading `input` reads, as `request` reads it (the list of
// --files-from is the request's own, not an input's): the input
// itself, and for WFDB annotations (--format wfdb, or auto, which may take
// a file for annotations by its content) the record's header beside it
// (formats/wfdb_naming.h). Standard input reads only itself.
std::vector<std::string> FilesReadFor(const std::string& input, const Request& request);

// The first output an option names (Request::NamedOutputs) that is a file
// an input reads, the list of --files-from (request.namesFrom), one of the
// results, or the file of an earlier such option, as that option's usage
// error: "would overwrite the input x.txt", "would overwrite the list of
// --files-from names.txt", "is the output file y.txt", "is also the file
// of --report". The null device (os/file_identity.h) is no file and may
// take any number. The last rule of CheckRequest (check_request.h); a
// result over the list is PlanRun's.
std::optional<UsageError> CheckNamedOutputs(const Request& request);

// Makes the folders that the outputs of `request` go into where they are
// not there yet, with the folders above them: --out-dir itself and the
// folders of -o, --report, --spectrum, --plot and --summary (for a
// symbolic link, of the file it leads to); and checks that --out-dir takes
// files, by making one there that leaves nothing behind. The first folder
// that cannot be made or written into, as its option's usage error
// ("--out-dir: cannot make out/a: Not a directory", "--out-dir: in.txt is
// a file, not a folder"), or nothing. For after CheckRequest, before any
// input is read. Standard output and the null device have no folder.
std::optional<UsageError> MakeOutputFolders(const Request& request);

// Writes what `write` puts on a stream to `path`, whole or not at all
// (os/atomic_file.h), or to `standardOutput` for "-". When it could not be
// written, says why about `where` ("cannot create NAME: ...", "cannot
// write NAME: ...", or "cannot write WHAT to <stdout>") and returns false.
bool WriteWhole(const std::string& path, const char* what, Durability durability,
                std::ostream& standardOutput, const std::function<bool(std::ostream&)>& write,
                std::string_view where, Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_OUTPUTS_H_
