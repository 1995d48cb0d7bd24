// Stage 2 of an input (pipeline.h): flagging and classifying its
// intervals. The rules' flags (engine/beat_flags.h) and the beat classes
// (engine/beat_classes.h) of every interval as read, and the message that
// sums them up.

#ifndef VESK_PIPELINE_FLAG_H_
#define VESK_PIPELINE_FLAG_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "pipeline/diagnostics.h"
#include "pipeline/load.h"

namespace vesk {

struct Flagged {
  std::vector<BeatFlag> flags;  // one per interval as read
  std::size_t count = 0;        // of those with any flag set
  std::size_t ruled = 0;        // of those the range or the change rule flags
  std::size_t classed = 0;      // of those given a class
  bool classified = false;      // the classes were looked for
};

// What is said of an input whose range and change rules flag far more
// intervals than the classes find, at least twice as many and more by 5 %
// of the intervals, and by 10 at least: artefacts that dense (a missed beat in every six) raise
// the classes' thresholds, which come from each beat's neighbourhood, until
// the classes see none of them, and --correct auto corrects what the
// classes see. "the range and 20 % rules flag 307 of 759 intervals, the
// beat classes 0: ...". Nothing otherwise, and without the classes.
std::optional<std::string> DenseArtefacts(const Flagged& flagged);

// The flags of the intervals of `rec`, in `unitsPerSecond` units a second,
// by `rules`; the annotated rule from WFDB beat codes. Reads nothing but
// `rec` and says nothing, so it can run beside the spline's fit. The
// classes of a long series are found in pieces at once, one per CPU.
Flagged FlagAndClassify(const Recording& rec, std::int32_t unitsPerSecond, const FlagRules& rules);

// Says how many of `flagged` (FlagAndClassify's for `input`) are set and
// where, by rule and class (an interval under each of its reasons), naming
// the first twenty places: "5 of 2272 intervals flagged (by reason: change
// 3, ectopic 1, short 1): lines 120, 121, ...", then DenseArtefacts'
// message when there is one. Nothing when none is set. Finds the places
// (lines) of a plain input's values as far as the message lists them, or
// of every value with `everyPlace` (for the report), and keeps them in
// input.recording.sources.
void SayFlags(LoadedInput& input, const Flagged& flagged, bool everyPlace,
              Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_FLAG_H_
