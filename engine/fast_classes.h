// The beat classes of a long series from level counts (level_counts.h):
// the classes of ClassifyBeatsExactly (beat_classes.h) at a fraction of its
// cost. Internal to the beat classes.

#ifndef VESK_ENGINE_FAST_CLASSES_H_
#define VESK_ENGINE_FAST_CLASSES_H_

#include <cstddef>
#include <span>

#include "engine/beat_classes.h"
#include "engine/beat_flags.h"
#include "engine/level_counts.h"

namespace vesk::classes {

// Whether the fast classes take a series of n values, surveyed, with these
// settings (the paper's windows, a series of two windows or more, a range
// the levels can hold); if so, *range is its range, greatest - least.
bool FastClassesTake(std::size_t n, const SeriesSurvey& survey, const ClassSettings& settings,
                     double* range);

// Sets the classes of flags[first .. last-1] (cleared already) for a series
// FastClassesTake took, whose range is `range` (> 0), with the level
// counts' kernels on `path`.
void ClassifyFromLevels(std::span<const double> rr, double range, const ClassSettings& settings,
                        std::span<BeatFlag> flags, std::size_t first, std::size_t last,
                        LevelPath path = FastestLevelPath());

}  // namespace vesk::classes

#endif  // VESK_ENGINE_FAST_CLASSES_H_
