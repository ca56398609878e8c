#include "frame/FrameHooks.h"

#include "base/ImageStoreRelease.h"
#include "frame/ImageBuffer.h"

void RegisterFrameHooks() {
  SetImageStoreReleaseHook([](LImageBuffer* buffer) { buffer->FreeStore(); });
}
