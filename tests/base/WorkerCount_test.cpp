#include "base/threads/WorkerCount.h"

#include <gtest/gtest.h>

#include "base/system/GpuFacts.h"
#include "platform/Processors.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(WorkerCount, CoresGpuAndMemoryDecide) {
  struct Case {
    uint32_t cores, processors;
    bool gpu;
    uint64_t virtualBytes, videoBytes;
    int32_t expected;
  } cases[] = {
      {4, 8, false, 128 * kGiB, 0, 6},           // half again without a GPU
      {4, 8, true, 128 * kGiB, 0, 4},            // as many as cores with one
      {1, 1, true, 128 * kGiB, 0, 2},            // at least two with a GPU
      {1, 1, false, 128 * kGiB, 0, 1},           // 1 + 0
      {0, 6, false, 128 * kGiB, 0, 9},           // no topology: the processors
      {16, 32, false, 3 * kGiB, 2 * kGiB, 5},    // one per GiB of memory
      {16, 32, false, kGiB / 2, kGiB / 2, 1},    // halves add up to a whole GiB
      {16, 32, false, kGiB / 2, 0, 1},           // never below one
      {8, 8, false, UINT64_MAX, UINT64_MAX, 12},  // no overflow
  };
  for (const Case& c : cases) {
    LWorkerCountFacts facts;
    facts.physicalCores = c.cores;
    facts.processors = c.processors;
    facts.gpuUsable = c.gpu;
    facts.totalVirtualBytes = c.virtualBytes;
    facts.dedicatedVideoBytes = c.videoBytes;
    EXPECT_EQ(WorkerCountFor(facts), c.expected) << c.cores << " " << c.gpu << " " << c.virtualBytes;
  }
}

TEST(WorkerCount, ThisMachineAndThePoolRule) {
  uint32_t cores = PlatformPhysicalCoreCount();
  EXPECT_LE(cores, PlatformProcessorCount());
  uint32_t base = cores ? cores : PlatformProcessorCount();
  SetGpuFacts(false, 0);
  EXPECT_EQ(RecommendedWorkerCount(), static_cast<int32_t>(base + base / 2));
  SetGpuFacts(true, 4 * kGiB);
  EXPECT_EQ(RecommendedWorkerCount(), static_cast<int32_t>(base < 2 ? 2 : base));
  EXPECT_TRUE(GpuUsableFlag());
  SetGpuFacts(false, 0);

  SetRecommendedWorkerCountForTesting(6);
  EXPECT_EQ(JobPoolSize(0), 1);
  EXPECT_EQ(JobPoolSize(-3), 1);
  EXPECT_EQ(JobPoolSize(4), 4);
  EXPECT_EQ(JobPoolSize(8), 6);
  SetRecommendedWorkerCountForTesting(0);
}

}  // namespace
