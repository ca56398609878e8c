/*
 * Hands out shader slot numbers from separate pixel and compute counters, each under its own lock,
 * and copies constants into a caller's buffer. A record keeps its number once it has one.
 */
#include "gpu/GpuConstants.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_pixelLock, g_computeLock;
int32_t g_nextPixel = 0, g_nextCompute = 0;

// Readers look at a record's number without the lock (ReadShaderSlot).
int32_t Assign(std::mutex& lock, int32_t& next, int32_t* recordSlot) {
  std::lock_guard<std::mutex> hold(lock);
  std::atomic_ref<int32_t> slot(*recordSlot);
  // Tested under the lock, so two threads racing on one record get the same number and use up only
  // one.
  if (slot.load(std::memory_order_relaxed) < 0) slot.store(next++, std::memory_order_release);
  return slot.load(std::memory_order_relaxed);
}
}  // namespace

int32_t AssignPixelShaderSlot(int32_t* recordSlot) { return Assign(g_pixelLock, g_nextPixel, recordSlot); }
int32_t AssignComputeShaderSlot(int32_t* recordSlot) { return Assign(g_computeLock, g_nextCompute, recordSlot); }

bool WriteDynamicBuffer(uint8_t* buffer, uint64_t capacity, const void* data, uint64_t size) {
  if (!buffer || !data || size == 0 || size > capacity) return false;
  std::memcpy(buffer, data, size);
  return true;
}

int32_t ReadShaderSlot(int32_t* recordSlot) {
  return std::atomic_ref<int32_t>(*recordSlot).load(std::memory_order_acquire);
}
