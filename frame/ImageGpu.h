// The seam between image buffers and the GPU subsystem. gpu/ sits beside
// frame/ and registers a backend at start-up; until then, and whenever the
// backend reports the GPU unusable, every GPU operation fails and buffers
// live in CPU memory.
#pragma once

#include <cstdint>

#include "frame/ImageStore.h"

class LGpuDevice;  // defined by gpu/
struct LImageBuffer;

// Store kind 8: a texture of a GPU device. gpu/ derives its texture class
// from this and overrides Release so that the texture goes back to its
// device's pool while the device lives.
class LImageTextureStore : public LImageStore {
 public:
  LImageTextureStore() : LImageStore(kImageStoreGpuTexture, 1, nullptr) {}
  bool CanReuse(uint32_t kind, uint64_t value) const override { return kind == kImageStoreGpuTexture; }

  LGpuDevice* device = nullptr;  // the device slot the texture belongs to
  uint32_t textureFormat = 0;    // DXGI format code (87, 88 or 103)
  int32_t textureWidth = 0;      // NV12 textures have even dimensions
  int32_t textureHeight = 0;
};

// A corner of a textured quad: clip-space position and texture coordinate.
struct LGpuQuadVertex {
  float x, y, z, w;
  float u, v;
};

// The pixel shaders image operations draw quads with; gpu/ maps each to its
// compiled shader.
enum LGpuShader : int32_t {
  kShaderRotateCropBgra = 1,  // samples BGRA32 (and other RGB) textures
  kShaderRotateCropNv12 = 2,
  kShaderRotateCropI420 = 3,  // I420 limited range
};

// What image buffers need of the GPU subsystem.
class LImageGpuBackend {
 public:
  virtual ~LImageGpuBackend() = default;
  // Probes the device once; false while no GPU can be used.
  virtual bool IsUsable() = 0;
  // A texture holding the buffer's pixels (formats 0, 8 and 13) on the
  // slot's device; a null slot is filled with a device chosen by the calling
  // thread's priority. A source without a store gives a texture of its shape
  // with undefined content. Null when no texture can be made.
  virtual LImageTextureStore* CreateTextureFromImage(LGpuDevice*& slot, const LImageBuffer& source) = 0;
  // Clears the buffer's texture to the colour (B, G, R, A bytes, each / 255).
  virtual bool ClearGpu(LImageBuffer& buffer, const uint8_t colour[4]) = 0;
  // Gives destination a CPU store (kind 2, mapped memory that lasts as long
  // as the store) holding the pixels of source's texture, with the texture's
  // format and size, pixel aspect 1 : 1, resolution 0 and the row pitch as
  // strides.
  virtual bool DownloadGpuTexture(LImageBuffer& destination, const LImageBuffer& source) = 0;
  // Draws source as the four-vertex strip, moved by the 4 x 4 transform (row
  // vectors, row-major), into destination's texture with the shader. A
  // backend without the pass declines.
  virtual bool RunShaderConst(LGpuShader shader, LImageBuffer& destination, const LImageBuffer& source,
                              const LGpuQuadVertex quad[4], const float transform[16]) {
    return false;
  }
};

// Registers the backend (null removes it); the caller keeps it alive.
void SetImageGpuBackend(LImageGpuBackend* backend);

// True when a backend is registered and its GPU is usable.
bool IsGpuUsable();

// The operations image buffers call; each fails when the GPU is not usable.
bool ClearGpu(LImageBuffer& buffer, const uint8_t colour[4]);
bool DownloadGpuTexture(LImageBuffer& destination, const LImageBuffer& source);
// destination becomes a new texture holding source's pixels on source's
// device (or one chosen by thread priority), with source's description and
// strides 0.
bool CopyImageToGpu(LImageBuffer& destination, const LImageBuffer& source);
// One textured-quad pass (LImageGpuBackend::RunShaderConst).
bool RunGpuShaderConst(LGpuShader shader, LImageBuffer& destination, const LImageBuffer& source,
                       const LGpuQuadVertex quad[4], const float transform[16]);
