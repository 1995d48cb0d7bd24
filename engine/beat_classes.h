// The beat classes of J. A. Lipponen and M. P. Tarvainen, "A robust
// algorithm for heart rate variability time series artefact correction
// using novel beat classification", Journal of Medical Engineering &
// Technology 43 (2019) 173-181: each interval is normal, or ectopic, long,
// short, missed (a beat not detected inside it) or extra (a detection that
// splits a normal interval in two).
//
// The figures, for intervals RR[0 .. n-1] in any unit (all of them are
// ratios, or differences compared with thresholds of the same unit):
//
//   dRRs[j]  RR[j] - RR[j-1]; dRRs[0] = 0 (the first interval has none
//            before it; 0 is no change, so it neither passes the first
//            test itself nor pushes a neighbour's subspace value)
//   Th1[j]   alpha * QD(|dRRs|) over the window of 91 beats of j, with QD
//            half the interquartile range, (Q3 - Q1) / 2, alpha = 5.2
//   dRR[j]   dRRs[j] / Th1[j]
//   medRR[j] the median of RR over the window of 11 beats of j
//   mRRs[j]  RR[j] - medRR[j], doubled where it is negative (an interval
//            shorter than its neighbours weighs twice)
//   Th2[j]   alpha * QD(|mRRs|) over the window of 91 beats of j
//   mRR[j]   mRRs[j] / Th2[j]
//
// The window of a beat is centred on it and lies against the end of the
// series near the ends (WindowStart, order_window.h): the paper gives the
// window's length but not what it is at the ends, and a window that keeps
// its length gives the first and last 45 beats thresholds from as many
// beats as the others. The quartiles are numpy's (linear interpolation,
// SortedWindow::Quantile); the paper does not say which of the usual
// definitions it uses. Where a threshold is 0 (more than three quarters
// of its window identical), a difference of 0 normalises to 0 and any
// other to an infinite value of its sign: nothing differs from a
// perfectly steady rhythm by a finite number of thresholds.
//
// The subspaces (c1 = 0.13, c2 = 0.17):
//   S11[j] = dRR[j]
//   S12[j] = max(dRR[j-1], dRR[j+1]) if dRR[j] > 0, else the min
//   S21[j] = dRR[j]
//   S22[j] = min(dRR[j+1], dRR[j+2]) if dRR[j] >= 0, else the max
// taking of the two neighbours those the series has, and 0 when it has
// neither (a subspace value of 0 is on no class's side of the boundaries).
//
// The decision for each beat j, in the order of the paper's flow chart:
//   1. |dRR[j]| <= 1: normal.
//   2. Ectopic when (S11 > 1 and S12 < -c1 * S11 - c2) or (S11 < -1 and
//      S12 > -c1 * S11 + c2): an interval of the opposite direction on
//      both sides, the short-long (or long-short) pair of a premature (or
//      late) beat; the paper's subspace marks the second interval of the
//      pair, the first is found short (or long) by step 3.
//   3. Otherwise beat j, and beat j+1 too when |dRR[j+1]| < |dRR[j+2]|, is
//      examined for long and short: long when dRR > 1 and S22 < -1, short
//      when dRR < -1 and S22 > 1, or either when |mRR| > 3. Such a beat k
//      is
//        extra   when the subspace found it short and
//                |RR[k] + RR[k+1] - medRR[k]| < Th2[k] (with the next
//                interval, it makes one normal interval);
//        missed  when the subspace found it long and
//                |RR[k] / 2 - medRR[k]| < Th2[k] (its halves are each one);
//        long or short otherwise: as the subspace found it, and where only
//                |mRR| > 3 did, long when RR[k] is above its median and
//                short when below. (The paper has one class long/short.)
//   The decisions are made once, on the intervals given; the correction
//   (beat_correction.h) classifies the series it corrected once more, and
//   corrects again the places classed again.
//
// A series with a value that is not finite is not classified (no beat is
// given a class): the resampler refuses it anyway. Nothing here does I/O.

#ifndef VESK_ENGINE_BEAT_CLASSES_H_
#define VESK_ENGINE_BEAT_CLASSES_H_

#include <cstddef>
#include <span>
#include <vector>

#include "engine/beat_flags.h"

namespace vesk {

// The constants of the paper.
struct ClassSettings {
  double alpha = 5.2;
  double c1 = 0.13;
  double c2 = 0.17;
  std::size_t thresholdWindow = 91;  // beats, odd
  std::size_t medianWindow = 11;     // beats, odd
  double medianLimit = 3.0;          // |mRR| beyond which a beat is long or short
};

// The figures the decisions are made from, one entry per interval.
struct ClassFigures {
  std::vector<double> th1;     // Th1
  std::vector<double> dRR;     // dRRs / Th1
  std::vector<double> median;  // medRR
  std::vector<double> th2;     // Th2
  std::vector<double> mRR;     // mRRs / Th2
};

// The figures of `rr` (every value finite; empty figures for an empty
// series).
ClassFigures ComputeClassFigures(std::span<const double> rr, const ClassSettings& settings = {});

// Sets the classes (ectopic, longInterval, shortInterval, missed, extra)
// of flags[0 .. rr.size()-1] as above, and clears them where they do not
// hold; the other fields are left as they are. Nothing is set when a value
// of `rr` is not finite. Requires flags.size() == rr.size().
//
// For a long series most beats are decided from Th1 as the windows' counts
// among evenly spaced levels give it (exactly, for whole milliseconds; a
// lower bound otherwise), the others from the figures they read, exact where
// the counts give them so and bounded otherwise, and where bounds leave a
// decision open, from the exact figures: the classes are those of
// ClassifyBeatsExactly, at a fraction of its cost (fast_classes.h).
void ClassifyBeats(std::span<const double> rr, std::span<BeatFlag> flags,
                   const ClassSettings& settings = {});

// The classes of flags[first .. first+count-1] only, as ClassifyBeats sets
// them for the whole series (whose every value is read): pieces of a long
// series can be classified at once. Requires flags.size() == rr.size() and
// first + count <= rr.size().
void ClassifyBeatRange(std::span<const double> rr, std::span<BeatFlag> flags, std::size_t first,
                       std::size_t count, const ClassSettings& settings = {});

// ClassifyBeatRange with what the series needs found once (whether it is
// finite, its range; for a short series its exact figures), for several
// pieces; Classify may be called from several threads at once, on pieces
// that do not overlap. `rr` must outlive the object (the settings are
// copied: the default ones are a temporary).
class BeatClassifier {
 public:
  BeatClassifier(std::span<const double> rr, const ClassSettings& settings = {});
  void Classify(std::span<BeatFlag> flags, std::size_t first, std::size_t count) const;

 private:
  std::span<const double> rr_;
  ClassSettings settings_;
  bool finite_ = false;
  bool fast_ = false;
  double range_ = 0.0;
  ClassFigures figures_;  // short series: the exact figures
};

// The same classes, from ComputeClassFigures at every beat.
void ClassifyBeatsExactly(std::span<const double> rr, std::span<BeatFlag> flags,
                          const ClassSettings& settings = {});

}  // namespace vesk

#endif  // VESK_ENGINE_BEAT_CLASSES_H_
