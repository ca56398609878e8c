/*
 * Keeps the two facts in process-wide atomics; the byte count is stored before the flag's release,
 * so a reader that acquires a true flag then sees its count.
 */
#include "base/system/GpuFacts.h"

#include <atomic>

namespace {

std::atomic<bool> g_usable{false};
std::atomic<uint64_t> g_videoBytes{0};

}  // namespace

void SetGpuFacts(bool usable, uint64_t dedicatedVideoBytes) {
  g_videoBytes.store(dedicatedVideoBytes, std::memory_order_relaxed);
  g_usable.store(usable, std::memory_order_release);
}

bool GpuUsableFlag() { return g_usable.load(std::memory_order_acquire); }

uint64_t DedicatedVideoMemoryBytes() { return g_videoBytes.load(std::memory_order_relaxed); }
