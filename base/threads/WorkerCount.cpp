/*
 * Derives a worker count from cores, GPU use and memory, unless a positive forced value replaces
 * it. RecommendedWorkerCount gathers the facts for WorkerCountFor, and JobPoolSize caps a request
 * with the result.
 */
#include "base/threads/WorkerCount.h"

#include <atomic>

#include "base/system/GpuFacts.h"
#include "platform/MemoryStatus.h"
#include "platform/Processors.h"

namespace {

constexpr uint64_t kBytesPerWorker = uint64_t{1} << 30;

std::atomic<int32_t> g_forced{0};

uint32_t CachedCores() {
  static const uint32_t cores = [] {
    uint32_t physical = PlatformPhysicalCoreCount();
    return physical ? physical : PlatformProcessorCount();
  }();
  return cores;
}

}  // namespace

int32_t WorkerCountFor(const LWorkerCountFacts& facts) {
  uint64_t count = facts.physicalCores ? facts.physicalCores : facts.processors;
  if (facts.gpuUsable) {
    if (count < 2) count = 2;
  } else {
    // 8 cores become 12 here, while 1 stays 1 because the half rounds down.
    count += count / 2;
  }
  // For 5.75 GiB and 2.5 GiB this gives 5 + 2; the remainders, 1.25 GiB together, then add one,
  // making 8.
  uint64_t memoryLimit = facts.totalVirtualBytes / kBytesPerWorker + facts.dedicatedVideoBytes / kBytesPerWorker;
  // Whole GiB of the sum, without the sum overflowing.
  if (facts.totalVirtualBytes % kBytesPerWorker + facts.dedicatedVideoBytes % kBytesPerWorker >= kBytesPerWorker) {
    ++memoryLimit;
  }
  if (count > memoryLimit) count = memoryLimit;
  // With less than 1 GiB in total the limit is 0, yet one worker remains.
  if (count < 1) count = 1;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int32_t RecommendedWorkerCount() {
  int32_t forced = g_forced.load(std::memory_order_relaxed);
  if (forced > 0) return forced;
  LWorkerCountFacts facts;
  facts.physicalCores = CachedCores();
  facts.processors = facts.physicalCores;
  facts.gpuUsable = GpuUsableFlag();
  facts.totalVirtualBytes = TotalAddressSpace();
  facts.dedicatedVideoBytes = DedicatedVideoMemoryBytes();
  return WorkerCountFor(facts);
}

int32_t JobPoolSize(int32_t requested) {
  int32_t recommended = RecommendedWorkerCount();
  // A zero or negative request ends as 1.
  int32_t size = requested < recommended ? requested : recommended;
  return size < 1 ? 1 : size;
}

void SetRecommendedWorkerCountForTesting(int32_t count) { g_forced.store(count, std::memory_order_relaxed); }
