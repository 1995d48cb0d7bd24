// The beat classes and the correction of a day's recording, beside the
// resampling of the same day, single-threaded, so that their costs compare
// (vesk-resample finds the classes of a long series in pieces on several
// CPUs, beside the spline's fit): the fit and evaluation into an array, and
// the whole of what the command does for the samples, fitted, checked,
// evaluated in pieces and formatted as text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "engine/beat_classes.h"
#include "engine/beat_correction.h"
#include "engine/resample.h"
#include "engine/sample_grid.h"
#include "files/number_lines.h"
#include "bench/noisy_intervals.h"

namespace {

constexpr std::size_t kDay = 110107;  // beats of 785 ms in 24 hours

// The engine benchmark's day: whole milliseconds around 785 ms, each drawn
// on its own (a noisy rhythm: many beats pass the classes' first test).
std::vector<double> NoisyDay() { return vesk::bench::NoisyIntervals(kDay); }

// A steadier day: a slowly wandering rhythm with beat-to-beat variation,
// and an artefact of some kind every 200 beats.
std::vector<double> DayWithArtefacts() {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> step(0.0, 1.0);
  std::vector<double> rr(kDay);
  double slow = 0.0;
  for (std::size_t i = 0; i < kDay; ++i) {
    slow = 0.995 * slow + 4.0 * step(rng);
    rr[i] =
        std::round(800.0 + slow + 20.0 * std::sin(0.9 * static_cast<double>(i)) + 10.0 * step(rng));
  }
  for (std::size_t i = 100; i + 2 < kDay; i += 200) {
    switch ((i / 200) % 4) {
      case 0: rr[i] *= 2.0; break;                        // missed
      case 1: rr[i] *= 0.45; break;                       // extra (half of it)
      case 2: rr[i] -= 200.0, rr[i + 1] += 200.0; break;  // premature
      default: rr[i] *= 1.4; break;                       // long
    }
  }
  return rr;
}

void PerBeat(benchmark::State& state, std::size_t beats) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(beats));
  state.counters["per_beat"] =
      benchmark::Counter(static_cast<double>(beats), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

template <std::vector<double> (*Day)()>
void BM_BeatClasses(benchmark::State& state) {
  const std::vector<double> rr = Day();
  std::vector<vesk::BeatFlag> flags(rr.size());
  for (auto _ : state) {
    vesk::ClassifyBeats(rr, flags);
    benchmark::DoNotOptimize(flags.data());
    benchmark::ClobberMemory();
  }
  PerBeat(state, rr.size());
}
BENCHMARK(BM_BeatClasses<NoisyDay>)
    ->Name("BM_BeatClasses/noisy_day")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatClasses<DayWithArtefacts>)
    ->Name("BM_BeatClasses/day_with_artefacts")
    ->Unit(benchmark::kMillisecond);

// The definition: every threshold from sorted windows.
void BM_BeatClassesExactly(benchmark::State& state) {
  const std::vector<double> rr = DayWithArtefacts();
  std::vector<vesk::BeatFlag> flags(rr.size());
  for (auto _ : state) {
    vesk::ClassifyBeatsExactly(rr, flags);
    benchmark::DoNotOptimize(flags.data());
    benchmark::ClobberMemory();
  }
  PerBeat(state, rr.size());
}
BENCHMARK(BM_BeatClassesExactly)->Unit(benchmark::kMillisecond);

void BM_CorrectAuto(benchmark::State& state) {
  const std::vector<double> rr = DayWithArtefacts();
  std::vector<vesk::BeatFlag> flags(rr.size());
  vesk::ClassifyBeats(rr, flags);
  vesk::CorrectionSettings settings;
  settings.method = vesk::CorrectionMethod::Auto;
  for (auto _ : state) {
    const vesk::Correction c = vesk::CorrectIntervals(rr, flags, 1000, settings);
    if (c.verdict != vesk::CorrectionVerdict::Ok) state.SkipWithError("refused");
    benchmark::DoNotOptimize(c.intervals.data());
  }
  PerBeat(state, rr.size());
}
BENCHMARK(BM_CorrectAuto)->Unit(benchmark::kMillisecond);

// The resampling of the same day at 4 Hz, fitted and evaluated whole.
template <std::vector<double> (*Day)()>
void BM_Resampling4Hz(benchmark::State& state) {
  const std::vector<double> rr = Day();
  const std::int64_t m = vesk::SampleCountForSpan(vesk::SeriesSpan(rr), 1000, 4);
  std::vector<double> values(static_cast<std::size_t>(m));
  for (auto _ : state) {
    vesk::ResampledSeries series;
    if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
      state.SkipWithError("refused");
    }
    series.Evaluate(0, values);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  PerBeat(state, rr.size());
}
BENCHMARK(BM_Resampling4Hz<NoisyDay>)
    ->Name("BM_Resampling4Hz/noisy_day")
    ->Unit(benchmark::kMillisecond);

// The same day's samples as the command makes them, on one thread: the fit,
// the check for samples that are not finite, and each piece of 512 samples
// evaluated and formatted with 6 digits into a buffer (the writer's work
// but for the output stream).
template <std::vector<double> (*Day)()>
void BM_ResamplingAsText4Hz(benchmark::State& state) {
  const std::vector<double> rr = Day();
  const std::int64_t m = vesk::SampleCountForSpan(vesk::SeriesSpan(rr), 1000, 4);
  std::vector<char> text(static_cast<std::size_t>(m) * vesk::kMaxLineLength);
  std::vector<double> piece(512);
  for (auto _ : state) {
    vesk::ResampledSeries series;
    if (series.Fit(rr, 1000, 4, INT64_MAX).verdict != vesk::SeriesVerdict::Ok) {
      state.SkipWithError("refused");
    }
    if (series.FirstNotFinite() != series.size()) state.SkipWithError("not finite");
    std::size_t used = 0;
    for (std::size_t first = 0; first < series.size(); first += piece.size()) {
      const std::span<double> values =
          std::span(piece).first(std::min(piece.size(), series.size() - first));
      series.Evaluate(first, values);
      used += vesk::FormatLines(values, 6, text.data() + used);
    }
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(used);
    benchmark::ClobberMemory();
  }
  PerBeat(state, rr.size());
}
BENCHMARK(BM_ResamplingAsText4Hz<NoisyDay>)
    ->Name("BM_ResamplingAsText4Hz/noisy_day")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
