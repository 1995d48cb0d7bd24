// HRV figure benchmarks: each figure of a 24-hour recording (about 110000
// intervals) beside the resampling of the same day, on one thread, so that
// their ratio is the cost of --summary over the resampling alone.
//
// Two days: whole milliseconds drawn independently around 785 ms (the
// engine benchmark's), and a day shaped like a real one, slower at night,
// with a wandering mean and breathing, whose successive intervals are
// close: there sample entropy finds about ten times as many matching pairs
// (the exact count does not look at them one by one, so it costs about the
// same).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "engine/dfa.h"
#include "engine/hrv_figures.h"
#include "engine/resample.h"
#include "engine/sample_entropy.h"
#include "engine/value_order.h"
#if VESK_HAVE_SPECTRUM
#include "pipeline/rows.h"
#include "pipeline/units.h"
#include "spectrum/welch.h"
#endif

namespace {

constexpr double kDayMs = 86'400'000.0;

std::vector<double> Independent() {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> jitter(0.0, 45.0);
  std::vector<double> rr;
  for (double t = 0.0; t < kDayMs;) {
    const double ms = 785.0 + jitter(rng);
    rr.push_back(std::floor(ms < 350 ? 350 : ms));
    t += rr.back();
  }
  return rr;
}

std::vector<double> Realistic() {
  std::mt19937_64 rng(43);
  std::normal_distribution<double> step(0.0, 6.0), noise(0.0, 8.0);
  std::vector<double> rr;
  double walk = 0.0;
  for (double t = 0.0; t < kDayMs;) {
    const double s = t / 1000.0;
    walk = 0.995 * walk + step(rng);
    const double ms = 800.0 + 150.0 * std::cos(2 * std::numbers::pi * s / 86400.0) + walk +
                      25.0 * std::sin(2 * std::numbers::pi * 0.25 * s) +
                      15.0 * std::sin(2 * std::numbers::pi * 0.1 * s) + noise(rng);
    rr.push_back(std::round(ms));
    t += rr.back();
  }
  return rr;
}

const std::vector<double>& Day(std::int64_t which) {
  static const std::vector<double> independent = Independent(), realistic = Realistic();
  return which == 0 ? independent : realistic;
}

void Label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "independent" : "realistic");
  state.counters["intervals"] = static_cast<double>(Day(state.range(0)).size());
}

// The reference: the series fitted, checked and evaluated whole at 4 Hz,
// instants and samples into arrays allocated once (as the engine
// benchmark's BM_FitAndEvaluateWhole_4Hz).
void BM_Resampling(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  std::vector<double> instants, samples;
  for (auto _ : state) {
    vesk::ResampledSeries series;
    series.Fit(rr, 1000, 4, INT64_MAX);
    benchmark::DoNotOptimize(series.FirstNotFinite());
    instants.resize(series.size());
    samples.resize(series.size());
    series.Instants(0, instants);
    series.Evaluate(0, samples);
    benchmark::DoNotOptimize(samples.data());
  }
  Label(state);
}

void BM_TimeDomain(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vesk::TimeDomain(rr));
  Label(state);
}

void BM_Poincare(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vesk::Poincare(rr));
  Label(state);
}

void BM_SampleEntropy(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  const double r = 0.2 * *vesk::TimeDomain(rr).sdnn;
  vesk::TemplateMatches counts;
  for (auto _ : state) benchmark::DoNotOptimize(counts = vesk::CountTemplateMatches(rr, r));
  Label(state);
  state.counters["B_pairs"] = static_cast<double>(counts.b);
  state.counters["A_pairs"] = static_cast<double>(counts.a);
}

// Each way of counting, forced, on the values as they are.
void SampleEntropyBy(benchmark::State& state, vesk::MatchCount how) {
  const std::vector<double>& rr = Day(state.range(0));
  const double r = 0.2 * *vesk::TimeDomain(rr).sdnn;
  const std::vector<std::uint32_t> order = vesk::AscendingOrder(rr);
  vesk::TemplateMatches counts;
  for (auto _ : state) {
    benchmark::DoNotOptimize(counts = vesk::CountTemplateMatches(rr, r, order, how));
  }
  Label(state);
}
void BM_SampleEntropyGrid(benchmark::State& state) {
  SampleEntropyBy(state, vesk::MatchCount::kGrid);
}
void BM_SampleEntropyCells(benchmark::State& state) {
  SampleEntropyBy(state, vesk::MatchCount::kCells);
}

void BM_Dfa(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vesk::Dfa(rr));
  Label(state);
}

void BM_AllIntervalFigures(benchmark::State& state) {
  const std::vector<double>& rr = Day(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vesk::ComputeHrv(rr));
  Label(state);
}

#if VESK_HAVE_SPECTRUM
// The bands as the summary computes them: the whole series evaluated, its
// Welch density with the default settings, the band figures.
void BM_Bands(benchmark::State& state) {
  vesk::ResampledSeries series;
  series.Fit(Day(state.range(0)), 1000, 4, INT64_MAX);
  for (auto _ : state) {
    std::vector<double> samples(series.size());
    series.Evaluate(0, samples);
    vesk::Spectrum s;
    vesk::WelchDensity(samples, 4.0, {}, s);
    benchmark::DoNotOptimize(vesk::ComputeBands(s));
  }
  Label(state);
}

// The summary's rows from a fitted series: the whole recording (every
// figure and the bands), and one row per 5-minute epoch.
void SummaryRows(benchmark::State& state, double epochSeconds) {
  const std::vector<double>& rr = Day(state.range(0));
  vesk::ResampledSeries series;
  series.Fit(rr, 1000, 4, INT64_MAX);
  vesk::Request request;
  request.epochSeconds = epochSeconds;
  std::size_t rows = 0;
  for (auto _ : state) {
    vesk::RowsInput in;
    in.file = "day";
    in.unit = &vesk::kMilliseconds;
    in.ms = rr;
    in.intervals = rr;
    in.series = &series;
    in.rate = 4;
    rows = vesk::SummaryRows(in, request).size();
    benchmark::DoNotOptimize(rows);
  }
  Label(state);
  state.counters["rows"] = static_cast<double>(rows);
}
void BM_SummaryWhole(benchmark::State& state) { SummaryRows(state, 0.0); }
void BM_SummaryEpochs5min(benchmark::State& state) { SummaryRows(state, 300.0); }
#endif

BENCHMARK(BM_Resampling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeDomain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Poincare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleEntropy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleEntropyGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleEntropyCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dfa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllIntervalFigures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#if VESK_HAVE_SPECTRUM
BENCHMARK(BM_Bands)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryEpochs5min)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
