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

// One input and the files its outputs go to.
struct Job {
  std::string input;  // a path, or "-"
  // Its resampled series: a path, "-", or "" when none is written
  // (Request::ResultsWanted; a caller that takes the stages' values,
  // pipeline.h's StageOutputs).
  std::string output;
  // Its spectrum's JSON and its picture: --spectrum's and --plot's file
  // (a path, "-" for the spectrum), the files --spectrum-dir and --plot-dir
  // name for it, or "" for none.
  std::string spectrum, picture;
  // Why its outputs must not be written ("out/x.resampled.txt is the input
  // b/x.txt"), found before the run began; nothing when they may be. A job
  // with a refusal reads nothing.
  std::optional<std::string> refusal;
};

// The jobs of `request`, in input order. The result of a/b/NAME.EXT: -o
// for the one input, DIR/NAME.resampled.txt with --out-dir, and by default
// a/b/NAME.resampled.txt beside it (standard output for standard input),
// when the request wants results at all. Its spectrum and picture:
// --spectrum's and --plot's file, or DIR/NAME.spectrum.json and
// DIR/NAME.png (or .svg, --plot-format) with --spectrum-dir and --plot-dir.
//
// A job with an output of its own (its result, or a file of --spectrum-dir
// or --plot-dir) that is a file an input reads, or an output of an earlier
// job, gets a refusal; the others run. (The outputs that options name are
// checked by CheckNamedOutputs, as usage errors.)
//
// An output of a job that would replace the list of --files-from is the
// usage error of the option that placed it (-o, --out-dir, or INPUT for a
// result beside its input; --spectrum-dir, --plot-dir): "--out-dir: the
// result out/x.resampled.txt of the input x.txt would overwrite the list of
// --files-from x.txt"; nothing runs. It is found here, where each output's
// place is known anyway, so that a long list costs the check nothing more.
Parsed<std::vector<Job>> PlanRun(const Request& request);

// PlanRun's jobs, where an output over the list of --files-from is only its
// job's refusal ("x.txt is the list of --files-from x.txt").
std::vector<Job> PlanJobs(const Request& request);

// A file that reading an input reads, and what it is to that input:
// "input" (the input itself), "record header", "signal file",
// "annotations".
struct FileRead {
  std::string path;
  const char* what;
};

// The files that reading `input` reads, as `request` reads it: the input
// itself; for WFDB annotations (--format wfdb, or auto, which may take a
// file for annotations by its content) the record's header beside it; for
// a WFDB record (NAME, NAME.hea, NAME.dat; pipeline/ecg.h) its header, the
// signal files the header names and the annotation file beside it
// (formats/wfdb_naming.h). Standard input reads only itself.
std::vector<FileRead> FilesReadFor(const std::string& input, const Request& request);

// The first output an option names (Request::NamedOutputs) that is a file
// an input reads, the list of --files-from (request.namesFrom), an output of
// a job of its own (a result, a file of --spectrum-dir or --plot-dir), or
// the file of an earlier such option, as that option's usage error: "would
// overwrite the input x.txt", "would overwrite the list of --files-from
// names.txt", "is the output file y.txt", "is also the file of --report".
// The null device (os/file_identity.h) is no file and may take any number.
// The last rule of CheckRequest (check_request.h); a job's output over the
// list is PlanRun's.
std::optional<UsageError> CheckNamedOutputs(const Request& request);

// Makes the folders that the outputs of `request` go into where they are
// not there yet, with the folders above them: --out-dir, --spectrum-dir and
// --plot-dir themselves, and the folders of -o, --report, --spectrum,
// --plot and --summary (for a symbolic link, of the file it leads to); and
// checks that --out-dir takes files (os/file_identity.h,
// WhyFolderTakesNoFiles). The first folder that cannot be made or written into, as
// its option's usage error ("--out-dir: cannot make out/a: Not a
// directory", "--out-dir: in.txt is a file, not a folder"), or nothing.
// For after CheckRequest, before any input is read. Standard output and
// the null device have no folder.
std::optional<UsageError> MakeOutputFolders(const Request& request);

// Makes the folder `dir` and those above it where they are missing, for
// the outputs of --spectrum-dir and --plot-dir. When it cannot, says why
// about `where` ("cannot make the folder DIR: ...") and returns false.
bool MakeFolder(const std::string& dir, std::string_view where, Diagnostics& diagnostics);

// Writes what `write` puts on a stream to `path`, whole or not at all
// (os/atomic_file.h), or to `standardOutput` for "-". When it could not be
// written, says why about `where` ("cannot create NAME: ...", "cannot
// write NAME: ...", or "cannot write WHAT to <stdout>") and returns false.
bool WriteWhole(const std::string& path, const char* what, Durability durability,
                std::ostream& standardOutput, const std::function<bool(std::ostream&)>& write,
                std::string_view where, Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_OUTPUTS_H_
