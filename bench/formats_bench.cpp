// Recording reader and flag benchmarks, reported per interval: a day of
// beats as a sensor-logger CSV export, as a Polar HRM file, as WFDB
// annotations and as a FIT file (22000 hrv messages of five intervals), the
// choice among the readers on that CSV, and the three flag rules over the
// series.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "formats/fit_reader.h"
#include "formats/format_choice.h"
#include "formats/hrm_reader.h"
#include "formats/table_reader.h"
#include "formats/wfdb_reader.h"
#include "tests/support/fit_writer.h"

namespace {

constexpr std::size_t kDayOfBeats = 110000;

// Whole-millisecond intervals around 785 ms with a spread.
std::vector<int> Intervals() {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> jitter(0.0, 45.0);
  std::vector<int> rr(kDayOfBeats);
  for (int& v : rr) v = static_cast<int>(785.0 + jitter(rng));
  return rr;
}

std::string CsvText() {
  std::string text = "Phone timestamp;RR-interval [ms]\n";
  std::int64_t ms = 0;
  for (const int rr : Intervals()) {
    ms += rr;
    char line[64];
    const int n =
        std::snprintf(line, sizeof line, "2026-04-24T%02d:%02d:%02d.%03d;%d\n",
                      static_cast<int>(ms / 3600000 % 24), static_cast<int>(ms / 60000 % 60),
                      static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000), rr);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

std::string HrmText() {
  std::string text = "[Params]\r\nVersion=106\r\nInterval=238\r\n\r\n[HRData]\r\n";
  for (const int rr : Intervals()) text += std::to_string(rr) + "\r\n";
  return text;
}

// Normal beats at 1000 Hz, each interval below 1024 samples in one word.
std::string WfdbBytes() {
  std::string bytes;
  for (const int rr : Intervals()) {
    const unsigned word = 1u << 10 | static_cast<unsigned>(rr);
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes + std::string(2, '\0');
}

// Five intervals an hrv message, as watches write them.
std::string FitBytes() {
  using vesk::test_support::FitWriter;
  FitWriter w;
  w.Define(0, vesk::kFitHrvMessage, false, {{0, 10, FitWriter::kUint16}});
  const std::vector<int> rr = Intervals();
  for (std::size_t i = 0; i < rr.size(); i += 5) {
    std::vector<std::uint16_t> five;
    for (std::size_t k = i; k < i + 5; ++k) {
      five.push_back(k < rr.size() ? static_cast<std::uint16_t>(rr[k]) : 0xFFFF);
    }
    w.Data(0, FitWriter::U16s(five, false));
  }
  return w.Bytes();
}

// The same beats as a chest strap stores them: a first hr message with one
// full time, then messages of eight 12-bit times (1/1024 s).
std::string FitHrBytes() {
  using vesk::test_support::FitWriter;
  FitWriter w;
  w.Define(0, vesk::kFitHrMessage, false, {{9, 4, FitWriter::kUint32}});
  w.Define(1, vesk::kFitHrMessage, false, {{6, 8, FitWriter::kUint8}, {10, 12, FitWriter::kByte}});
  std::uint32_t time = 1000;
  w.Data(0, FitWriter::U32(time));
  std::vector<std::uint32_t> eight;
  for (const int rr : Intervals()) {
    time += static_cast<std::uint32_t>(rr * 1024 / 1000);
    eight.push_back(time);
    if (eight.size() == 8) {
      w.Data(1, std::string(8, '\x48') + FitWriter::Packed12(eight));
      eight.clear();
    }
  }
  return w.Bytes();
}

template <typename Read>
void PerInterval(benchmark::State& state, const std::string& data, Read read) {
  for (auto _ : state) {
    vesk::RecordingRead r = read(data);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDayOfBeats));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void BM_ReadCsv(benchmark::State& state) {
  PerInterval(state, CsvText(), [](const std::string& d) { return vesk::ReadTable(d); });
}
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);

void BM_ReadHrm(benchmark::State& state) {
  PerInterval(state, HrmText(), [](const std::string& d) { return vesk::ReadHrm(d); });
}
BENCHMARK(BM_ReadHrm)->Unit(benchmark::kMillisecond);

void BM_ReadWfdb(benchmark::State& state) {
  PerInterval(state, WfdbBytes(),
              [](const std::string& d) { return vesk::ReadWfdbAnnotations(d, 1000.0); });
}
BENCHMARK(BM_ReadWfdb)->Unit(benchmark::kMillisecond);

void BM_ReadFit(benchmark::State& state) {
  PerInterval(state, FitBytes(), [](const std::string& d) { return vesk::ReadFit(d); });
}
BENCHMARK(BM_ReadFit)->Unit(benchmark::kMillisecond);

void BM_ReadFitHrBeats(benchmark::State& state) {
  PerInterval(state, FitHrBytes(), [](const std::string& d) { return vesk::ReadFit(d); });
}
BENCHMARK(BM_ReadFitHrBeats)->Unit(benchmark::kMillisecond);

void BM_ChooseFormatOfCsv(benchmark::State& state) {
  const std::string text = CsvText();
  for (auto _ : state) benchmark::DoNotOptimize(vesk::ChooseFormat("a.csv", text, ""));
}
BENCHMARK(BM_ChooseFormatOfCsv);

void BM_FlagBeats(benchmark::State& state) {
  const std::vector<int> ints = Intervals();
  const std::vector<double> rr(ints.begin(), ints.end());
  const std::vector<std::uint8_t> notNormal(rr.size(), 0);
  for (auto _ : state) benchmark::DoNotOptimize(vesk::FlagBeats(rr, 1000, notNormal));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rr.size()));
}
BENCHMARK(BM_FlagBeats)->Unit(benchmark::kMicrosecond);

}  // namespace
