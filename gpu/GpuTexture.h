// LGpuTexture: the image store of a GPU texture (kind 8) with its pool link,
// recycle time and the in-use tracker of an outside reader; the process-wide
// texture byte total is kept against a budget from the adapter's memory.
#pragma once

#include <cstdint>

#include "frame/ImageGpu.h"

// Reports whether an outside reader (the hardware encoder) is done with a
// texture; destroyed once done.
class LGpuUseTracker {
 public:
  virtual ~LGpuUseTracker() = default;
  virtual bool IsDone() = 0;
};

class LGpuTexture : public LImageTextureStore {
 public:
  LGpuTexture(LGpuDevice* device, uint64_t texture, uint32_t format, int32_t width, int32_t height);
  ~LGpuTexture() override;
  // Back to the device's pool (or destroyed when it has none).
  void Release() override;
  // True while the tracker reports outside use; a done tracker is destroyed.
  bool IsBusy();
  // The texture to draw into: a fresh copy when the current one is busy
  // (the busy one goes to the pool); 0 when none can be had.
  uint64_t GetTexture();

  uint64_t texture = 0;       // handle on the backend device
  LGpuDevice* owner = nullptr; // the device that made it (kept while pooled)
  LGpuTexture* poolNext = nullptr;
  uint32_t recycleTime = 0;
  LGpuUseTracker* tracker = nullptr;
};

// Bytes a texture of the format counts: R8 w*h, NV12 w*h*3/2, else w*h*4.
uint64_t GpuTextureBytes(uint32_t format, int32_t width, int32_t height);
uint64_t GpuTextureByteTotal();
// min(shared / 2, 500 MiB) + (dedicated video + dedicated system) / 2.
uint64_t GpuTextureBudget();
bool IsGpuMemoryOverBudget();
// The clock pool ageing reads (null: the system tick count).
void SetGpuPoolClockForTesting(uint32_t (*tick)());
