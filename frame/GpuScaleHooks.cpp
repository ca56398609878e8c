/*
 * Routes each GPU scaling call through one registered table of function pointers. Every entry
 * point hands its slot and arguments to CallScaler, which answers false when there is no table or
 * the slot is null, so the caller can go on to another engine.
 */
#include "frame/GpuScaleHooks.h"

#include <atomic>

namespace {
// Atomic, so registering can run beside scaling calls; only the pointer is covered, not the slots
// of the table behind it.
std::atomic<const LGpuImageScalers*> gScalers{nullptr};
}

void SetGpuImageScalers(const LGpuImageScalers* scalers) { gScalers.store(scalers); }

namespace {

// The registered scaler in the slot, or false when there is none.
template <typename Slot, typename... Args>
bool CallScaler(Slot LGpuImageScalers::*slot, Args&... args) {
  // One load serves the test and the call: loading again could fetch a null stored in between.
  const LGpuImageScalers* s = gScalers.load();
  return s && s->*slot && (s->*slot)(args...);
}

}  // namespace

bool ScaleImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::smooth, destination, source, width, height);
}

bool ScaleImageGpuFast(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::fast, destination, source, width, height);
}

bool StretchImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::stretch, destination, source, width, height);
}

bool FitImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::fit, destination, source, width, height);
}

bool FitImageGpuSmooth(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::fitSmooth, destination, source, width, height);
}

bool CoverImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return CallScaler(&LGpuImageScalers::cover, destination, source, width, height);
}

bool CropToRectGpu(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]) {
  return CallScaler(&LGpuImageScalers::crop, destination, source, rect);
}
