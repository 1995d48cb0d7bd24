// Spectrum benchmarks: Welch's density with the default settings over
// resampled recordings of 5 minutes to 24 hours at 4 Hz, per sample, and the
// band figures from the density.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "spectrum/welch.h"

namespace {

// A resampled series around 785 ms with LF and HF waves and noise.
std::vector<double> Series(std::size_t samples) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> noise(0.0, 20.0);
  std::vector<double> x(samples);
  for (std::size_t j = 0; j < samples; ++j) {
    const double t = static_cast<double>(j) / 4.0;
    x[j] = 785.0 + 30.0 * std::sin(0.6 * t) + 25.0 * std::sin(1.6 * t) + noise(rng);
  }
  return x;
}

// Argument: minutes of recording at 4 Hz.
void BM_WelchDensity(benchmark::State& state) {
  const auto samples = static_cast<std::size_t>(state.range(0) * 60 * 4);
  const std::vector<double> x = Series(samples);
  vesk::Spectrum s;
  for (auto _ : state) {
    vesk::WelchDensity(x, 4.0, {}, s);
    benchmark::DoNotOptimize(s.power.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WelchDensity)->Arg(5)->Arg(60)->Arg(24 * 60)->Unit(benchmark::kMicrosecond);

void BM_ComputeBands(benchmark::State& state) {
  vesk::Spectrum s;
  vesk::WelchDensity(Series(5 * 60 * 4), 4.0, {}, s);
  for (auto _ : state) benchmark::DoNotOptimize(vesk::ComputeBands(s));
}
BENCHMARK(BM_ComputeBands);

}  // namespace

BENCHMARK_MAIN();
