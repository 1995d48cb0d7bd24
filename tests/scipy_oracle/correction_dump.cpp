// Reads series from standard input and writes what --correct makes of
// each, every double with 17 significant digits, for the comparison with
// numpy (compare_classes_with_numpy.py). The series are in milliseconds,
// flagged as the command flags them (the range 250 to 2500 ms, the 20 %
// rule, the classes); the share of changed intervals is not limited here.
//
// Input, per series:   method limitMs scaled n  v[0] ... v[n-1]
//                      (method "auto" or "threshold"; scaled 0 or 1)
// Output, per series:  one line: the intervals after correction, or
//                      "refused VERDICT".

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"

int main() {
  char method[16];
  double limit = 0.0;
  int scaled = 0;
  std::size_t n = 0;
  while (std::scanf("%15s %lf %d %zu", method, &limit, &scaled, &n) == 4) {
    std::vector<double> rr(n);
    for (double& v : rr) {
      if (std::scanf("%lf", &v) != 1) return 2;
    }
    const std::vector<vesk::BeatFlag> flags = vesk::FlagBeats(rr, 1000, {}, vesk::FlagRules{});
    vesk::CorrectionSettings settings;
    settings.method = std::strcmp(method, "auto") == 0 ? vesk::CorrectionMethod::Auto
                                                       : vesk::CorrectionMethod::Threshold;
    settings.thresholdMs = limit;
    settings.scaledWithRate = scaled != 0;
    settings.maxChangedShare = 1.0;
    const vesk::Correction c = vesk::CorrectIntervals(rr, flags, 1000, settings);
    if (c.verdict != vesk::CorrectionVerdict::Ok) {
      std::printf("refused %d\n", static_cast<int>(c.verdict));
      continue;
    }
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
      std::printf(i == 0 ? "%.17g" : " %.17g", c.intervals[i]);
    }
    std::printf("\n");
  }
  return 0;
}
