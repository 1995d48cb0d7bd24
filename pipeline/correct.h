// Stage 3 of an input (pipeline.h): --correct. The intervals after
// correction (engine/beat_correction.h), what is said about them, and the
// refusals.

#ifndef VESK_PIPELINE_CORRECT_H_
#define VESK_PIPELINE_CORRECT_H_

#include <optional>

#include "engine/beat_correction.h"
#include "pipeline/diagnostics.h"
#include "pipeline/flag.h"
#include "pipeline/load.h"
#include "pipeline/request.h"
#include "pipeline/units.h"

namespace vesk {

// With --correct, the correction of `input`'s intervals by the request's
// method, from their flags (stage 2). Nothing without --correct, and
// nothing when the intervals as read cannot be resampled (CheckSeries
// refuses them; the fit says why): only a series the resampler takes as
// read is corrected. Says nothing; SayCorrection does.
std::optional<Correction> CorrectInput(const LoadedInput& input, const Flagged& flagged,
                                       const Request& request);

// Says what the correction changed, e.g. "--correct auto changed 12 of 2380
// intervals (2 merged, 1 split, 9 interpolated); 2379 resampled" (", in 3
// passes" when the corrected series was corrected again), or why it was
// refused; returns false for a refusal (nothing is written then).
bool SayCorrection(const Correction& correction, const LoadedInput& input, const Request& request,
                   Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_CORRECT_H_
