// A GPU device whose textures live in CPU memory, and the production adapter
// list holding it under the basic render driver's ids, which adapter choice
// always skips: production runs with no usable GPU; tests wrap it in
// adapters of their own. Its passes run kernels of the fixed shaders only
// (CpuGpuPass.cpp, CpuGpuCompute.cpp).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/GpuBackend.h"

class LCpuGpuDevice final : public LGpuBackendDevice {
 public:
  bool SupportsFormat(uint32_t format) override;
  uint64_t CreateTexture(uint32_t format, int32_t width, int32_t height) override;
  void DestroyTexture(uint64_t texture) override;
  bool Upload(uint64_t texture, const uint8_t* data, uint32_t pitch) override;
  bool Download(uint64_t texture, uint8_t* data, uint32_t pitch) override;
  bool Copy(uint64_t target, uint64_t source) override;
  bool Clear(uint64_t texture, const uint8_t* pixel) override;
  bool UpdateRegion(uint64_t texture, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* data,
                    uint32_t pitch) override;
  bool CopyRegion(uint64_t target, int32_t x, int32_t y, uint64_t source, int32_t sx, int32_t sy, int32_t w,
                  int32_t h) override;
  bool HasShader(uint32_t id) override;
  bool RunPass(const LGpuPass& pass) override;
  bool ClearView(const LGpuPassView& view, const float colour[4]) override;
  bool Dispatch(const LGpuDispatch& dispatch) override;
  int32_t LiveTextures();

 private:
  struct Texture {
    uint32_t format;
    int32_t width, height;
    uint32_t rowBytes;   // bytes of one row (both planes of NV12 share it)
    uint32_t rows;       // all rows of all planes
    uint32_t pixelSize;  // bytes a clear writes per pixel
    std::vector<uint8_t> bytes;
  };
  Texture* Find(uint64_t texture);
  // The plane a view names (the whole texture or one plane of NV12); false
  // when the texture is missing or cannot be seen in that format.
  bool ViewPlane(const LGpuPassView& view, uint8_t** bytes, int32_t* width, int32_t* height, uint32_t* rowBytes);
  std::mutex lock_;
  uint64_t next_ = 1;
  std::unordered_map<uint64_t, Texture> textures_;
};
