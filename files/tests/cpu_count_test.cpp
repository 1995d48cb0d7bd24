// The CPU count follows the affinity mask, not the machine.

#include "files/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace vesk {
namespace {

TEST(CountUsableCpus, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int allowed = CPU_COUNT(&saved);
  EXPECT_GE(CountUsableCpus(), 1u);
  EXPECT_LE(CountUsableCpus(), static_cast<unsigned>(allowed));
  EXPECT_EQ(UsableCpuCount(), CountUsableCpus());

  // Pinned to one CPU (of those allowed, as taskset -c would), there is one.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = CountUsableCpus();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
}  // namespace vesk
