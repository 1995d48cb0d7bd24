// One input through the pipeline. See pipeline.h.

#include "pipeline/pipeline.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "os/fan_out.h"
#include "os/utf8_path.h"
#include "pipeline/correct.h"
#include "pipeline/figures.h"
#include "pipeline/fit.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/message_text.h"
#include "pipeline/output_files.h"
#include "pipeline/rows.h"

namespace vesk {
namespace {

// Below this many intervals the flags take less time than starting a
// thread to find them beside the spline's fit.
constexpr std::size_t kMinIntervalsBesideFit = std::size_t{1} << 14;

// What the picture is drawn from: the stages' outputs. `title` must
// outlive it.
PictureInput PictureInputOf(const std::string& title, const LoadedInput& loaded,
                            const Flagged& flagged, const std::optional<Correction>& correction,
                            const Fitted& fitted, const Figures& figures, const Request& request) {
  PictureInput in;
  in.title = title;
  in.unitName = loaded.unit->name;
  in.unitsPerSecond = loaded.unit->unitsPerSecond;
  in.rate = request.rate;
  in.intervals = fitted.intervals;
  in.series = &figures.series;
  in.samples = figures.samples;
  in.flags = flagged.flags;
  if (correction) {
    in.readIntervals = loaded.recording.intervals;
    in.corrected = correction->changed;
  }
  in.hrv = &figures.hrv;
  in.spectrum = &figures.spectrum;
  in.bands = &figures.bands;
  if (request.Correcting()) in.correction = &request.correction;
  if (loaded.recording.start) in.start = &*loaded.recording.start;
  return in;
}

// The spectrum's JSON and the picture, as the request asks; both are
// tried. Whether both were written.
bool WriteFigureFiles(const Job& job, const LoadedInput& loaded, const Flagged& flagged,
                      const std::optional<Correction>& correction, const Fitted& fitted,
                      const Figures& figures, const Request& request, std::ostream& standardOutput,
                      Diagnostics& diagnostics) {
  bool ok = true;
  if (!job.spectrum.empty()) {
    ok = WriteSpectrumFile(loaded.where, figures, *loaded.unit, job.spectrum, request,
                           standardOutput, diagnostics);
  }
  if (!job.picture.empty()) {
    const std::string title =
        job.input == kStdio ? loaded.where : Utf8FromPath(PathFromUtf8(job.input).filename());
    PictureInput picture =
        PictureInputOf(title, loaded, flagged, correction, fitted, figures, request);
    // An ECG input's strips, its channel read again for the second.
    std::vector<EcgStrip> strips;
    std::vector<PictureEcgStripInput> stripViews;
    if (loaded.ecg) {
      std::optional<std::vector<EcgStrip>> read =
          ReadEcgStrips(*loaded.ecg, flagged.flags, loaded.where, diagnostics);
      if (!read) return false;
      strips = std::move(*read);
      const EcgInput& ecg = *loaded.ecg;
      for (const EcgStrip& s : strips) {
        stripViews.push_back({s.mostFlagged ? (s.first == 0 ? "First 10 s, the most flagged"
                                                            : "The most flagged 10 s")
                                            : "First 10 s",
                              s.startSeconds, 1.0 / ecg.hz, s.values});
      }
      picture.ecgChannel = ecg.channelName;
      picture.ecgUnit = ecg.units;
      picture.ecgStrips = stripViews;
      picture.ecgBeatSeconds = ecg.beatSeconds;
      picture.ecgIntervalEnds = ecg.intervalEnds;
    }
    ok = WritePictureFile(loaded.where, picture, job.picture, request, standardOutput,
                          diagnostics) &&
         ok;
  }
  return ok;
}

// What the rows of the summary are made from: the stages' outputs.
RowsInput RowsInputOf(const LoadedInput& loaded, const Flagged& flagged,
                      const std::optional<Correction>& correction, const Fitted& fitted,
                      const Figures& figures, const Request& request) {
  RowsInput in;
  in.file = loaded.where;
  in.unit = loaded.unit;
  in.ms = figures.ms;
  in.intervals = fitted.intervals;
  in.flags = flagged.flags;
  in.correction = correction ? &*correction : nullptr;
  in.series = &figures.series;
  in.rate = request.rate;
  if (!(request.epochSeconds > 0.0)) in.whole = &figures.hrv;
  in.note = DenseArtefacts(flagged).value_or("");
  if (loaded.recording.start) in.start = &*loaded.recording.start;
  return in;
}

}  // namespace

Pipeline::Pipeline(Request request, Streams streams)
    : request_(std::move(request)), streams_(streams) {
#if VESK_HAVE_PLOT
  if (request_.PictureWanted()) PrepareDrawing(request_.plotFormat);
#endif
}

JobResult Pipeline::Run(const Job& job, Diagnostics& diagnostics,
                        const SummaryRowSink& rowSink) const {
  StageOutputs stages;
  return Run(job, diagnostics, stages, rowSink);
}

JobResult Pipeline::Run(const Job& job, Diagnostics& diagnostics, StageOutputs& stages,
                        const SummaryRowSink& rowSink) const {
  JobResult result;
  // With --summary, the input's rows: its figures, or what was said about
  // it (a refused row).
  const SummaryRowSink* rows = request_.SummaryWanted() && rowSink ? &rowSink : nullptr;
  RecordingDiagnostics recorded(diagnostics);
  Diagnostics& sink = rows != nullptr ? recorded : diagnostics;
  if (job.refusal) {
    sink.Say(ShownInput(job.input), "not written: " + *job.refusal);
  } else {
    // The failures the pipeline expects are messages of their own; these
    // are for the ones it does not, so that one input's failure stops no
    // other.
    try {
      result.ok = Process(job, sink, result, rows, stages);
    } catch (const std::bad_alloc&) {
      sink.Say(ShownInput(job.input), "out of memory");
    } catch (const std::exception& e) {
      sink.Say(ShownInput(job.input), std::string("failed: ") + e.what());
    }
  }
  if (rows != nullptr && !result.ok) (*rows)(RefusedRow(ShownInput(job.input), recorded.Lines()));
  return result;
}

bool Pipeline::Process(const Job& job, Diagnostics& diagnostics, JobResult& result,
                       const SummaryRowSink* summaryRows, StageOutputs& stages) const {
  // 1. Load: the reader, the values and their unit (or the caller's).
  std::optional<LoadedInput>& loaded = stages.loaded;
  if (!loaded) loaded = LoadInput(job.input, request_, streams_.in, diagnostics);
  if (!loaded) return false;
  if (!request_.beatsPath.empty() && !loaded->ecg) {
    diagnostics.Say(loaded->where,
                    "not written: --write-beats writes the beats of an ECG input (a WFDB record "
                    "named NAME or NAME.hea, an EDF file), and this input is read as intervals");
    return false;
  }
  const std::string& where = loaded->where;
  const std::vector<double>& rr = loaded->recording.intervals;
  const std::int32_t u = loaded->unit->unitsPerSecond;

  // 2 to 4. Flag and classify, correct, fit. With --correct the classes
  // decide what is fitted; without, the flags and the fit read the
  // intervals only, and for a long series with a CPU to spare are found
  // side by side. The samples are computed as they are written.
  Flagged& flagged = stages.flagged;
  std::optional<Correction>& correction = stages.correction;
  Fitted& fitted = stages.fitted;
  try {
    const auto flag = [&] { flagged = FlagAndClassify(loaded->recording, u, request_.rules); };
    const auto fit = [&](std::span<const double> intervals) {
      FitIntervals(intervals, u, request_.rate, correction ? &*correction : nullptr, fitted);
    };
    if (request_.Correcting()) {
      flag();
      correction = CorrectInput(*loaded, flagged, request_);
      if (!correction) {
        fit(rr);  // refused as read: the fit names the value
      } else if (correction->verdict == CorrectionVerdict::Ok) {
        fit(correction->intervals);
      }
    } else if (rr.size() >= kMinIntervalsBesideFit && CpusForThisThread() > 1) {
      FanOut(2, [&](std::size_t i) { i == 0 ? flag() : fit(rr); });
    } else {
      flag();
      fit(rr);
    }
  } catch (const std::bad_alloc&) {
    diagnostics.Say(where, "out of memory");
    return false;
  }
  SayFlags(*loaded, flagged, !request_.reportPath.empty(), diagnostics);
  if (!WriteReportFile(*loaded, flagged, correction ? &*correction : nullptr, request_,
                       streams_.out, diagnostics)) {
    return false;
  }
  if (loaded->ecg && !WriteBeatsFile(*loaded, request_, streams_.out, diagnostics)) return false;
  if (request_.strict && flagged.count > 0) {
    diagnostics.Say(where, "not written: intervals are flagged and --strict is given");
    return false;
  }
  if (correction && !SayCorrection(*correction, *loaded, request_, diagnostics)) return false;
  if (!FitIsWhole(fitted, *loaded, request_.rate, diagnostics)) return false;
  result.corrected = correction ? correction->changed : 0;
  if (!WriteResultFile(job, where, fitted.series, request_, streams_.out, diagnostics)) {
    return false;
  }
  if (!request_.FiguresWanted() && summaryRows == nullptr) return true;

  // 5 and 6. The figures, their files, and the rows of the summary.
  try {
    const std::optional<Figures> figures =
        ComputeFigures(fitted.intervals, *loaded->unit, request_, where, diagnostics);
    if (!figures) return false;
    if (!WriteFigureFiles(job, *loaded, flagged, correction, fitted, *figures, request_,
                          streams_.out, diagnostics)) {
      return false;
    }
    if (summaryRows != nullptr) {
      MakeSummaryRows(RowsInputOf(*loaded, flagged, correction, fitted, *figures, request_),
                      request_, [summaryRows](SummaryRow&& row) { (*summaryRows)(row); });
    }
    return true;
  } catch (const std::bad_alloc&) {
    diagnostics.Say(where, request_.FiguresWanted() ? "out of memory for the spectrum and picture"
                                                    : "out of memory for the summary");
    return false;
  }
}

}  // namespace vesk
