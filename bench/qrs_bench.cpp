// The QRS detector over a day's Holter lead: MIT-BIH record 100's MLII
// (360 Hz) repeated 48 times, 31.2 million samples (24 h 4 min), detected
// at once, in pieces of 64 Ki samples, and straight from the bytes of a
// day's two-lead file in format 212 (93.6 MB) decoded in blocks of 1 MiB
// by formats/'s reader, as the command reads a record; one thread. The
// counters give the time a sample and the peak of heap memory beyond the
// input (the channel, or the file's bytes).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/qrs_detector.h"
#include "formats/wfdb_signal_reader.h"
#include "tests/support/ecg_records.h"

// Every allocation of the program counted, for the peak of the detector's.
// (GCC takes the free of a block from operator new below for a mismatch;
// it is the malloc of the same block.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::int64_t> allocated{0};
std::atomic<std::int64_t> peak{0};
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size + sizeof(std::max_align_t));
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  const std::int64_t now = allocated += static_cast<std::int64_t>(size);
  std::int64_t top = peak.load();
  while (now > top && !peak.compare_exchange_weak(top, now)) {
  }
  return static_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - sizeof(std::max_align_t);
  allocated -= static_cast<std::int64_t>(*static_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr double kHz = 360.0;
constexpr std::size_t kTiles = 48;
constexpr std::size_t kRecordFrames = 650000;
constexpr std::size_t kDay = kTiles * kRecordFrames;

const std::vector<std::int32_t>& Day() {
  static const std::vector<std::int32_t> day = [] {
    const std::vector<std::int32_t> record =
        vesk::test_support::ReadWfdbChannel(VESK_DATA_DIR "/ecg/100.hea", "MLII").samples;
    std::vector<std::int32_t> samples;
    samples.reserve(kDay);
    for (std::size_t i = 0; i < kTiles; ++i) samples.insert(samples.end(), record.begin(), record.end());
    return samples;
  }();
  return day;
}

// The day as a record: its header, and its signal file's bytes.
const std::string& DayFile() {
  static const std::string file = [] {
    const std::string record = vesk::test_support::ReadFileBytes(VESK_DATA_DIR "/ecg/100.dat");
    std::string bytes;
    bytes.reserve(kTiles * record.size());
    for (std::size_t i = 0; i < kTiles; ++i) bytes.append(record.begin(), record.end());
    return bytes;
  }();
  return file;
}
const vesk::WfdbRecordHeader& DayHeader() {
  static const vesk::WfdbRecordHeader header =
      *vesk::ReadWfdbHeader("day 2 360 " + std::to_string(kDay) +
                            "\nday.dat 212 200 11 1024 995\nday.dat 212 200 11 1024 1011\n")
           .header;
  return header;
}

void Report(benchmark::State& state, const vesk::QrsDetection& last, std::int64_t heapBefore) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDay));
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(kDay), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["beats"] = static_cast<double>(last.peaks.size());
  state.counters["heap_MB"] = static_cast<double>(peak.load() - heapBefore) / 1e6;
}

void BM_QrsDetectorDayAtOnce(benchmark::State& state) {
  const std::vector<std::int32_t>& day = Day();
  vesk::QrsDetection last;
  const std::int64_t before = allocated.load();
  peak = before;
  for (auto _ : state) {
    last = {};
    last = vesk::DetectQrs(day, {.samplingHz = kHz});
    benchmark::DoNotOptimize(last.peaks.data());
  }
  Report(state, last, before);
}
BENCHMARK(BM_QrsDetectorDayAtOnce)->Unit(benchmark::kMillisecond);

void BM_QrsDetectorDayInPieces(benchmark::State& state) {
  const std::span<const std::int32_t> day(Day());
  vesk::QrsDetection last;
  const std::int64_t before = allocated.load();
  peak = before;
  for (auto _ : state) {
    last = {};
    vesk::QrsDetector detector({.samplingHz = kHz});
    for (std::size_t at = 0; at < day.size(); at += 65536) {
      detector.Append(day.subspan(at, std::min<std::size_t>(65536, day.size() - at)));
    }
    last = detector.Finish();
    benchmark::DoNotOptimize(last.peaks.data());
  }
  Report(state, last, before);
}
BENCHMARK(BM_QrsDetectorDayInPieces)->Unit(benchmark::kMillisecond);

void BM_QrsDetectorDayFromFormat212(benchmark::State& state) {
  const std::string& file = DayFile();
  const vesk::WfdbRecordHeader& header = DayHeader();
  vesk::QrsDetection last;
  const std::int64_t before = allocated.load();
  peak = before;
  for (auto _ : state) {
    last = {};
    vesk::WfdbSignalDecoder decoder(header, 0, file.size());
    vesk::QrsDetector detector({.samplingHz = kHz});
    std::vector<std::int32_t> samples;
    for (std::size_t at = 0; at < file.size(); at += 1 << 20) {
      samples.clear();
      if (!decoder.Feed(std::string_view(file).substr(at, 1 << 20), samples)) state.SkipWithError("refused");
      detector.Append(samples);
    }
    samples.clear();
    if (!decoder.Finish(samples)) state.SkipWithError("refused");
    detector.Append(samples);
    last = detector.Finish();
    benchmark::DoNotOptimize(last.peaks.data());
  }
  Report(state, last, before);
}
BENCHMARK(BM_QrsDetectorDayFromFormat212)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
