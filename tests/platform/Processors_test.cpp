// The processor count follows the affinity mask, so thread pools of a
// process held to some processors (taskset, a container) fit them.
#include <sched.h>

#include <gtest/gtest.h>

#include "platform/Processors.h"

TEST(Processors, TheCountIsThatOfTheProcessorsTheThreadMayUse) {
  cpu_set_t old;
  CPU_ZERO(&old);
  ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
  EXPECT_EQ(PlatformProcessorCount(), static_cast<uint32_t>(CPU_COUNT(&old)));
  int first = 0;
  while (!CPU_ISSET(first, &old)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(PlatformProcessorCount(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof old, &old), 0);
}
