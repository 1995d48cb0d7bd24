// Picture benchmarks: the layout of a day's recording and of millions of
// beats all flagged (its cost bounded by the pixels: thinned marks, four
// curve points a pixel column, the histogram's bins no thinner than a
// pixel), and the SVG text of a day.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "plot/layout.h"
#include "plot/svg.h"

namespace {

using namespace vesk::plot;

// `beats` beats around 800 ms with waves and noise, every one flagged when
// `flagged`, resampled at 4 Hz (the samples held, not fitted: the layout
// only reads them), with a falling spectrum.
struct Input {
  std::vector<double> times, intervals, samples, frequency, power;
  std::vector<std::uint16_t> marks;
  PictureData data;

  Input(std::size_t beats, bool flagged) {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0.0, 12.0);
    double t = 0.0;
    for (std::size_t i = 0; i < beats; ++i) {
      const double x = 820.0 + 60.0 * ((i % 900) < 450 ? 1.0 : -1.0) + noise(rng);
      intervals.push_back(x);
      times.push_back((t += x) / 1000.0);
    }
    samples.resize(static_cast<std::size_t>(times.back() * 4.0));
    for (std::size_t j = 0; j < samples.size(); ++j)
      samples[j] = intervals[j * beats / samples.size()];
    for (int k = 1; k <= 512; ++k) {
      frequency.push_back(k / 256.0);
      power.push_back(1e5 / k);
    }
    marks.assign(beats, flagged ? kMarkChange | kMarkEctopic : 0);
    data.title = "bench.txt";
    data.unit = "ms";
    data.beats = {times, intervals};
    data.marks = marks;
    data.resampled = {0.0, 0.25, samples};
    data.rate = 4.0;
    data.spectrum.method = "welch";
    data.spectrum.detrend = "linear";
    data.spectrum.frequency = frequency;
    data.spectrum.power = power;
    data.spectrum.bands[0] = {0.0, 0.04, 1.0, std::nullopt};
    data.spectrum.bands[1] = {0.04, 0.15, 2.0, 40.0};
    data.spectrum.bands[2] = {0.15, 0.4, 3.0, 60.0};
    data.spectrum.total = 6.0;
    data.spectrum.lfHf = 2.0 / 3.0;
    data.poincare.intervals = intervals;
    data.histogramBin = 1000.0 / 128.0;
  }
};

// Argument: beats; second: 1 when every one is flagged.
void BM_LayOut(benchmark::State& state) {
  const Input in(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  std::size_t points = 0;
  for (auto _ : state) {
    const DisplayList list = LayOut(in.data, 1600, 900);
    points = list.points().size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_LayOut)
    ->Args({110'000, 0})
    ->Args({110'000, 1})
    ->Args({10'000'000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SvgText(benchmark::State& state) {
  const Input in(110'000, false);
  const DisplayList list = LayOut(in.data, 1600, 900);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = SvgText(list, "bench.txt");
    bytes = svg.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SvgText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
