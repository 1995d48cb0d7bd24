// Stage 6 of an input (pipeline.h): its rows of the summary table
// (--summary). One row of the whole recording, or with --epochs one per
// epoch, each with the HRV figures of its intervals, the band figures of
// its samples, and how many of its intervals were flagged and corrected.

#ifndef VESK_PIPELINE_ROWS_H_
#define VESK_PIPELINE_ROWS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "engine/hrv_figures.h"
#include "engine/resample.h"
#include "formats/clock_time.h"
#include "pipeline/request.h"
#include "pipeline/units.h"
#include "spectrum/spectrum.h"
#include "writers/summary_csv.h"

namespace vesk {

// What the rows of one input are made from: the later stages' outputs.
struct RowsInput {
  std::string file;            // the input as messages name it
  const Unit* unit = nullptr;  // of the intervals as read
  // The intervals resampled, in ms (Figures::ms): with --correct, the
  // corrected ones; and the same in their unit (the spectrum's).
  std::span<const double> ms;
  std::span<const double> intervals;
  // One per interval as read (stage 2), or none; with --correct, what the
  // correction did (stage 3). A row counts the intervals as read that were
  // flagged and that --correct changed among those it stands for: without
  // --correct each interval stands for itself; with it, each input
  // interval is counted at the first interval it went into, so that the
  // counts add up to the input's.
  std::span<const BeatFlag> flags;
  const Correction* correction = nullptr;
  // Fitted to `intervals` with natural ends (Figures::series, stage 5).
  const ResampledSeries* series = nullptr;
  std::int32_t rate = 1;
  const HrvFigures* whole = nullptr;  // ComputeHrv(ms), when already computed
  // The clock time the file states the recording starts at, or null: each
  // row's start_time is it plus the row's epoch_start_s (the whole
  // recording's, it alone).
  const StartTime* start = nullptr;
  // What every row of the input says in its message (DenseArtefacts), or "".
  std::string note;
};

// Calls `take` with each row of `input`, in order, as it is made: one for
// the whole recording, or with --epochs one per epoch (--step: window).
// Window k of --epochs S --step T (T = S without --step) holds the
// intervals whose ending beat time t, in seconds from the first beat, has
// k T <= t < k T + S as the doubles compare ((k + 1) S for epochs that
// follow each other; t the beat time the resampler places the beat at,
// (T_i - T_0) / unitsPerSecond, and the first interval at t = 0): every
// window that starts at or before the last beat gets a row, and one that
// ends after it is partial (so the last epoch always is; its duration_s
// says how much it holds). A window's bands are those of the samples of
// the whole recording's resampled series whose instants lie in it by the
// same rule, with the spectrum settings of the request; a window without
// beats has none (its samples would be the spline across a pause, not a
// recording), and one whose samples are too few for --order says so in its
// message. The row of the
// whole recording also has SDANN and SDNNi, over the segments of
// kSdannSegmentSeconds that --epochs 300 would give complete rows.
// Requires at least two intervals and a fitted series; throws
// std::bad_alloc.
void MakeSummaryRows(const RowsInput& input, const Request& request,
                     const std::function<void(SummaryRow&&)>& take);

// MakeSummaryRows' rows, all of them.
std::vector<SummaryRow> SummaryRows(const RowsInput& input, const Request& request);

// The row of an input that was refused or not written.
SummaryRow RefusedRow(std::string file, std::string message);

// A row's bands, or why it has none.
struct RowBands {
  std::optional<BandFigures> bands;  // in ms^2
  // Computed with bands; TooShort also for too few beats for Lomb-Scargle
  // and in a build without the spectrum; OrderTooHigh for an AR order not
  // below the row's samples, which the row's message names.
  SpectrumOutcome outcome = SpectrumOutcome::TooShort;
};

// The band figures of `input` (a resampled series in a unit of
// `unitsPerSecond` a second, and for Lomb-Scargle its beats) by the
// spectrum method and settings of `request`, through the same
// EstimateSpectrum as --spectrum, in ms^2 (InSquareMilliseconds); none
// when the series is too short for a spectrum (25 s or less) or for the AR
// order, and in a build without the spectrum. Requires every value to be
// finite and the settings to pass CheckRequest.
RowBands SummaryBands(const SpectrumInput& input, const Request& request,
                      std::int32_t unitsPerSecond);

}  // namespace vesk

#endif  // VESK_PIPELINE_ROWS_H_
