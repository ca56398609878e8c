/*
 * Joins a compile-time check, a processor check and a process-wide test switch into one answer,
 * worked out afresh at each call.
 */
#include "audio/FourLanePath.h"

#include <atomic>

#include "platform/CpuFeatures.h"

namespace {

std::atomic<bool> gScalarForced{false};

}  // namespace

bool UseFourLanes() {
#if defined(__SSE2__)
  return GetCpuFeatures().sse && !gScalarForced.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void ForceScalarAudioPaths(bool force) { gScalarForced.store(force, std::memory_order_relaxed); }
