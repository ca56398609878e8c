#include "frame/GpuScaleHooks.h"

#include <atomic>

namespace {
std::atomic<const LGpuImageScalers*> gScalers{nullptr};
}

void SetGpuImageScalers(const LGpuImageScalers* scalers) { gScalers.store(scalers); }

bool ScaleImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->smooth && s->smooth(destination, source, width, height);
}

bool ScaleImageGpuFast(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->fast && s->fast(destination, source, width, height);
}

bool StretchImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->stretch && s->stretch(destination, source, width, height);
}

bool FitImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->fit && s->fit(destination, source, width, height);
}

bool FitImageGpuSmooth(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->fitSmooth && s->fitSmooth(destination, source, width, height);
}

bool CoverImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->cover && s->cover(destination, source, width, height);
}

bool CropToRectGpu(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]) {
  const LGpuImageScalers* s = gScalers.load();
  return s && s->crop && s->crop(destination, source, rect);
}
