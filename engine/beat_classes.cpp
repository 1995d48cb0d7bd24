// The beat classes of Lipponen and Tarvainen. See beat_classes.h.
//
// Two ways to the same classes, both through the one decision procedure
// (Decide, beat_decision.h). The exact figures here slide sorted windows
// along the series (order_window.h): they are the definition, and they
// classify the short series. A long series is classified from level counts
// instead (fast_classes.h), which decide most beats from bounds and find
// exact figures only where a decision stays open.

#include "engine/beat_classes.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/beat_decision.h"
#include "engine/fast_classes.h"
#include "engine/level_counts.h"
#include "engine/order_window.h"

namespace vesk {
namespace {

using classes::Decide;
using classes::Normalised;
using classes::Range;

// ThresholdOf the quartiles of values[j]'s window, for every j.
std::vector<double> Thresholds(std::span<const double> values, std::size_t w, double alpha) {
  std::vector<double> th(values.size());
  ForEachWindow(values, w, [&](std::size_t j, const SortedWindow& window) {
    th[j] = classes::ThresholdOf(window.Quantile(0.25), window.Quantile(0.75), alpha);
  });
  return th;
}

// The medians of the definition, from sorted windows of every length (not
// the network of MediansOf11, which the fast classes use and is checked
// against these).
std::vector<double> Medians(std::span<const double> values, std::size_t w) {
  std::vector<double> med(values.size());
  ForEachWindow(values, w,
                [&](std::size_t j, const SortedWindow& window) { med[j] = window.Median(); });
  return med;
}

// The exact figures as Decide reads them.
class ExactView {
 public:
  ExactView(std::span<const double> rr, const ClassFigures& f) : rr_(rr), f_(f) {}
  std::size_t size() const { return rr_.size(); }
  Range DRR(std::size_t i) const { return classes::Exactly(f_.dRR[i]); }
  Range MRR(std::size_t i) const { return classes::Exactly(f_.mRR[i]); }
  Range Th2(std::size_t i) const { return classes::Exactly(f_.th2[i]); }
  double Difference(std::size_t i) const { return f_.dRR[i]; }
  double Median(std::size_t i) const { return f_.median[i]; }
  double Interval(std::size_t i) const { return rr_[i]; }

 private:
  std::span<const double> rr_;
  const ClassFigures& f_;
};

// Clears the classes of each flag: its last five bools, kept as a word
// with the first three (beat_flags.h reads the eight bools as one word).
void ClearClasses(std::span<BeatFlag> flags) {
  static_assert(offsetof(BeatFlag, ectopic) == 3 && offsetof(BeatFlag, extra) == 7);
  constexpr std::uint64_t kRules =
      std::endian::native == std::endian::little ? 0x0000000000ffffff : 0xffffff0000000000;
  // Four flags a step, which the compiler takes two or four words at a
  // time.
  std::size_t i = 0;
  for (; i + 4 <= flags.size(); i += 4) {
    std::uint64_t words[4];
    std::memcpy(words, &flags[i], sizeof words);
    for (std::uint64_t& w : words) w &= kRules;
    std::memcpy(static_cast<void*>(&flags[i]), words, sizeof words);
  }
  for (; i < flags.size(); ++i) {
    std::uint64_t word;
    std::memcpy(&word, &flags[i], sizeof word);
    word &= kRules;
    std::memcpy(static_cast<void*>(&flags[i]), &word, sizeof word);
  }
}

}  // namespace

ClassFigures ComputeClassFigures(std::span<const double> rr, const ClassSettings& s) {
  const std::size_t n = rr.size();
  ClassFigures f;
  // |dRRs| first; dRR is normalised once its thresholds are known.
  std::vector<double> work(n);
  for (std::size_t j = 1; j < n; ++j) work[j] = std::fabs(rr[j] - rr[j - 1]);
  f.th1 = Thresholds(work, s.thresholdWindow, s.alpha);
  f.dRR.resize(n);
  for (std::size_t j = 1; j < n; ++j) f.dRR[j] = Normalised(rr[j] - rr[j - 1], f.th1[j]);

  f.median = Medians(rr, s.medianWindow);
  f.mRR.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double m = rr[j] - f.median[j];
    f.mRR[j] = m < 0.0 ? 2.0 * m : m;
    work[j] = std::fabs(f.mRR[j]);
  }
  f.th2 = Thresholds(work, s.thresholdWindow, s.alpha);
  for (std::size_t j = 0; j < n; ++j) f.mRR[j] = Normalised(f.mRR[j], f.th2[j]);
  return f;
}

BeatClassifier::BeatClassifier(std::span<const double> rr, const ClassSettings& settings)
    : rr_(rr), settings_(settings) {
  const classes::SeriesSurvey survey = classes::SurveySeries(rr);
  finite_ = survey.finite;
  if (!finite_) return;
  fast_ = classes::FastClassesTake(rr.size(), survey, settings, &range_);
  if (!fast_) figures_ = ComputeClassFigures(rr, settings);
}

void BeatClassifier::Classify(std::span<BeatFlag> flags, std::size_t first,
                              std::size_t count) const {
  assert(flags.size() == rr_.size() && first + count <= rr_.size());
  const std::size_t last = first + count;
  ClearClasses(flags.subspan(first, count));
  if (count == 0 || !finite_) return;
  if (fast_) {
    if (range_ == 0.0) return;  // steady: every dRR is 0, every beat normal
    classes::ClassifyFromLevels(rr_, range_, settings_, flags, first, last);
    return;
  }
  const ExactView view(rr_, figures_);
  for (std::size_t j = first >= 1 ? first - 1 : 0; j < last; ++j) {
    classes::Apply(Decide(view, j, settings_), flags, j, first, last);
  }
}

void ClassifyBeatRange(std::span<const double> rr, std::span<BeatFlag> flags, std::size_t first,
                       std::size_t count, const ClassSettings& settings) {
  BeatClassifier(rr, settings).Classify(flags, first, count);
}

void ClassifyBeats(std::span<const double> rr, std::span<BeatFlag> flags,
                   const ClassSettings& settings) {
  ClassifyBeatRange(rr, flags, 0, rr.size(), settings);
}

void ClassifyBeatsExactly(std::span<const double> rr, std::span<BeatFlag> flags,
                          const ClassSettings& settings) {
  assert(flags.size() == rr.size());
  ClearClasses(flags);
  if (!std::all_of(rr.begin(), rr.end(), [](double v) { return std::isfinite(v); })) return;
  const ClassFigures figures = ComputeClassFigures(rr, settings);
  const ExactView view(rr, figures);
  for (std::size_t j = 0; j < rr.size(); ++j) {
    classes::Apply(Decide(view, j, settings), flags, j, 0, rr.size());
  }
}

}  // namespace vesk
