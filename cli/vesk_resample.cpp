// vesk-resample: the windowless command. Loads R-R interval files with the
// dialog's reader rules (and the recordings devices and databases write),
// resamples them with the same engine and writes the results in the same
// output form, without the dialog's limit of 25000 values.
//
// This file is the shell: the command line into a Request (options.h), the
// inputs through the pipeline side by side (pipeline/batch.h), the note
// when a run is interrupted, the count that ends a run of several inputs
// ("3 written, 1 refused"), and the exit status: 0 when every input was
// resampled and written, 1 when an input was refused or a result could not
// be written (the other inputs are still processed), 2 for a usage error.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "os/cpu_count.h"
#include "os/interrupt.h"
#include "os/process.h"
#include "pipeline/batch.h"
#include "pipeline/pipeline.h"
#include "pipeline/summary_stream.h"

namespace vesk {
namespace {

constexpr const char* kProgram = "vesk-resample";

constexpr const char* kFooter =
    "Input: decimal numbers separated by white space, one R-R interval per line;\n"
    "also Polar HRM, CSV/TSV tables, WFDB annotations (NAME.hea beside them) and\n"
    "FIT files, found by content or named with --format. A unit the file states\n"
    "(HRM, WFDB, FIT: ms; a header \"[ms]\") is taken; another --unit is refused.\n"
    "Intervals outside --range, changing by more than 20 % from the one before\n"
    "(Malik et al. 1989), annotated other than normal, or of a beat class (ectopic,\n"
    "long, short, missed, extra) are flagged on standard error and in --report;\n"
    "the results are those of the intervals as read unless --correct is given.\n"
    "--unit auto takes the median value: below 10 seconds (0.XXX), below 250\n"
    "1/100 seconds (XX), otherwise milliseconds (XXX); it says which on standard error.\n"
    "Output: one value per line, CR LF line breaks, %g form with --digits significant\n"
    "digits. An input is never overwritten, no file receives two results, and a result\n"
    "appears whole or not at all.\n"
    "Exit status: 0 all written, 1 an input was refused or not written, 2 usage error.";

// On a terminal, a batch that runs longer than this shows its progress.
constexpr std::chrono::milliseconds kProgressAfter{2000};

BatchCounters counters;

// Appends the decimal digits of `n` at `out`; returns the end.
char* AppendDecimal(char* out, std::size_t n) noexcept {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) *out++ = digits[--k];
  return out;
}

char* Append(char* out, const char* text) noexcept {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// Said when a signal ends a run of several inputs, after the unfinished
// files are removed: "vesk-resample: interrupted: 14 of 40 inputs finished,
// their results kept; the first 12 are reported above; unfinished files
// removed". Runs in the signal handler: only atomics and one write.
void NoteInterruption() noexcept {
  const std::size_t total = counters.total.load();
  if (total < 2) return;
  char text[256];
  char* end = text;
  if (counters.progressShown.load()) end = Append(end, "\n");
  end = Append(end, "vesk-resample: interrupted: ");
  end = AppendDecimal(end, counters.finished.load());
  end = Append(end, " of ");
  end = AppendDecimal(end, total);
  end = Append(end, " inputs finished, their results kept; the first ");
  end = AppendDecimal(end, counters.reported.load());
  end = Append(end, " are reported above; unfinished files removed\n");
  WriteStandardErrorNow(text, static_cast<std::size_t>(end - text));
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Resamples R-R interval series onto an even time grid by cubic spline interpolation.",
      kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + VESK_VERSION);
  app.allow_windows_style_options(false);  // "/x" is a path on every system
  app.footer(kFooter);
  Request request;
  OptionTexts texts;
  AddOptions(app, request, texts);
  std::vector<Job> jobs;
  std::unique_ptr<SummaryStream> summary;
  try {
    app.parse(argc, argv);
    FinishRequest(app, texts, std::cin, request);
    Parsed<std::vector<Job>> planned = PlanRun(request);
    if (!planned) throw CLI::ValidationError(planned.error().option, planned.error().message);
    jobs = *planned;
    RemoveUnfinishedFilesOnInterrupt(NoteInterruption);
    // The summary's file is made before any work: a table that cannot be
    // written is a usage error, not a run's last surprise.
    if (request.SummaryWanted()) {
      summary = std::make_unique<SummaryStream>(request, std::cout, jobs.size());
      if (const std::optional<UsageError> error = summary->Open()) {
        throw CLI::ValidationError(error->option, error->message);
      }
    }
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  BatchOptions options;
  options.workers = request.jobs != 0 ? request.jobs : UsableCpuCount();
  // A quiet run draws no progress line either.
  if (StandardErrorIsTerminal() && !request.quiet) options.progressAfter = kProgressAfter;
  options.counters = &counters;
  options.summary = summary.get();
  options.quiet = request.quiet;
  const Pipeline pipeline(std::move(request), {std::cin, std::cout});
  const std::vector<JobResult> results = RunJobs(pipeline, jobs, options, std::cerr);
  std::size_t written = 0;
  for (const JobResult& result : results) written += result.ok ? 1 : 0;
  bool allWritten = written == results.size();
  StreamDiagnostics said(std::cerr);
  QuietDiagnostics quiet(said);
  Diagnostics& diagnostics = options.quiet ? static_cast<Diagnostics&>(quiet) : said;
  if (summary) allWritten = summary->Commit(diagnostics) && allWritten;
  // The count that ends a batch, quiet or not.
  if (results.size() > 1) {
    std::cerr << written << " written, " << results.size() - written << " refused\n"
              << std::flush;
  }
  return allWritten ? 0 : 1;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args = vesk::PrepareProcess(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return vesk::Main(static_cast<int>(args.size()), pointers.data());
  } catch (const std::exception& e) {
    // Every failure the pipeline expects is a message and a status of its
    // own; this is for the ones it does not.
    std::cerr << "vesk-resample: " << e.what() << '\n';
    return 1;
  }
}
