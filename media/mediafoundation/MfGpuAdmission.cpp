/*
 * Keeps two counters under one lock, the live decoders and those admitted to the GPU. A refused
 * decoder has still been counted live, so it needs CountOutGpuDecoder too.
 */
#include "media/mediafoundation/MfGpuAdmission.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_lock;
int32_t g_live = 0;
int32_t g_admitted = 0;
std::atomic<LGpuUsableTest> g_usable{nullptr};
}  // namespace

void SetMfGpuUsableTest(LGpuUsableTest test) { g_usable.store(test); }

bool TryAdmitGpuDecoder(bool softwareDecoding) {
  LGpuUsableTest usable = g_usable.load();
  std::lock_guard<std::mutex> hold(g_lock);
  int32_t n = ++g_live;
  if (softwareDecoding || !usable || !usable()) return false;
  // The limit stays 3 up to the sixth live decoder, then is 4 at the seventh, (7 - 3) / 4 + 3, and
  // 5 at the eleventh.
  if (n > 3 && g_admitted >= (n - 3) / 4 + 3) return false;
  ++g_admitted;
  return true;
}

void ReturnGpuAdmission() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_admitted > 0) --g_admitted;
}

void CountOutGpuDecoder() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_live > 0) --g_live;
}

LGpuAdmissionCounts GetGpuAdmissionCounts() {
  std::lock_guard<std::mutex> hold(g_lock);
  return {g_live, g_admitted};
}
