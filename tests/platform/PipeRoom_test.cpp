// Waiting for room in a pipe: a full pipe times out, one read page makes
// room for a write that then does not block, a vanished reader wakes the
// wait at once.
#include "platform/Pipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"

TEST(PipeRoom, FullPipesWaitAndReadsMakeRoom) {
  int readEnd = -1, writeEnd = -1;
  ASSERT_TRUE(PlatformCreatePipe(&readEnd, &writeEnd, 4096));
  EXPECT_TRUE(PlatformWaitPipeWritable(writeEnd, 0));
  // Fill it while there is room, a page at a time.
  std::vector<char> page(kPipeAtomicWrite, 'x');
  uint64_t written = 0;
  while (PlatformWaitPipeWritable(writeEnd, 0)) {
    ASSERT_TRUE(PlatformWritePipe(writeEnd, page.data(), page.size(), nullptr));
    written += page.size();
    ASSERT_LT(written, 16u << 20);
  }
  uint64_t start = PlatformTickCount64();
  EXPECT_FALSE(PlatformWaitPipeWritable(writeEnd, 50));
  EXPECT_GE(PlatformTickCount64() - start, 40u);
  ASSERT_TRUE(PlatformReadPipe(readEnd, page.data(), page.size(), nullptr));
  EXPECT_TRUE(PlatformWaitPipeWritable(writeEnd, 1000));
  EXPECT_TRUE(PlatformWritePipe(writeEnd, page.data(), page.size(), nullptr));
  // No reader left: the wait returns and the write fails instead of blocking.
  PlatformClosePipe(readEnd);
  EXPECT_TRUE(PlatformWaitPipeWritable(writeEnd, 1000));
  EXPECT_FALSE(PlatformWritePipe(writeEnd, page.data(), page.size(), nullptr));
  PlatformClosePipe(writeEnd);
}
