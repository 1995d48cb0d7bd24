// The rows of one input. See rows.h.

#include "pipeline/rows.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "spectrum/spectrum_settings.h"

namespace vesk {
namespace {

// Windows of `seconds` starting every `step` seconds, from 0: window k
// holds the times t with Start(k) <= t < End(k) as the doubles compare.
// Epochs that follow each other (step = seconds) end at (k + 1) S, as they
// always have; windows that overlap at k T + S.
struct Windows {
  double seconds, step;
  double Start(std::size_t k) const { return static_cast<double>(k) * step; }
  double End(std::size_t k) const {
    return step == seconds ? static_cast<double>(k + 1) * seconds : Start(k) + seconds;
  }
  // How many start at or before `last` (>= 0); the first guess is the
  // division's.
  std::size_t CountTo(double last) const {
    auto k = static_cast<std::size_t>(std::floor(last / step));
    while (k > 0 && Start(k) > last) --k;
    while (Start(k + 1) <= last) ++k;
    return k + 1;
  }
};

Windows WindowsOf(const Request& request) {
  const double seconds = request.epochSeconds;
  return {seconds, request.stepSeconds > 0.0 ? request.stepSeconds : seconds};
}

std::size_t Sum(std::span<const std::uint32_t> counts, std::size_t first, std::size_t end) {
  std::size_t sum = 0;
  for (std::size_t i = first; i < end && i < counts.size(); ++i) sum += counts[i];
  return sum;
}

// How many of the intervals as read, of those flagged, and of those that
// --correct changed, each interval resampled stands for (see RowsInput).
// Counted in 32 bits: a merged group may stand for many.
struct Counts {
  std::vector<std::uint32_t> read, flagged, corrected;
};

Counts CountsOf(const RowsInput& in) {
  const std::size_t n = in.ms.size();
  Counts counts{std::vector<std::uint32_t>(n, 0), std::vector<std::uint32_t>(n, 0),
                std::vector<std::uint32_t>(n, 0)};
  const Correction* c = in.correction;
  const std::size_t read = c != nullptr ? c->actions.size() : n;
  for (std::size_t i = 0; i < read; ++i) {
    const std::size_t at = c != nullptr ? c->firstOutput[i] : i;
    if (at >= n) continue;
    counts.read[at] += 1;
    counts.flagged[at] += i < in.flags.size() && in.flags[i].Any() ? 1 : 0;
    counts.corrected[at] += c != nullptr && c->actions[i] != CorrectionAction::Kept ? 1 : 0;
  }
  return counts;
}

// The row of the intervals first .. end - 1, with their figures.
SummaryRow FiguresRow(const RowsInput& in, const Counts& counts, const Request& request,
                      std::size_t first, std::size_t end, HrvFigures figures) {
  SummaryRow row;
  row.file = in.file;
  row.ok = true;
  row.message = in.note;
  row.unit = in.unit->name;
  row.intervals = end - first;
  double sum = 0.0;
  for (std::size_t i = first; i < end; ++i) sum += in.ms[i];
  row.duration = sum / 1000.0;
  row.flagged = Sum(counts.flagged, first, end);
  row.corrected = Sum(counts.corrected, first, end);
  if (const std::size_t read = Sum(counts.read, first, end); read > 0) {
    row.correctedPct = 100.0 * static_cast<double>(*row.corrected) / static_cast<double>(read);
  }
  row.hrv = std::move(figures);
  row.method = MethodName(request.spectrum.method);
  // The detrend the method applies (Lomb-Scargle: the mean), not the option.
  SpectrumSettings applied = request.spectrum;
  applied.detrend = AppliedDetrend(applied);
  row.detrend = DetrendText(applied);
  return row;
}

// The row's bands, from `bands` (SummaryBands'), and the message of an
// order its samples cannot carry.
void SetBands(SummaryRow& row, RowBands bands, std::size_t samples, const Request& request,
              bool epoch) {
  row.bands = std::move(bands.bands);
  if (bands.outcome == SpectrumOutcome::OrderTooHigh) {
    row.message += (row.message.empty() ? "" : "; ") + std::string("no bands: --order ") +
                   std::to_string(request.spectrum.order) + " is not below the " +
                   std::to_string(samples) + " samples of " +
                   (epoch ? "the epoch" : "the resampled series");
  }
}

}  // namespace

void MakeSummaryRows(const RowsInput& in, const Request& request,
                     const std::function<void(SummaryRow&&)>& take) {
  const ResampledSeries& series = *in.series;
  const std::int32_t u = in.unit->unitsPerSecond;
  const Counts counts = CountsOf(in);
  // The samples of the row being made: of the whole series, or of one
  // window at a time, so that a long series in short epochs never has every
  // sample in memory at once.
  std::vector<double> samples;
  // The beats in seconds, for Lomb-Scargle, as the figures give them.
  std::vector<double> beatSeconds;
  if (request.spectrum.method == Method::Lomb) {
    for (const double t : series.BeatTimes()) beatSeconds.push_back(t / u);
  }
  const auto bands = [&](std::size_t firstInterval, std::size_t intervals, std::size_t firstSample,
                         std::size_t sampleCount) {
    samples.resize(sampleCount);
    series.Evaluate(firstSample, samples);
    SpectrumInput input;
    input.samples = samples;
    input.rate = in.rate;
    if (!beatSeconds.empty()) {
      input.beatTimes = std::span<const double>(beatSeconds).subspan(firstInterval, intervals);
      input.intervals = in.intervals.subspan(firstInterval, intervals);
    }
    return SummaryBands(input, request, u);
  };

  // The beat times and the sample instants in seconds from the first beat;
  // both increase.
  const std::size_t n = in.ms.size();
  const std::span<const double> beats = series.BeatTimes();
  assert(n == beats.size() && n >= 2);
  const double t0 = beats[0];
  const auto beatTime = [&](std::size_t i) { return (beats[i] - t0) / u; };
  const auto sampleTime = [&](std::size_t j) {
    return std::max(0.0, (series.Instant(j) - t0) / u);
  };
  const double last = beatTime(n - 1);

  if (!(request.epochSeconds > 0.0)) {
    SummaryRow row = FiguresRow(in, counts, request, 0, n,
                                in.whole != nullptr ? *in.whole : ComputeHrv(in.ms));
    SetBands(row, bands(0, n, 0, series.size()), series.size(), request, false);
    // SDANN and SDNNi over the complete segments of kSdannSegmentSeconds.
    std::vector<std::size_t> bounds{0};
    const Windows segments{kSdannSegmentSeconds, kSdannSegmentSeconds};
    for (std::size_t k = 0, i = 0; segments.End(k) <= last; ++k) {
      while (i < n && beatTime(i) < segments.End(k)) ++i;
      bounds.push_back(i);
    }
    row.segments = SegmentSpread(in.ms, bounds);
    if (in.start != nullptr) row.startTime = IsoClockText(*in.start);
    take(std::move(row));
    return;
  }

  // The windows, each a run of the beats and a run of the samples: as the
  // windows' starts and ends rise, so do the runs' ends.
  const Windows windows = WindowsOf(request);
  std::size_t firstInterval = 0, endInterval = 0, firstSample = 0, endSample = 0;
  for (std::size_t k = 0; windows.Start(k) <= last; ++k) {
    const double start = windows.Start(k), end = windows.End(k);
    while (firstInterval < n && beatTime(firstInterval) < start) ++firstInterval;
    endInterval = std::max(endInterval, firstInterval);
    while (endInterval < n && beatTime(endInterval) < end) ++endInterval;
    while (firstSample < series.size() && sampleTime(firstSample) < start) ++firstSample;
    endSample = std::max(endSample, firstSample);
    while (endSample < series.size() && sampleTime(endSample) < end) ++endSample;
    const std::size_t intervals = endInterval - firstInterval;
    SummaryRow row = FiguresRow(in, counts, request, firstInterval, endInterval,
                                ComputeHrv(in.ms.subspan(firstInterval, intervals)));
    row.epochStart = start;
    row.epochEnd = end;
    row.partial = !(end <= last);
    if (in.start != nullptr) row.startTime = IsoClockText(*in.start, start);
    if (intervals > 0) {
      SetBands(row, bands(firstInterval, intervals, firstSample, endSample - firstSample),
               endSample - firstSample, request, true);
    }
    take(std::move(row));
  }
}

std::vector<SummaryRow> SummaryRows(const RowsInput& input, const Request& request) {
  std::vector<SummaryRow> rows;
  if (request.epochSeconds > 0.0) {
    // A row for every window that starts at or before the last beat.
    const std::span<const double> beats = input.series->BeatTimes();
    const double last = (beats.back() - beats.front()) / input.unit->unitsPerSecond;
    rows.reserve(WindowsOf(request).CountTo(last));
  }
  MakeSummaryRows(input, request, [&rows](SummaryRow&& row) { rows.push_back(std::move(row)); });
  return rows;
}

SummaryRow RefusedRow(std::string file, std::string message) {
  SummaryRow row;
  row.file = std::move(file);
  row.message = std::move(message);
  return row;
}

RowBands SummaryBands(const SpectrumInput& input, const Request& request,
                      std::int32_t unitsPerSecond) {
  RowBands out;
#if VESK_HAVE_SPECTRUM
  // Lomb-Scargle needs two beats; an epoch may hold fewer.
  if (request.spectrum.method == Method::Lomb && input.beatTimes.size() < 2) return out;
  Spectrum s;
  out.outcome = EstimateSpectrum(input, request.spectrum, s);
  if (out.outcome == SpectrumOutcome::Computed) {
    out.bands = InSquareMilliseconds(ComputeBands(s), unitsPerSecond);
  }
#else
  (void)input;
  (void)request;
  (void)unitsPerSecond;
#endif
  return out;
}

}  // namespace vesk
