// The rules between options. See check_request.h.

#include "pipeline/check_request.h"

#include <algorithm>

#include "files/shortest_text.h"
#include "pipeline/figures.h"
#include "pipeline/option_text.h"
#include "pipeline/outputs.h"

namespace vesk {
namespace {

// The spectrum's and the picture's options: which build has them, and
// which of them go with which.
std::optional<UsageError> CheckFigureOptions(const Request& r) {
  const Request::Given& g = r.given;
  const bool spectrum = g.spectrum || g.spectrumDir, plot = g.plot || g.plotDir;
  if (!kBuiltWithSpectrum && (spectrum || plot)) {
    return UsageError{g.spectrum      ? "--spectrum"
                      : g.spectrumDir ? "--spectrum-dir"
                      : g.plot        ? "--plot"
                                      : "--plot-dir",
                      "not available in this build: built with VESK_WITH_SPECTRUM off"};
  }
  if (!kBuiltWithPlot && plot) {
    return UsageError{g.plot ? "--plot" : "--plot-dir",
                      "not available in this build: built without the Qt drawing module"};
  }
  if (g.spectrum && g.spectrumDir) {
    return UsageError{"--spectrum-dir", "--spectrum and --spectrum-dir exclude each other"};
  }
  if (g.plot && g.plotDir) return UsageError{"--plot-dir", "--plot and --plot-dir exclude each other"};
  // The summary's bands take the spectrum's settings too.
  const struct {
    bool given;
    const char* name;
  } settings[] = {{g.method, "--method"},   {g.order, "--order"},     {g.segment, "--segment"},
                  {g.overlap, "--overlap"}, {g.window, "--window"},   {g.detrend, "--detrend"},
                  {g.plotSize, "--plot-size"}};
  for (const auto& s : settings) {
    if (s.given && !spectrum && !plot && !g.summary) {
      return UsageError{s.name, "needs --spectrum or --plot"};
    }
  }
  // Each method's own options.
  const Method method = r.spectrum.method;
  if (method != Method::Welch) {
    for (const auto& s : {settings[2], settings[3], settings[4]}) {
      if (s.given) return UsageError{s.name, "is for --method welch only"};
    }
  }
  if (method != Method::Ar && g.order) return UsageError{"--order", "is for --method ar only"};
  if (method == Method::Lomb && g.detrend && r.spectrum.detrend != Detrend::Constant) {
    return UsageError{"--detrend", "--method lomb removes the intervals' mean only (constant)"};
  }
  if (g.plotSize && !plot) return UsageError{"--plot-size", "needs --plot or --plot-dir"};
  if (g.plotFormat && !g.plotDir) {
    return UsageError{"--plot-format",
                      "is for --plot-dir; --plot takes the format of its name's ending"};
  }
  if (g.spectrum && r.spectrumPath.empty()) return UsageError{"--spectrum", "needs a file name"};
  return std::nullopt;
}

// --summary's own options.
std::optional<UsageError> CheckSummaryOptions(const Request& r) {
  if (r.given.epochs && !r.given.summary) return UsageError{"--epochs", "needs --summary"};
  if (r.given.step && !r.given.epochs) return UsageError{"--step", "needs --epochs"};
  if (r.stepSeconds > r.epochSeconds) {
    return UsageError{"--step", "must be at most the epochs' " + Shortest(r.epochSeconds) +
                                    " s, or some intervals would be in no epoch"};
  }
  if (r.given.noHeader && !r.given.summary) return UsageError{"--no-header", "needs --summary"};
  return std::nullopt;
}

// Which of a table's columns are read, and in which format.
std::optional<UsageError> CheckColumnOptions(const Request& r) {
  if (!r.column.empty() && !r.times.empty()) {
    return UsageError{"--column", "--column and --times exclude each other"};
  }
  if ((!r.column.empty() || !r.times.empty()) && r.format != InputFormat::Auto &&
      r.format != InputFormat::Csv) {
    return UsageError{"--column", std::string("--column and --times choose a table's column; "
                                              "--format ") +
                                      InputFormatName(r.format) + " has none"};
  }
  return std::nullopt;
}

std::optional<UsageError> CheckCorrectionOptions(const Request& r) {
  if (r.Correcting() && r.strict) {
    return UsageError{"--correct",
                      "cannot be combined with --strict, which refuses the intervals it would "
                      "correct"};
  }
  return std::nullopt;
}

// Welch's segment and overlap, for the spectrum and the summary's bands.
std::optional<UsageError> CheckSegmentOptions(const Request& r) {
  if (r.FiguresWanted() || r.SummaryWanted()) {
    if (!(r.spectrum.segmentSeconds > kMinSegmentSeconds)) {
      return UsageError{"--segment",
                        "must be more than 25 seconds (1 / 0.04 Hz), or no bin lies between 0 "
                        "and the VLF/LF edge"};
    }
    // Far beyond any recording, and a sample count that fits any integer.
    if (!(r.spectrum.segmentSeconds <= kMaxSegmentSeconds)) {
      return UsageError{"--segment", "must be at most 1e9 seconds"};
    }
    if (!(r.spectrum.overlap >= 0.0)) return UsageError{"--overlap", "must be 0 or more"};
    if (!(r.spectrum.overlap <= kMaxOverlap)) {
      return UsageError{"--overlap",
                        "must be at most 0.95: segments start at least 1/20 of a segment apart, "
                        "so the spectrum's work stays within 20 segment lengths per sample"};
    }
  }
  return std::nullopt;
}

// The options of ECG inputs.
std::optional<UsageError> CheckEcgOptions(const Request& r) {
  const bool readsEcg = r.format == InputFormat::Auto || r.format == InputFormat::Wfdb ||
                        r.format == InputFormat::Edf;
  const struct {
    bool given;
    const char* name;
  } options[] = {{!r.channel.empty(), "--channel"},
                 {r.given.beats, "--beats"},
                 {!r.beatLabel.empty(), "--beat-label"},
                 {!r.beatsPath.empty(), "--write-beats"}};
  for (const auto& o : options) {
    if (o.given && !readsEcg) {
      return UsageError{o.name, std::string("--format ") + InputFormatName(r.format) +
                                    " reads no ECG or beat annotations; they are read with "
                                    "--format auto, wfdb or edf"};
    }
  }
  if (!r.beatLabel.empty()) {
    if (r.beats == BeatSource::Detect) {
      return UsageError{"--beat-label",
                        "names the beat annotations of an EDF+ file, which --beats detect does "
                        "not read"};
    }
    if (r.format == InputFormat::Wfdb) {
      return UsageError{"--beat-label",
                        "names the beat annotations of an EDF+ file; WFDB annotations name their "
                        "beats by their codes"};
    }
  }
  if (!r.beatsPath.empty() && r.inputs.size() != 1) {
    return UsageError{"--write-beats", "takes one input"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<UsageError> CheckSettings(const Request& r) {
  if (std::optional<UsageError> error = CheckFigureOptions(r)) return error;
  if (std::optional<UsageError> error = CheckSummaryOptions(r)) return error;
  if (std::optional<UsageError> error = CheckColumnOptions(r)) return error;
  if (std::optional<UsageError> error = CheckEcgOptions(r)) return error;
  if (std::optional<UsageError> error = CheckCorrectionOptions(r)) return error;
  return CheckSegmentOptions(r);
}

std::optional<UsageError> CheckRequest(const Request& r) {
  if (std::optional<UsageError> error = CheckFigureOptions(r)) return error;
  if (std::optional<UsageError> error = CheckSummaryOptions(r)) return error;
  const auto fromStdin =
      static_cast<std::size_t>(std::count(r.inputs.begin(), r.inputs.end(), kStdio));
  if (fromStdin > 1) return UsageError{"INPUT", "- can be given only once"};
  if (r.inputs.size() > 1 && !r.output.empty()) {
    return UsageError{"--output", "takes one input; the results of several go beside them as "
                                  "NAME.resampled.txt, or into --out-dir DIR"};
  }
  if (fromStdin > 0) {
    if (!r.outDir.empty()) {
      return UsageError{"--out-dir", "standard input has no name; use -o OUTPUT"};
    }
    if (!r.spectrumDir.empty()) {
      return UsageError{"--spectrum-dir", "standard input has no name; use --spectrum FILE"};
    }
    if (!r.plotDir.empty()) {
      return UsageError{"--plot-dir", "standard input has no name; use --plot FILE"};
    }
  }
  // Whether the resampled series goes to standard output.
  const bool resultToStdout =
      r.ResultsWanted() &&
      (r.output == kStdio || (r.output.empty() && r.outDir.empty() && fromStdin > 0));

  if (std::optional<UsageError> error = CheckColumnOptions(r)) return error;

  if (!r.reportPath.empty()) {
    if (r.inputs.size() != 1) return UsageError{"--report", "takes one input"};
    if (r.reportPath == kStdio && resultToStdout) {
      return UsageError{"--report", "- and the result cannot both go to standard output"};
    }
  }

  if (std::optional<UsageError> error = CheckEcgOptions(r)) return error;
  if (std::optional<UsageError> error = CheckCorrectionOptions(r)) return error;

  if ((!r.spectrumPath.empty() || !r.plotPath.empty()) && r.inputs.size() != 1) {
    return UsageError{"INPUT",
                      "--spectrum and --plot take a single input; --spectrum-dir DIR and "
                      "--plot-dir DIR take any number"};
  }
  if (r.FiguresWanted() && r.spectrumPath == kStdio && resultToStdout) {
    return UsageError{"--spectrum",
                      "- and the resampled series cannot both go to standard output; give -o "
                      "OUTPUT"};
  }
  // At most one output on standard output: two would run into each other.
  const char* toStdout = resultToStdout ? "the resampled series" : nullptr;
  for (const NamedOutput& output : r.NamedOutputs()) {
    if (*output.path != kStdio) continue;
    if (toStdout) {
      return UsageError{output.option,
                        std::string("- and ") + toStdout + " cannot both go to standard output"};
    }
    toStdout = output.what;
  }
  if (std::optional<UsageError> error = CheckSegmentOptions(r)) return error;
  return CheckNamedOutputs(r);
}

}  // namespace vesk
