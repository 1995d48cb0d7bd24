// Each call of the module in C++ terms: which stages of the pipeline it
// runs, on what, and what it gives back (module.cpp turns that into
// Python's values, and releases the GIL while these run).
//
// Every call is the command's run of the same input with the same
// settings, through the same stages (pipeline/pipeline.h): a file read by
// LoadInput, or values held in memory by LoadValues; the chain of
// Pipeline::Run with no file written, its outputs kept (StageOutputs); the
// summary's rows and the spectrum's JSON from the command's own writers.
// So its numbers, refusals and messages are the command's.
//
// Failures are thrown, for the module's edge to raise in Python: Refused
// for a refused input, BadArgument (keywords.h) for a bad argument.

#ifndef VESK_PYTHON_CALLS_H_
#define VESK_PYTHON_CALLS_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "pipeline/load.h"
#include "python/keywords.h"
#include "writers/summary_csv.h"

namespace vesk::python {

// A refused input: every line said about it, as the command's standard
// error shows them ("rec.txt:12: value 12 is not a positive interval: 0").
struct Refused {
  std::vector<std::string> lines;
};

// A recording as vesk.read gives it.
struct ReadRecording {
  std::string path;  // as given
  // Its reading's flag rules (the range), which the calls on it keep
  // unless they give their own.
  FlagRules rules;
  std::shared_ptr<const LoadedInput> loaded;
  std::vector<BeatFlag> flags;        // stage 2's, by `rules`
  std::vector<std::string> messages;  // what reading it said
};

// The input of a call: a recording read before, or values held in memory,
// which messages name "intervals" (their places "intervals: index 5").
struct Source {
  std::shared_ptr<const ReadRecording> recording;  // or null
  std::vector<double> values;                      // when `recording` is null
};

// The name messages give values held in memory.
inline constexpr const char* kValuesName = "intervals";

// vesk.read: the file at `path` (UTF-8, or the bytes of a POSIX name)
// loaded as the command loads an input, and its flags.
ReadRecording Read(const std::string& path, std::span<const Setting> settings);

// vesk.resample: every sample of the series the command writes for
// `source`, as doubles (its text with --digits 17 reads back as these).
std::vector<double> Resample(Source source, std::span<const Setting> settings);

// vesk.classify: the flags of each interval of `source` as read, as the
// report shows them (stage 2 alone: an input the fit would refuse has its
// flags too).
std::vector<BeatFlag> Classify(Source source, std::span<const Setting> settings);

// vesk.correct: what --correct makes of `source`.
struct Corrected {
  std::vector<double> intervals;          // the series resampled
  std::vector<CorrectionAction> actions;  // one per interval as read
};
Corrected Correct(Source source, std::span<const Setting> settings);

// vesk.hrv: the summary's row of `source` (a row of the whole recording).
SummaryRow Hrv(Source source, std::span<const Setting> settings);

// vesk.spectrum: the text of the spectrum's JSON for `source`.
std::string Spectrum(Source source, std::span<const Setting> settings);

// The inputs that `paths` stand for, as the command's names do
// (pipeline/input_names.h): a folder as the recordings in it (with
// `recursive`, its subfolders' too), a WFDB record's files given together
// as one input. Throws BadArgument as the command refuses the names
// (a folder without a recording).
std::vector<std::string> Recordings(const std::vector<std::string>& paths,
                                    std::span<const Setting> settings, bool recursive);

// vesk.summary: the rows of the summary of the inputs `paths` stand for
// (Recordings), in their order, a refused input's row included, run on the
// workers of --jobs (by default one per CPU this process may use) as the
// command's batch runs them.
std::vector<SummaryRow> Summary(const std::vector<std::string>& paths,
                                std::span<const Setting> settings, bool recursive);

}  // namespace vesk::python

#endif  // VESK_PYTHON_CALLS_H_
