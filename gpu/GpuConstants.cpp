#include "gpu/GpuConstants.h"

#include <mutex>

namespace {
std::mutex g_pixelLock, g_computeLock;
int32_t g_nextPixel = 0, g_nextCompute = 0;

int32_t Assign(std::mutex& lock, int32_t& next, int32_t* recordSlot) {
  std::lock_guard<std::mutex> hold(lock);
  if (*recordSlot < 0) *recordSlot = next++;
  return *recordSlot;
}
}  // namespace

int32_t AssignPixelShaderSlot(int32_t* recordSlot) { return Assign(g_pixelLock, g_nextPixel, recordSlot); }
int32_t AssignComputeShaderSlot(int32_t* recordSlot) { return Assign(g_computeLock, g_nextCompute, recordSlot); }

bool WriteDynamicBuffer(uint8_t* buffer, uint64_t capacity, const void* data, uint64_t size) {
  if (!buffer || !data || size == 0 || size > capacity) return false;
  std::memcpy(buffer, data, size);
  return true;
}
