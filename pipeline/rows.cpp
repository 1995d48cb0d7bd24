// The rows of one input. See rows.h.

#include "pipeline/rows.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "spectrum/spectrum_settings.h"

namespace vesk {
namespace {

// The epoch k of a time t >= 0: k S <= t < (k + 1) S, as the doubles
// compare (the division only gives the first guess).
std::size_t EpochOf(double t, double seconds) {
  auto k = static_cast<std::size_t>(std::floor(t / seconds));
  while (k > 0 && static_cast<double>(k) * seconds > t) --k;
  while (static_cast<double>(k + 1) * seconds <= t) ++k;
  return k;
}

std::size_t Sum(std::span<const std::uint8_t> counts, std::size_t first, std::size_t end) {
  std::size_t sum = 0;
  for (std::size_t i = first; i < end && i < counts.size(); ++i) sum += counts[i];
  return sum;
}

// How many of the intervals as read that were flagged, and that --correct
// changed, each interval resampled stands for (see RowsInput).
struct Counts {
  std::vector<std::uint8_t> flagged, corrected;
};

Counts CountsOf(const RowsInput& in) {
  const std::size_t n = in.ms.size();
  Counts counts{std::vector<std::uint8_t>(n, 0), std::vector<std::uint8_t>(n, 0)};
  const Correction* c = in.correction;
  const std::size_t read = c != nullptr ? c->actions.size() : in.flags.size();
  for (std::size_t i = 0; i < read; ++i) {
    const std::size_t at = c != nullptr ? c->firstOutput[i] : i;
    if (at >= n) continue;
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
  row.unit = in.unit->name;
  row.intervals = end - first;
  double sum = 0.0;
  for (std::size_t i = first; i < end; ++i) sum += in.ms[i];
  row.duration = sum / 1000.0;
  row.flagged = Sum(counts.flagged, first, end);
  row.corrected = Sum(counts.corrected, first, end);
  row.hrv = std::move(figures);
  row.method = MethodName(request.spectrum.method);
  row.detrend = DetrendText(request.spectrum);
  return row;
}

}  // namespace

void MakeSummaryRows(const RowsInput& in, const Request& request,
                     const std::function<void(SummaryRow&&)>& take) {
  const ResampledSeries& series = *in.series;
  const std::int32_t u = in.unit->unitsPerSecond;
  const Counts counts = CountsOf(in);
  std::vector<double> samples(series.size());
  series.Evaluate(0, samples);
  // The beats in seconds, for Lomb-Scargle, as the figures give them.
  std::vector<double> beatSeconds;
  if (request.spectrum.method == Method::Lomb) {
    for (const double t : series.BeatTimes()) beatSeconds.push_back(t / u);
  }
  const auto bands = [&](std::size_t firstInterval, std::size_t intervals, std::size_t firstSample,
                         std::size_t sampleCount) {
    SpectrumInput input;
    input.samples = std::span<const double>(samples).subspan(firstSample, sampleCount);
    input.rate = in.rate;
    if (!beatSeconds.empty()) {
      input.beatTimes = std::span<const double>(beatSeconds).subspan(firstInterval, intervals);
      input.intervals = in.intervals.subspan(firstInterval, intervals);
    }
    return SummaryBands(input, request, u);
  };

  const std::size_t n = in.ms.size();
  assert(n == series.BeatTimes().size() && n >= 2);
  if (!(request.epochSeconds > 0.0)) {
    SummaryRow row = FiguresRow(in, counts, request, 0, n,
                                in.whole != nullptr ? *in.whole : ComputeHrv(in.ms));
    row.bands = bands(0, n, 0, samples.size());
    take(std::move(row));
    return;
  }

  // Epochs of the beat times and of the sample instants, both in seconds
  // from the first beat; both increase, so each epoch is a run of each.
  const double seconds = request.epochSeconds;
  const std::span<const double> beats = series.BeatTimes();
  const double t0 = beats[0];
  const auto beatEpoch = [&](std::size_t i) { return EpochOf((beats[i] - t0) / u, seconds); };
  const auto sampleEpoch = [&](std::size_t j) {
    return EpochOf(std::max(0.0, (series.Instant(j) - t0) / u), seconds);
  };
  const std::size_t epochs = beatEpoch(n - 1) + 1;
  std::size_t interval = 0, sample = 0;
  for (std::size_t k = 0; k < epochs; ++k) {
    const std::size_t firstInterval = interval, firstSample = sample;
    while (interval < n && beatEpoch(interval) == k) ++interval;
    while (sample < samples.size() && sampleEpoch(sample) == k) ++sample;
    SummaryRow row =
        FiguresRow(in, counts, request, firstInterval, interval,
                   ComputeHrv(in.ms.subspan(firstInterval, interval - firstInterval)));
    row.epochStart = static_cast<double>(k) * seconds;
    row.epochEnd = static_cast<double>(k + 1) * seconds;
    row.bands = bands(firstInterval, interval - firstInterval, firstSample, sample - firstSample);
    take(std::move(row));
  }
}

std::vector<SummaryRow> SummaryRows(const RowsInput& input, const Request& request) {
  std::vector<SummaryRow> rows;
  if (request.epochSeconds > 0.0) {
    // Every epoch gets a row: as many as the last beat's epoch says.
    const std::span<const double> beats = input.series->BeatTimes();
    rows.reserve(EpochOf((beats.back() - beats.front()) / input.unit->unitsPerSecond,
                         request.epochSeconds) +
                 1);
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

std::optional<BandFigures> SummaryBands(const SpectrumInput& input, const Request& request,
                                        std::int32_t unitsPerSecond) {
#if VESK_HAVE_SPECTRUM
  // Lomb-Scargle needs two beats; an epoch may hold fewer.
  if (request.spectrum.method == Method::Lomb && input.beatTimes.size() < 2) return std::nullopt;
  Spectrum s;
  if (EstimateSpectrum(input, request.spectrum, s) != SpectrumOutcome::Computed) {
    return std::nullopt;
  }
  return InSquareMilliseconds(ComputeBands(s), unitsPerSecond);
#else
  (void)input;
  (void)request;
  (void)unitsPerSecond;
  return std::nullopt;
#endif
}

}  // namespace vesk
