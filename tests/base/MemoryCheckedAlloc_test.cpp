/*
 * Checks that large allocations are weighed against memory figures from a replaceable probe
 * function. Tests that need fixed figures install a probe before they allocate, and the fixture
 * removes it afterwards. The last test installs none and so reads the real system.
 */
#include "base/MemoryCheckedAlloc.h"

#include <gtest/gtest.h>

#include "platform/MemoryStatus.h"

namespace {

// Probes reporting 10 MB of address space and 4 MB of committable memory.
bool ShortOfMemory(LMemoryStatus* status) {
  status->availableVirtual = 10000000;
  status->availablePageFile = 4000000;
  return true;
}
bool ProbeFails(LMemoryStatus*) { return false; }

class MemoryCheckedAlloc : public testing::Test {
 protected:
  // The probe outlives a single test, so without this reset the next one would see made-up
  // figures.
  void TearDown() override { SetMemoryStatusProbeForTesting(nullptr); }
};

TEST_F(MemoryCheckedAlloc, LargeBlocksNeedTwiceTheirSizeFree) {
  SetMemoryStatusProbeForTesting(ShortOfMemory);
  // The smaller figure is 4,000,000, and half of it equals this request, which is still granted.
  // One byte more is refused.
  void* fits = AllocIfMemoryAvailable(2000000);  // half of the smaller figure
  EXPECT_NE(fits, nullptr);
  FreeMemoryChecked(fits);
  EXPECT_EQ(AllocIfMemoryAvailable(2000001), nullptr);
}

TEST_F(MemoryCheckedAlloc, SmallBlocksAndUnknownStatusAreNotChecked) {
  SetMemoryStatusProbeForTesting([](LMemoryStatus* s) {
    s->availableVirtual = s->availablePageFile = 0;
    return true;
  });
  void* small = AllocIfMemoryAvailable(1000000);
  EXPECT_NE(small, nullptr);
  FreeMemoryChecked(small);
  SetMemoryStatusProbeForTesting(ProbeFails);
  void* unknown = AllocIfMemoryAvailable(3000000);
  EXPECT_NE(unknown, nullptr);
  FreeMemoryChecked(unknown);
}

TEST_F(MemoryCheckedAlloc, TheRealProbeReportsCommittableMemory) {
  // Starting from UINT64_MAX lets the last check notice a field the probe never filled in.
  LMemoryStatus status{UINT64_MAX, UINT64_MAX};
  EXPECT_TRUE(GetMemoryStatus(&status));
  EXPECT_GT(status.availablePageFile, 0u);
  EXPECT_LT(status.availablePageFile, UINT64_MAX);
}

}  // namespace
