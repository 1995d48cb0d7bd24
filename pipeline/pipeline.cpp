// One input through the pipeline. See pipeline.h.

#include "pipeline/pipeline.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "engine/hrv_figures.h"
#include "files/series_writer.h"
#include "os/fan_out.h"
#include "os/utf8_path.h"
#include "pipeline/correction.h"
#include "pipeline/figures.h"
#include "pipeline/flags.h"
#include "pipeline/load.h"
#include "pipeline/message_text.h"
#include "pipeline/refusals.h"
#include "pipeline/summary.h"
#include "pipeline/units.h"

namespace vesk {
namespace {

// Below this many intervals the flags take less time than starting a
// thread to find them beside the spline's fit.
constexpr std::size_t kMinIntervalsBesideFit = std::size_t{1} << 14;

}  // namespace

Pipeline::Pipeline(Request request, Streams streams)
    : request_(std::move(request)), streams_(streams) {}

JobResult Pipeline::Run(const Job& job, Diagnostics& diagnostics) const {
  JobResult result;
  // With --summary, the input's rows: its figures, or what was said about
  // it (a refused row).
  RecordingDiagnostics recorded(diagnostics);
  Diagnostics& sink = request_.SummaryWanted() ? recorded : diagnostics;
  std::vector<SummaryRow>* rows = request_.SummaryWanted() ? &result.summaryRows : nullptr;
  if (!job.refusal.empty()) {
    sink.Say(ShownInput(job.input), "not written: " + job.refusal);
  } else {
    // The failures the pipeline expects are messages of their own; these
    // are for the ones it does not, so that one input's failure stops no
    // other.
    try {
      result.ok = Process(job, sink, result, rows);
    } catch (const std::bad_alloc&) {
      sink.Say(ShownInput(job.input), "out of memory");
    } catch (const std::exception& e) {
      sink.Say(ShownInput(job.input), std::string("failed: ") + e.what());
    }
  }
  if (rows != nullptr && !result.ok) {
    result.summaryRows = {RefusedRow(ShownInput(job.input), recorded.Lines())};
  }
  return result;
}

bool Pipeline::WriteSummary(std::span<const JobResult> results, Diagnostics& diagnostics) const {
  if (!request_.SummaryWanted()) return true;
  std::vector<const SummaryRow*> rows;
  for (const JobResult& result : results) {
    for (const SummaryRow& row : result.summaryRows) rows.push_back(&row);
  }
  return WriteSummaryFile(request_, rows, streams_.out, diagnostics);
}

bool Pipeline::Process(const Job& job, Diagnostics& diagnostics, JobResult& result,
                       std::vector<SummaryRow>* summaryRows) const {
  std::optional<LoadedInput> loaded = LoadInput(job.input, request_, streams_.in, diagnostics);
  if (!loaded) return false;
  const std::string& where = loaded->where;
  const std::vector<double>& rr = loaded->recording.intervals;

  // As in the dialog, a first value of 0 means that no data is loaded.
  if (rr[0] == 0.0) {
    diagnostics.Say(loaded->At(0), "the first value is 0, which counts as no data");
    return false;
  }
  const Unit& unit =
      ChooseUnit(rr, loaded->recording.statedUnitsPerSecond, request_.unit, where, diagnostics);

  // The flags and the spline's fit read the intervals only: for a long
  // series and with a CPU to spare they are found side by side. The
  // samples are computed as they are written; none is written unless every
  // one is finite.
  std::vector<BeatFlag> flags;
  std::optional<Correction> correction;  // --correct: what is resampled
  ResampledSeries series;
  SeriesCheck check;
  try {
    const auto step = [&](std::size_t i) {
      if (i == 0) {
        flags = FlagRecording(loaded->recording, unit.unitsPerSecond, request_.rules);
      } else {
        check = series.Fit(rr, unit.unitsPerSecond, request_.rate, kMaxSamples);
      }
    };
    if (request_.Correcting()) {
      // The classes decide what is corrected, so they come first; only a
      // series the resampler takes as read is corrected.
      step(0);
      check = CheckSeries(rr, unit.unitsPerSecond, request_.rate, kMaxSamples);
      if (check.verdict == SeriesVerdict::Ok) {
        correction = CorrectInput(*loaded, flags, unit, request_);
        if (correction->verdict == CorrectionVerdict::Ok) {
          check = InInputTerms(
              series.Fit(correction->intervals, unit.unitsPerSecond, request_.rate, kMaxSamples),
              *correction);
        }
      }
    } else if (rr.size() >= kMinIntervalsBesideFit && CpusForThisThread() > 1) {
      FanOut(2, step);
    } else {
      step(0);
      step(1);
    }
  } catch (const std::bad_alloc&) {
    diagnostics.Say(where, "out of memory");
    return false;
  }
  if (!ReportFlags(*loaded, flags, correction ? &*correction : nullptr, request_, streams_.out,
                   diagnostics)) {
    return false;
  }
  if (correction && !SayCorrection(*correction, *loaded, unit, request_, diagnostics)) {
    return false;
  }
  if (check.verdict == SeriesVerdict::Ok) {
    if (const std::size_t j = series.FirstNotFinite(); j < series.size()) {
      check.verdict = SeriesVerdict::NotFinite;
      check.index = j;
    }
  }
  if (check.verdict != SeriesVerdict::Ok) {
    SayRefusal(check, *loaded, unit, request_.rate, diagnostics);
    return false;
  }
  // The intervals resampled: with --correct the corrected ones, which the
  // series is fitted to; the one place the JSON, the picture and the
  // summary take them from.
  const std::span<const double> resampled =
      correction ? std::span<const double>(correction->intervals) : std::span<const double>(rr);
  result.corrected = correction ? correction->changed : 0;
  if (!WriteResult(job, where, series, diagnostics)) return false;
  if (!request_.FiguresWanted() && summaryRows == nullptr) return true;

  try {
    // The HRV figures of the intervals resampled. Entropy and DFA of the
    // whole recording only where the JSON, the picture or a summary row of
    // it shows them.
    const std::vector<double> ms = IntervalsInMs(resampled, unit.unitsPerSecond);
    const bool wholeRow = summaryRows != nullptr && !(request_.epochSeconds > 0.0);
    const HrvFigures hrv = ComputeHrv(
        ms, wholeRow || request_.FiguresWanted() ? HrvParts::All : HrvParts::TimeAndPoincare);
    if (request_.FiguresWanted()) {
      FigureInput figures;
      figures.where = where;
      figures.title =
          job.input == kStdio ? where : Utf8FromPath(PathFromUtf8(job.input).filename());
      figures.unit = &unit;
      figures.rate = request_.rate;
      figures.intervals = resampled;
      figures.flags = flags;
      if (correction) {
        figures.readIntervals = rr;
        figures.corrected = correction->changed;
      }
      figures.series = &series;
      figures.hrv = &hrv;
      if (!WriteFigures(figures, request_, streams_.out, diagnostics)) return false;
    }
    if (summaryRows != nullptr) {
      // What each interval resampled stands for of the intervals as read:
      // with --correct, every input interval is counted at the first
      // interval it went into.
      std::vector<std::uint8_t> flagged(resampled.size(), 0), changed(resampled.size(), 0);
      for (std::size_t i = 0; i < rr.size(); ++i) {
        const std::size_t at = correction ? correction->firstOutput[i] : i;
        if (at >= resampled.size()) continue;
        flagged[at] += flags[i].Any() ? 1 : 0;
        changed[at] += correction && correction->actions[i] != CorrectionAction::Kept ? 1 : 0;
      }
      SummaryInput summary;
      summary.file = where;
      summary.unit = &unit;
      summary.ms = ms;
      summary.intervals = resampled;
      summary.flagged = flagged;
      summary.corrected = changed;
      summary.series = &series;
      summary.rate = request_.rate;
      if (wholeRow) summary.whole = &hrv;
      *summaryRows = SummaryRows(summary, request_);
    }
    return true;
  } catch (const std::bad_alloc&) {
    diagnostics.Say(where, request_.FiguresWanted() ? "out of memory for the spectrum and picture"
                                                    : "out of memory for the summary");
    return false;
  }
}

bool Pipeline::WriteResult(const Job& job, const std::string& where, const ResampledSeries& series,
                           Diagnostics& diagnostics) const {
  const SeriesSource source = [&series](std::size_t first, std::span<double> out) {
    series.Evaluate(first, out);
  };
  std::string error;
  const bool written = WriteWhole(
      job.output, "the result", request_.durability, streams_.out,
      [&](std::ostream& out) { return WriteSeries(out, series.size(), source, request_.digits); },
      error);
  if (!written) {
    diagnostics.Say(where, error);
    return false;
  }
  diagnostics.Say(
      where, "wrote " + std::to_string(series.size()) + " values to " + ShownOutput(job.output));
  return true;
}

}  // namespace vesk
