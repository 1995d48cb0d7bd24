// Engine benchmarks: the run command at the dialog's capacity, and the
// resampled series over recordings up to 7 days, whole into arrays and by
// ranges, reported per sample so that the linear growth shows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "engine/resample.h"
#include "engine/sample_grid.h"
#include "model/app_state.h"
#include "bench/noisy_intervals.h"

namespace {

void SetPerSampleCounter(benchmark::State& state, std::int64_t samples) {
  state.SetItemsProcessed(state.iterations() * samples);
  // Time per sample, shown in seconds with an SI prefix (e.g. "13.5ns").
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["samples"] = static_cast<double>(samples);
}

// The dialog's largest input: 25000 values in milliseconds at 1 Hz (at
// 4 Hz so long a series would exceed the 25000 output samples).
void BM_RunResampling_Capacity(benchmark::State& state) {
  auto app = std::make_unique<vesk::AppState>();
  const std::vector<double> rr = vesk::bench::NoisyIntervals(vesk::kSeriesCapacity);
  for (std::size_t i = 0; i < rr.size(); ++i) app->rrValues[i] = rr[i];
  app->valueCount = vesk::kSeriesCapacity;
  app->unitsPerSecond = 1000;
  app->sampleRateHz = 1;
  for (auto _ : state) {
    if (vesk::RunResampling(*app) != vesk::RunOutcome::Computed) state.SkipWithError("refused");
    benchmark::DoNotOptimize(app->resampled.data());
    benchmark::ClobberMemory();
  }
  SetPerSampleCounter(state, app->sampleCount);
}
BENCHMARK(BM_RunResampling_Capacity)->Unit(benchmark::kMicrosecond);

// The series fitted, then its instants and samples whole into caller-owned
// arrays (as the dialog's model fills its state), from a quarter of a day to
// a whole day (110000 beats, about 345000 samples at 4 Hz).
void BM_FitAndEvaluateWhole_4Hz(benchmark::State& state) {
  const std::vector<double> rr =
      vesk::bench::NoisyIntervals(static_cast<std::size_t>(state.range(0)));
  const std::int64_t m = vesk::SampleCountForSpan(vesk::SeriesSpan(rr), 1000, 4);
  std::vector<double> instants(static_cast<std::size_t>(m)), values(instants.size());
  for (auto _ : state) {
    vesk::ResampledSeries series;
    if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
      state.SkipWithError("refused");
    }
    if (series.FirstNotFinite() != series.size()) state.SkipWithError("not finite");
    series.Instants(0, instants);
    series.Evaluate(0, values);
    benchmark::DoNotOptimize(instants.data());
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  SetPerSampleCounter(state, m);
  state.SetComplexityN(m);
}
BENCHMARK(BM_FitAndEvaluateWhole_4Hz)
    ->Arg(27500)
    ->Arg(55000)
    ->Arg(110000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The windowless command's way: fit once, then every sample by ranges of
// 512, as the series writer asks for them, and the check for samples that
// are not finite.
void BM_ResampledSeries_4Hz(benchmark::State& state) {
  const std::vector<double> rr =
      vesk::bench::NoisyIntervals(static_cast<std::size_t>(state.range(0)));
  std::vector<double> piece(512);
  std::size_t samples = 0;
  for (auto _ : state) {
    vesk::ResampledSeries series;
    if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
      state.SkipWithError("refused");
    }
    if (series.FirstNotFinite() != series.size()) state.SkipWithError("not finite");
    samples = series.size();
    for (std::size_t first = 0; first < samples; first += piece.size()) {
      series.Evaluate(first, std::span(piece).first(std::min(piece.size(), samples - first)));
      benchmark::DoNotOptimize(piece.data());
    }
    benchmark::ClobberMemory();
  }
  SetPerSampleCounter(state, static_cast<std::int64_t>(samples));
  state.SetComplexityN(static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_ResampledSeries_4Hz)
    ->Arg(27500)
    ->Arg(110000)
    ->Arg(770000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The two halves of that work on a day (110000 beats): the fit alone (the
// beat times and the knot slopes), and the evaluation of every sample by
// ranges of 512 from a series fitted once.
void BM_FitOnly_Day(benchmark::State& state) {
  const std::vector<double> rr = vesk::bench::NoisyIntervals(110000);
  std::size_t samples = 0;
  for (auto _ : state) {
    vesk::ResampledSeries series;
    if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
      state.SkipWithError("refused");
    }
    samples = series.size();
    benchmark::DoNotOptimize(series.Slopes().data());
    benchmark::ClobberMemory();
  }
  SetPerSampleCounter(state, static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_FitOnly_Day)->Unit(benchmark::kMicrosecond);

void BM_EvaluateOnly_Day(benchmark::State& state) {
  const std::vector<double> rr = vesk::bench::NoisyIntervals(110000);
  vesk::ResampledSeries series;
  if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
    state.SkipWithError("refused");
  }
  const std::size_t samples = series.size();
  std::vector<double> piece(512);
  for (auto _ : state) {
    for (std::size_t first = 0; first < samples; first += piece.size()) {
      series.Evaluate(first, std::span(piece).first(std::min(piece.size(), samples - first)));
      benchmark::DoNotOptimize(piece.data());
    }
    benchmark::ClobberMemory();
  }
  SetPerSampleCounter(state, static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_EvaluateOnly_Day)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
