/*
 * Installs a release hook that calls FreeStore on the buffer it is given.
 */
#include "frame/FrameHooks.h"

#include "base/media/ImageStoreRelease.h"
#include "frame/ImageBuffer.h"

void RegisterFrameHooks() {
  SetImageStoreReleaseHook([](LImageBuffer* buffer) { buffer->FreeStore(); });
}
