/*
 * Keeps one process-wide hook in an atomic pointer, whose release store and acquire load let
 * registration and use happen on different threads.
 */
#include "base/media/ImageStoreRelease.h"

#include <atomic>

namespace {

std::atomic<ImageStoreReleaseHook> g_releaseHook{nullptr};

}  // namespace

void SetImageStoreReleaseHook(ImageStoreReleaseHook hook) {
  g_releaseHook.store(hook, std::memory_order_release);
}

void ReleaseImageStore(LImageBuffer* buffer) {
  if (ImageStoreReleaseHook hook = g_releaseHook.load(std::memory_order_acquire)) hook(buffer);
}
