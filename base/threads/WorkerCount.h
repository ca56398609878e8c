// How many worker threads background work should use: from the physical
// cores, whether a GPU takes part of the work, and the memory each worker
// may need; and the size of a job queue's pool from a requested size.
#pragma once

#include <cstdint>

struct LWorkerCountFacts {
  uint32_t physicalCores = 0;  // 0: unknown, the processor count stands in
  uint32_t processors = 1;
  bool gpuUsable = false;
  uint64_t totalVirtualBytes = 0;
  uint64_t dedicatedVideoBytes = 0;
};

// The cores, increased by half without a usable GPU or at least 2 with one,
// then limited to one worker per whole GiB of (virtual memory + video
// memory); at least 1.
int32_t WorkerCountFor(const LWorkerCountFacts& facts);

// WorkerCountFor on this machine: the core count is read once and kept, the
// GPU facts (base/system/GpuFacts.h) are read at each call.
int32_t RecommendedWorkerCount();

// min(requested, RecommendedWorkerCount()), at least 1.
int32_t JobPoolSize(int32_t requested);

// Test seam: while above 0, RecommendedWorkerCount answers this.
void SetRecommendedWorkerCountForTesting(int32_t count);
