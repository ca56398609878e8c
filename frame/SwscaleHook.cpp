/*
 * Holds one process-wide pointer to the scaler call table, swapped and read atomically.
 */
#include "frame/SwscaleHook.h"

#include <atomic>

namespace {
std::atomic<const LSwscaleCalls*> gCalls{nullptr};
}

void SetSwscaleCalls(const LSwscaleCalls* calls) { gCalls.store(calls); }
const LSwscaleCalls* GetSwscaleCalls() { return gCalls.load(); }
