// The module's calls. See calls.h.

#include "python/calls.h"

#include <atomic>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "os/cpu_count.h"
#include "pipeline/batch.h"
#include "pipeline/diagnostics.h"
#include "pipeline/flag.h"
#include "pipeline/input_names.h"
#include "pipeline/message_text.h"
#include "pipeline/pipeline.h"
#include "pipeline/summary_stream.h"

namespace vesk::python {
namespace {

// A stream that keeps nothing: the batch's messages, which the rows of the
// refused inputs hold already.
class Discard : private std::streambuf {
 public:
  Discard() : stream_(this) {}
  std::ostream& stream() { return stream_; }

 private:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  std::ostream stream_;
};

FlagRules RulesOf(const Source& source) {
  return source.recording ? source.recording->rules : FlagRules{};
}

// The input of `source` loaded as `request` loads it, before the other
// stages: a recording's as it was read (a copy: the stages add the places
// they name to it), or the values, saying what loading them says on
// `said`. Throws Refused with its lines when they are refused.
LoadedInput LoadSource(Source& source, const Request& request, CollectedDiagnostics& said) {
  if (source.recording) return *source.recording->loaded;
  std::optional<LoadedInput> loaded =
      LoadValues(kValuesName, std::move(source.values), request, said);
  if (!loaded) throw Refused{said.lines()};
  return std::move(*loaded);
}

// One run of the command's chain on `source`, writing nothing: what the
// stages gave, the job's result, its rows of the summary (with --summary),
// and what went to standard output (the JSON of --spectrum -).
struct ChainRun {
  StageOutputs stages;
  JobResult result;
  std::vector<SummaryRow> rows;
  std::string standardOutput;
};

// The rows of a batch's jobs kept as values, each job's in its own list
// (each job's rows come from its one worker).
class KeptRows final : public SummaryRowTaker {
 public:
  explicit KeptRows(std::size_t jobs) : rows_(jobs) {}
  void Row(std::size_t k, const SummaryRow& row) override { rows_[k].push_back(row); }
  void Finished(std::size_t) noexcept override {}
  void RowLost() noexcept override { lost_ = true; }

  // Every row in input order; throws std::bad_alloc when one was lost.
  std::vector<SummaryRow> Take() {
    if (lost_) throw std::bad_alloc();
    std::vector<SummaryRow> all;
    for (std::vector<SummaryRow>& job : rows_) {
      for (SummaryRow& row : job) all.push_back(std::move(row));
    }
    return all;
  }

 private:
  std::vector<std::vector<SummaryRow>> rows_;
  std::atomic<bool> lost_{false};
};

// Runs `source` through the chain of `request` into `run` (in place: the
// fit's intervals point into the stages). Throws Refused when the chain
// refuses it.
void RunChain(Source source, const Request& request, ChainRun& run) {
  Job job;
  job.input = source.recording ? source.recording->path : kValuesName;
  job.output = "";                      // no result file
  job.spectrum = request.spectrumPath;  // "-" with --spectrum -: the JSON's text
  CollectedDiagnostics said;
  run.stages.loaded = LoadSource(source, request, said);
  std::istringstream nothing;
  std::ostringstream out;
  const Pipeline pipeline(request, Streams{nothing, out});
  run.result = pipeline.Run(job, said, run.stages,
                            [&run](const SummaryRow& row) { run.rows.push_back(row); });
  if (!run.result.ok) throw Refused{said.lines()};
  run.standardOutput = std::move(out).str();
}

}  // namespace

ReadRecording Read(const std::string& path, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Read, settings);
  if (path == kStdio) {
    throw BadArgument{"path",
                      "\"-\" is standard input to the command, which vesk.read does not read; "
                      "name a file of that name ./-"};
  }
  CollectedDiagnostics said;
  std::istringstream nothing;
  std::optional<LoadedInput> loaded = LoadInput(path, request, nothing, said);
  if (!loaded) throw Refused{said.lines()};
  ReadRecording rec;
  rec.path = path;
  rec.rules = request.rules;
  rec.flags = FlagAndClassify(loaded->recording, loaded->unit->unitsPerSecond, request.rules).flags;
  rec.messages = said.lines();
  rec.loaded = std::make_shared<const LoadedInput>(std::move(*loaded));
  return rec;
}

std::vector<double> Resample(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Resample, settings, RulesOf(source));
  ChainRun run;
  RunChain(std::move(source), request, run);
  const ResampledSeries& series = run.stages.fitted.series;
  std::vector<double> samples(series.size());
  series.Evaluate(0, samples);
  return samples;
}

std::vector<BeatFlag> Classify(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Classify, settings, RulesOf(source));
  CollectedDiagnostics said;
  const LoadedInput loaded = LoadSource(source, request, said);
  return FlagAndClassify(loaded.recording, loaded.unit->unitsPerSecond, request.rules).flags;
}

Corrected Correct(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Correct, settings, RulesOf(source));
  if (!request.Correcting()) {
    std::string argument = "correct";
    for (const Setting& s : settings) {
      if (s.keyword == "correct") argument = s.argument;
    }
    throw BadArgument{argument, "none corrects nothing: give auto or threshold:LEVEL"};
  }
  ChainRun run;
  RunChain(std::move(source), request, run);
  Correction& c = *run.stages.correction;
  return {std::move(c.intervals), std::move(c.actions)};
}

SummaryRow Hrv(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Hrv, settings, RulesOf(source));
  ChainRun run;
  RunChain(std::move(source), request, run);
  return std::move(run.rows.at(0));
}

std::string Spectrum(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Spectrum, settings, RulesOf(source));
  ChainRun run;
  RunChain(std::move(source), request, run);
  return std::move(run.standardOutput);
}

std::vector<std::string> Recordings(const std::vector<std::string>& paths,
                                    std::span<const Setting> settings, bool recursive) {
  const Request request = RequestFor(Call::Summary, settings);
  for (const std::string& path : paths) {
    if (path == kStdio) {
      throw BadArgument{"paths",
                        "\"-\" is standard input to the command, which vesk.summary does not "
                        "read; name a file of that name ./-"};
    }
  }
  Parsed<std::vector<std::string>> inputs =
      RecordingsOf(paths, FolderReadingOf(request, recursive));
  if (!inputs) throw BadArgument{"paths", inputs.error().message};
  return *inputs;
}

std::vector<SummaryRow> Summary(const std::vector<std::string>& paths,
                                std::span<const Setting> settings, bool recursive) {
  const Request request = RequestFor(Call::Summary, settings);
  std::vector<Job> jobs;
  for (const std::string& path : Recordings(paths, settings, recursive)) {
    Job job;
    job.input = path;
    job.output = "";  // no result file
    jobs.push_back(std::move(job));
  }
  std::istringstream nothing;
  Discard discard;
  const Pipeline pipeline(request, Streams{nothing, discard.stream()});
  KeptRows rows(jobs.size());
  BatchOptions options;
  options.workers = request.jobs != 0 ? request.jobs : UsableCpuCount();
  options.summary = &rows;
  RunJobs(pipeline, jobs, options, discard.stream());
  return rows.Take();
}

}  // namespace vesk::python
