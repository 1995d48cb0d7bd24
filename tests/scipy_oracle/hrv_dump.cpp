// Reads series of intervals in ms from standard input and writes the HRV
// figures the engine computes for them, every double with 17 significant
// digits, for the numpy comparison; sample entropy's counts by each way of
// counting too.
//
// Input, per case:   n  v[0] ... v[n-1]
// Output, per case:  one line "NAME VALUE" per figure (VALUE "none" when the
//                    figure is empty), then the line "end".

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "engine/hrv_figures.h"
#include "engine/sample_entropy.h"
#include "engine/value_order.h"

namespace {

void Put(const char* name, const std::optional<double>& v) {
  if (v) {
    std::printf("%s %.17g\n", name, *v);
  } else {
    std::printf("%s none\n", name);
  }
}

void Put(const char* name, const std::optional<std::size_t>& v) {
  if (v) {
    std::printf("%s %zu\n", name, *v);
  } else {
    std::printf("%s none\n", name);
  }
}

}  // namespace

int main() {
  std::size_t n = 0;
  while (std::scanf("%zu", &n) == 1) {
    std::vector<double> x(n);
    for (double& v : x) {
      if (std::scanf("%lf", &v) != 1) return 2;
    }
    const vesk::HrvFigures f = vesk::ComputeHrv(x);
    const vesk::TimeDomainFigures& t = f.time;
    const vesk::NonlinearFigures& l = f.nonlinear;
    Put("intervals", std::optional<std::size_t>(t.intervals));
    Put("mean_rr_ms", t.meanRr);
    Put("sdnn_ms", t.sdnn);
    Put("rmssd_ms", t.rmssd);
    Put("sdsd_ms", t.sdsd);
    Put("nn50", t.nn50);
    Put("pnn50_pct", t.pnn50);
    Put("nn20", t.nn20);
    Put("pnn20_pct", t.pnn20);
    Put("median_rr_ms", t.medianRr);
    Put("iqr_rr_ms", t.iqrRr);
    Put("cvnn", t.cvnn);
    Put("mean_hr_bpm", t.meanHr);
    Put("sd_hr_bpm", t.sdHr);
    Put("min_hr_bpm", t.minHr);
    Put("max_hr_bpm", t.maxHr);
    Put("hti", t.hti);
    Put("tinn_ms", t.tinn);
    Put("sd1_ms", l.sd1);
    Put("sd2_ms", l.sd2);
    Put("sd2_sd1", l.sd2Sd1);
    Put("sampen", l.sampen);
    Put("dfa_alpha1", l.dfaAlpha1);
    Put("dfa_alpha2", l.dfaAlpha2);
    if (l.sampenTolerance) {
      // The counts as the figures take them, and by each way forced.
      const std::vector<std::uint32_t> order = vesk::AscendingOrder(x);
      const std::pair<vesk::MatchCount, const char*> ways[] = {
          {vesk::MatchCount::kChosen, ""},
          {vesk::MatchCount::kGrid, "_grid"},
          {vesk::MatchCount::kCells, "_cells"}};
      for (const auto& [how, suffix] : ways) {
        const vesk::TemplateMatches m =
            vesk::CountTemplateMatches(x, *l.sampenTolerance, order, how);
        std::printf("sampen_a%s %llu\nsampen_b%s %llu\n", suffix,
                    static_cast<unsigned long long>(m.a), suffix,
                    static_cast<unsigned long long>(m.b));
      }
    }
    std::printf("end\n");
  }
  return 0;
}
