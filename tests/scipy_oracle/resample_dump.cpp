// Reads resampling cases from standard input and writes what the engine makes
// of them, every double with 17 significant digits, for the scipy comparison.
//
// Input, per case:   u f n  v[0] ... v[n-1]
// Output, per case:  verdict m (0: resampled), then m lines "sampleTime resampled",
//                    then n lines "beatTime slope".

#include <cstdio>
#include <vector>

#include "engine/resample.h"

int main() {
  int u = 0, f = 0, n = 0;
  while (std::scanf("%d %d %d", &u, &f, &n) == 3) {
    std::vector<double> rr(static_cast<std::size_t>(n));
    for (double& v : rr) {
      if (std::scanf("%lf", &v) != 1) return 2;
    }
    vesk::Resampling r;
    const vesk::SeriesCheck check = vesk::Resample(rr, u, f, 10'000'000, r);
    std::printf("%d %zu\n", static_cast<int>(check.verdict), r.resampled.size());
    for (std::size_t j = 0; j < r.resampled.size(); ++j) {
      std::printf("%.17g %.17g\n", r.sampleTimes[j], r.resampled[j]);
    }
    for (std::size_t i = 0; i < r.slopes.size(); ++i) {
      std::printf("%.17g %.17g\n", r.beatTimes[i], r.slopes[i]);
    }
  }
  return 0;
}
