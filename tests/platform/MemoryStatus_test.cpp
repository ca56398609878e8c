/*
 * Checks that memory figures come from the kernel by default and from an injected function while
 * one is set.
 */
#include "platform/MemoryStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStatus, TheKernelReportsSomethingAvailable) {
  LMemoryStatus status{0, 0};
  ASSERT_TRUE(QueryMemoryStatus(&status));
  EXPECT_GT(status.availableVirtual, 0u);
  EXPECT_GT(status.availablePageFile, 0u);
}

bool Tiny(LMemoryStatus* status) {
  *status = {1, 2};
  return true;
}

TEST(MemoryStatus, AnInjectedStatusReplacesTheKernelsUntilRemoved) {
  SetMemoryStatusProviderForTesting(&Tiny);
  LMemoryStatus status{0, 0};
  EXPECT_TRUE(QueryMemoryStatus(&status));
  EXPECT_EQ(status.availablePageFile, 2u);
  // Null brings the kernel's figures back, for the query below and for later tests in the process.
  SetMemoryStatusProviderForTesting(nullptr);
  QueryMemoryStatus(&status);
  EXPECT_GT(status.availablePageFile, 2u);
}

}  // namespace
