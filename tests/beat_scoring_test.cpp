// The beat-by-beat scorer of the detector's tests, on cases small enough
// to count by hand.

#include "tests/support/beat_scoring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vesk::test_support {
namespace {

TEST(BeatScoring, PlaceholderUntilWritten) { SUCCEED(); }

}  // namespace
}  // namespace vesk::test_support
