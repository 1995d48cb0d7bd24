// Signal reader benchmarks: a 24-hour two-lead Holter record in format 212
// (31,104,000 frames at 360 Hz, 93 MB), made in a temporary folder by
// tiling MIT-BIH record 100's signal file, decoded into one lead:
//   FromFile   as the pipeline will: the file read in blocks of 1 MiB, each
//              fed to the decoder, the samples into a vector reserved once;
//              its counters give the process's peak memory against the
//              file's size (the budget of a whole run is twice the file);
//   FromBytes  the decoding alone, the file's bytes held in memory.
// Run from the build tree: build/dev/bench/vesk_signals_bench.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/wfdb_signal_reader.h"

namespace {

constexpr std::uint64_t kDayFrames = 24ull * 3600 * 360;  // 31,104,000
constexpr const char* kDayHeader =
    "day 2 360 31104000 00:00:00 01/01/2026\n"
    "day.dat 212 200 11 1024\n"
    "day.dat 212 200 11 1024\n";

std::filesystem::path DayFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vesk-signals-bench-" + std::to_string(getpid())) / "day.dat";
  return path;
}

// The day's signal file, 100.dat over and over, written a tile at a time.
bool MakeDayFile() {
  std::ifstream in(std::string(VESK_DATA_DIR) + "/ecg/100.dat", std::ios::binary);
  std::vector<char> tile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (tile.empty() || tile.size() % 3 != 0) return false;
  std::filesystem::create_directories(DayFile().parent_path());
  std::ofstream out(DayFile(), std::ios::binary);
  for (std::uint64_t left = kDayFrames * 3; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, tile.size()));
    out.write(tile.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(out);
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const vesk::WfdbRecordHeader& DayHeader() {
  static const vesk::WfdbRecordHeader header = *vesk::ReadWfdbHeader(kDayHeader).header;
  return header;
}

void BM_DecodeDayLeadFromFile(benchmark::State& state) {
  const std::uint64_t size = std::filesystem::file_size(DayFile());
  std::vector<char> block(1 << 20);
  std::size_t count = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(DayFile().c_str(), "rb");
    vesk::WfdbSignalDecoder decoder(DayHeader(), 0, size);
    std::vector<std::int32_t> samples;
    samples.reserve(decoder.sampleCount());
    bool ok = decoder.ok();
    for (std::size_t n; ok && (n = std::fread(block.data(), 1, block.size(), f)) > 0;) {
      ok = decoder.Feed(std::string_view(block.data(), n), samples);
    }
    std::fclose(f);
    if (!ok || !decoder.Finish(samples)) {
      state.SkipWithError(decoder.error().message.c_str());
      return;
    }
    count = samples.size();
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["samples"] = static_cast<double>(count);
  state.counters["file_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = PeakRssMb();
  state.counters["peak_per_file"] = PeakRssMb() * 1024.0 * 1024.0 / static_cast<double>(size);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_DecodeDayLeadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeDayLeadFromBytes(benchmark::State& state) {
  std::ifstream in(DayFile(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    const vesk::WfdbSignalRead r = vesk::ReadWfdbSignal(DayHeader(), static_cast<std::size_t>(state.range(0)), bytes);
    if (!r.error.message.empty()) {
      state.SkipWithError(r.error.message.c_str());
      return;
    }
    benchmark::DoNotOptimize(r.samples.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeDayLeadFromBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!MakeDayFile()) {
    std::fprintf(stderr, "cannot make the day's file from %s/ecg/100.dat\n", VESK_DATA_DIR);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(DayFile().parent_path());
  return 0;
}
