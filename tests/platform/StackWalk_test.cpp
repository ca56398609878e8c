// Walks of the calling thread's stack.
#include <gtest/gtest.h>

#include "platform/ModuleMap.h"
#include "platform/StackWalk.h"

namespace {

struct LWalk {
  uint64_t pcs[64];
  int count;
};

__attribute__((noinline)) void WalkAtDepth(int depth, LWalk* walk, int max) {
  if (depth > 0) {
    WalkAtDepth(depth - 1, walk, max);
    asm volatile("" ::: "memory");  // keeps the call from becoming a jump
    return;
  }
  walk->count = PlatformWalkCallingThread(walk->pcs, max);
}

}  // namespace

TEST(StackWalk, FramesStartAtTheCallerAndStopAtTheLimit) {
  LWalk walk{};
  WalkAtDepth(10, &walk, 64);
  ASSERT_GT(walk.count, 11);
  // The caller's frame and the ten recursive ones all lie in WalkAtDepth;
  // the recursive ones return to the same place.
  uint64_t start = reinterpret_cast<uint64_t>(&WalkAtDepth);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_GT(walk.pcs[i], start) << i;
    EXPECT_LT(walk.pcs[i], start + 4096) << i;
    if (i > 1) {
      EXPECT_EQ(walk.pcs[i], walk.pcs[1]) << i;
    }
  }
  EXPECT_NE(walk.pcs[0], walk.pcs[1]);
  LModulePlace place;
  ASSERT_TRUE(PlatformFindModules(0, walk.pcs, 1, &place));
  EXPECT_STREQ(place.module, "platform_tests");

  LWalk limited{};
  WalkAtDepth(10, &limited, 6);
  EXPECT_EQ(limited.count, 6);
}
