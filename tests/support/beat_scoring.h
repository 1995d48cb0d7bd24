// Beat-by-beat scoring of a QRS detector against reference beats, as
// ANSI/AAMI EC57 describes it: a detected beat matches a reference beat
// when it lies within the match window (150 ms) of it, each reference beat
// and each detection matched at most once; the figures are the
// sensitivity Se = TP / (TP + FN) and the positive predictivity
// +P = TP / (TP + FP). Only a stretch of the record may be scored (an
// MIT-BIH record from 5:00 on, an LUDB record inside its annotated span):
// the beats are matched over the whole record, so that a beat just inside
// the stretch can match one just outside, and then counted where they lie
// in it (a match and a missed beat by the reference beat's place, a false
// detection by its own).
//
// The matching walks both series in time order. Of a reference beat r and
// a detection d, the earliest of each not yet taken:
//   d more than the window before r:  d is a false detection;
//   d more than the window after r:   r is missed;
//   otherwise they match, unless the next detection is closer to r (then
//   d is a false detection) or the next reference beat is closer to d
//   (then r is missed).
// So each match is the nearest pair the window allows, and a beat lying
// between two detections takes the closer one.

#ifndef VESK_TESTS_SUPPORT_BEAT_SCORING_H_
#define VESK_TESTS_SUPPORT_BEAT_SCORING_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace vesk::test_support {

struct BeatMatch {
  std::size_t reference;  // indices into the two series
  std::size_t detection;
};

struct BeatScore {
  std::size_t truePositives = 0;
  std::size_t falseNegatives = 0;  // reference beats missed
  std::size_t falsePositives = 0;  // detections that match none
  // Every match of the whole record, in time order (the scored stretch's
  // and the others).
  std::vector<BeatMatch> matches;

  double Sensitivity() const {
    return static_cast<double>(truePositives) / static_cast<double>(truePositives + falseNegatives);
  }
  double PositivePredictivity() const {
    return static_cast<double>(truePositives) / static_cast<double>(truePositives + falsePositives);
  }
  BeatScore& operator+=(const BeatScore& other) {
    truePositives += other.truePositives;
    falseNegatives += other.falseNegatives;
    falsePositives += other.falsePositives;
    return *this;
  }
};

// Scores `detected` against `reference` (sample indices, each increasing)
// with a match window of `window` samples either side, counting what lies
// in [scoredFrom, scoredTo].
inline BeatScore ScoreBeats(std::span<const std::int64_t> reference,
                            std::span<const std::int64_t> detected, std::int64_t window,
                            std::int64_t scoredFrom = std::numeric_limits<std::int64_t>::min(),
                            std::int64_t scoredTo = std::numeric_limits<std::int64_t>::max()) {
  const auto scored = [&](std::int64_t at) { return at >= scoredFrom && at <= scoredTo; };
  const auto distance = [](std::int64_t a, std::int64_t b) { return a < b ? b - a : a - b; };
  BeatScore score;
  std::size_t r = 0, d = 0;
  const auto missed = [&] { score.falseNegatives += scored(reference[r]) ? 1 : 0; ++r; };
  const auto extra = [&] { score.falsePositives += scored(detected[d]) ? 1 : 0; ++d; };
  while (r < reference.size() && d < detected.size()) {
    const std::int64_t ref = reference[r], det = detected[d];
    if (det < ref - window) {
      extra();
    } else if (det > ref + window) {
      missed();
    } else if (d + 1 < detected.size() && distance(detected[d + 1], ref) < distance(det, ref)) {
      extra();
    } else if (r + 1 < reference.size() && distance(reference[r + 1], det) < distance(ref, det)) {
      missed();
    } else {
      score.matches.push_back({r, d});
      score.truePositives += scored(ref) ? 1 : 0;
      ++r, ++d;
    }
  }
  while (r < reference.size()) missed();
  while (d < detected.size()) extra();
  return score;
}

// For each two consecutive reference beats that both matched, with the
// first of them in [scoredFrom, scoredTo]: the interval between their
// detections less the interval between them, in samples.
inline std::vector<std::int64_t> MatchedIntervalErrors(
    std::span<const std::int64_t> reference, std::span<const std::int64_t> detected,
    const BeatScore& score, std::int64_t scoredFrom = std::numeric_limits<std::int64_t>::min(),
    std::int64_t scoredTo = std::numeric_limits<std::int64_t>::max()) {
  std::vector<std::int64_t> errors;
  for (std::size_t k = 1; k < score.matches.size(); ++k) {
    const BeatMatch a = score.matches[k - 1], b = score.matches[k];
    if (b.reference != a.reference + 1) continue;
    if (reference[a.reference] < scoredFrom || reference[a.reference] > scoredTo) continue;
    errors.push_back((detected[b.detection] - detected[a.detection]) -
                     (reference[b.reference] - reference[a.reference]));
  }
  return errors;
}

// The root mean square of `values`, NaN when there are none.
inline double RootMeanSquare(std::span<const double> values) {
  double sum = 0;
  for (const double v : values) sum += v * v;
  return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_BEAT_SCORING_H_
