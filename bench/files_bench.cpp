// Parsing and formatting benchmarks, reported per number: the parser over a
// day of whole-millisecond intervals and of intervals in seconds, the file
// reader at the dialog's capacity, and the "%g" formatter and the series
// writer over resampled values.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "files/number_format.h"
#include "files/number_lines.h"
#include "files/series_parser.h"
#include "model/series_reader.h"
#include "files/series_writer.h"
#include "bench/noisy_intervals.h"

namespace {

constexpr std::size_t kDayOfBeats = 110000;

// The recording as file text: whole ms ("812"), or seconds ("0.812").
std::string RecordingText(std::size_t beats, bool seconds) {
  std::string text;
  for (const double ms : vesk::bench::NoisyIntervals(beats)) {
    char line[32];
    const int n = seconds ? std::snprintf(line, sizeof line, "%.3f\r\n", ms / 1000.0)
                          : std::snprintf(line, sizeof line, "%.0f\r\n", ms);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

void SetPerNumber(benchmark::State& state, std::size_t numbers, std::size_t bytes = 0) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers));
  if (bytes != 0) state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  // Time per number, shown in seconds with an SI prefix (e.g. "12.3ns").
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(numbers),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseText(benchmark::State& state) {
  const bool seconds = state.range(0) != 0;
  const std::string text = RecordingText(kDayOfBeats, seconds);
  state.SetLabel(seconds ? "seconds, 0.812" : "milliseconds, 812");
  for (auto _ : state) {
    vesk::ParseResult r = vesk::ParseSeries(text);
    if (r.status != vesk::ParseStatus::Ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r.values.data());
  }
  SetPerNumber(state, kDayOfBeats, text.size());
}
BENCHMARK(BM_ParseText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The stream parser as vesk-resample uses it (line numbers kept).
void BM_ParseStream(benchmark::State& state) {
  const std::string text = RecordingText(kDayOfBeats, false);
  vesk::ParseOptions options;
  options.recordLines = true;
  for (auto _ : state) {
    std::istringstream in(text);
    vesk::ParseResult r = vesk::ParseSeries(in, options);
    if (r.status != vesk::ParseStatus::Ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r.values.data());
  }
  SetPerNumber(state, kDayOfBeats, text.size());
}
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond);

// The dialog's load of a file at full capacity, from the page cache.
void BM_ReadSeries_Capacity(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "vesk-files-bench-input.txt";
  const auto capacity = static_cast<std::size_t>(vesk::kSeriesCapacity);
  std::ofstream(path, std::ios::binary) << RecordingText(capacity, false);
  auto app = std::make_unique<vesk::AppState>();
  for (auto _ : state) {
    if (vesk::ReadSeries(path.string().c_str(), *app) != vesk::ReadOutcome::Loaded)
      state.SkipWithError("load failed");
    benchmark::ClobberMemory();
  }
  std::filesystem::remove(path);
  SetPerNumber(state, capacity);
}
BENCHMARK(BM_ReadSeries_Capacity)->Unit(benchmark::kMicrosecond);

// Resampled values: interpolated, so they use all 17 digits.
std::vector<double> ResampledLike(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> value(600.0, 1000.0);
  std::vector<double> v(n);
  for (double& x : v) x = value(rng);
  return v;
}

void BM_FormatNumber(benchmark::State& state) {
  const int digits = static_cast<int>(state.range(0));
  const std::vector<double> values = ResampledLike(4096);
  char buf[vesk::kMaxFormattedLength];
  for (auto _ : state) {
    for (const double v : values) {
      benchmark::DoNotOptimize(vesk::FormatNumber(v, digits, buf));
      benchmark::ClobberMemory();
    }
  }
  SetPerNumber(state, values.size());
}
BENCHMARK(BM_FormatNumber)->Arg(6)->Arg(17)->Unit(benchmark::kMicrosecond);

// The same values as lines, in the writer's pieces of 512: four at a time
// where the processor allows it.
void BM_FormatLines(benchmark::State& state) {
  const int digits = static_cast<int>(state.range(0));
  const std::vector<double> values = ResampledLike(4096);
  std::vector<char> out(512 * vesk::kMaxLineLength);
  for (auto _ : state) {
    for (std::size_t first = 0; first < values.size(); first += 512) {
      benchmark::DoNotOptimize(
          vesk::FormatLines(std::span(values).subspan(first, 512), digits, out.data()));
      benchmark::ClobberMemory();
    }
  }
  SetPerNumber(state, values.size());
}
BENCHMARK(BM_FormatLines)->Arg(6)->Arg(17)->Unit(benchmark::kMicrosecond);

// A stream that takes every byte and keeps none, so that the writer's own
// work is measured, not the growth of a string.
class Discard : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// A day at 4 Hz (about 345000 values), as vesk-resample writes it, formatted
// by the given number of threads (0: the writer's choice).
void BM_WriteSeries_Day4Hz(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const std::vector<double> values = ResampledLike(345000);
  Discard discard;
  std::ostream out(&discard);
  for (auto _ : state) {
    if (!vesk::WriteSeries(out, values, vesk::kDefaultDigits, threads))
      state.SkipWithError("write failed");
  }
  SetPerNumber(state, values.size());
}
BENCHMARK(BM_WriteSeries_Day4Hz)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
