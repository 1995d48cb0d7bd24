// The benchmarks' day of beats: whole-millisecond intervals around 785 ms,
// each drawn on its own (a noisy rhythm), the same on every run.

#ifndef VESK_BENCH_NOISY_INTERVALS_H_
#define VESK_BENCH_NOISY_INTERVALS_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vesk::bench {

// About 110000 beats make a day.
inline std::vector<double> NoisyIntervals(std::size_t beats) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> jitter(0.0, 45.0);
  std::vector<double> rr(beats);
  for (double& v : rr) {
    const double ms = 785.0 + jitter(rng);
    v = static_cast<double>(static_cast<std::int64_t>(ms < 350 ? 350 : ms));
  }
  return rr;
}

}  // namespace vesk::bench

#endif  // VESK_BENCH_NOISY_INTERVALS_H_
