// Resamples the help text's example series (1/100 seconds, 4 Hz) and prints it.
#include <cstdio>

#include "engine/app_state.h"

int main() {
  static vesk::AppState state;
  const double example[] = {88, 85, 92, 80, 76};
  for (int i = 0; i < 5; ++i) state.rrValues[i] = example[i];
  state.valueCount = 5;
  state.unitsPerSecond = 100;
  state.sampleRateHz = 4;
  if (vesk::RunResampling(state) != vesk::RunOutcome::Computed) return 1;
  for (int j = 0; j < state.sampleCount; ++j) std::printf("%g\n", state.resampled[j]);
  return 0;
}
