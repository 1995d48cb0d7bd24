// The module's calls. See calls.h.

#include "python/calls.h"

#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "os/cpu_count.h"
#include "pipeline/batch.h"
#include "pipeline/diagnostics.h"
#include "pipeline/flag.h"
#include "pipeline/message_text.h"
#include "pipeline/pipeline.h"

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
// stages gave, the job's result, and what went to standard output (the
// JSON of --spectrum -).
struct ChainRun {
  StageOutputs stages;
  JobResult result;
  std::string standardOutput;
};

// Runs `source` through the chain of `request` into `run` (in place: the
// fit's intervals point into the stages). Throws Refused when the chain
// refuses it.
void RunChain(Source source, const Request& request, ChainRun& run) {
  Job job;
  job.input = source.recording ? source.recording->path : kValuesName;
  job.output = "";                     // no result file
  job.spectrum = request.spectrumPath;  // "-" with --spectrum -: the JSON's text
  CollectedDiagnostics said;
  run.stages.loaded = LoadSource(source, request, said);
  std::istringstream nothing;
  std::ostringstream out;
  const Pipeline pipeline(request, Streams{nothing, out});
  run.result = pipeline.Run(job, said, run.stages);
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
  return std::move(run.result.summaryRows.at(0));
}

std::string Spectrum(Source source, std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Spectrum, settings, RulesOf(source));
  ChainRun run;
  RunChain(std::move(source), request, run);
  return std::move(run.standardOutput);
}

std::vector<SummaryRow> Summary(std::span<const std::string> paths,
                                std::span<const Setting> settings) {
  const Request request = RequestFor(Call::Summary, settings);
  std::vector<Job> jobs;
  for (const std::string& path : paths) {
    if (path == kStdio) {
      throw BadArgument{"paths",
                        "\"-\" is standard input to the command, which vesk.summary does not "
                        "read; name a file of that name ./-"};
    }
    Job job;
    job.input = path;
    job.output = "";  // no result file
    jobs.push_back(std::move(job));
  }
  std::istringstream nothing;
  Discard discard;
  const Pipeline pipeline(request, Streams{nothing, discard.stream()});
  BatchOptions options;
  options.workers = request.jobs != 0 ? request.jobs : UsableCpuCount();
  std::vector<JobResult> results = RunJobs(pipeline, jobs, options, discard.stream());
  std::vector<SummaryRow> rows;
  for (JobResult& result : results) {
    for (SummaryRow& row : result.summaryRows) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vesk::python
