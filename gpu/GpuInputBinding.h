// The shader inputs of one source image of a pass: BGRA or BGRX as one
// view, NV12 as luma and chroma views of one texture, I420 as three R8
// plane textures; uploads come from the device's pool and go back to it.
#pragma once

#include <cstdint>

#include "platform/GpuBackend.h"

class LGpuDevice;
class LGpuTexture;
struct LImageBuffer;

struct LGpuInputBinding {
  int32_t viewCount = 0;  // 0 not bound, 1 packed, 2 NV12, 3 I420
  LGpuPassView views[3];
  LGpuTexture* stores[3] = {};  // textures made for the binding
  LGpuDevice* device = nullptr;
};

// Fills an unbound binding by the image's pixel format (0, 8, 11 and 13;
// any other leaves it empty) on the slot's device.
void BindGpuInput(LGpuInputBinding& binding, LGpuDevice** slot, const LImageBuffer& image);
void ReleaseGpuInput(LGpuInputBinding& binding);

// Releases a set of bindings when it goes out of scope.
struct LGpuInputBindings {
  LGpuInputBinding items[8];
  ~LGpuInputBindings() {
    for (auto& b : items) ReleaseGpuInput(b);
  }
};
