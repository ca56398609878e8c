// A fixture with the GPU seam of the image buffers registered over one
// injected adapter, and BGRA32 test images.
#pragma once

#include <functional>

#include "FakeAdapters.h"
#include "app/GpuProbe.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGpuConvert.h"
#include "gpu/GpuHooks.h"

class GpuImageTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    ResetGpuProbeForTesting();
    RegisterGpuHooks();
  }
  void TearDown() override {
    SetImageGpuBackend(nullptr);
    SetImageGpuConverter(nullptr);
    SetGpuServices(nullptr);
    ResetGpuProbeForTesting();
    GpuTest::TearDown();
  }
};

// A BGRA32 image whose pixel (x, y) the function fills.
inline void MakeBgra(LImageBuffer& image, int32_t w, int32_t h,
                     const std::function<void(int32_t x, int32_t y, uint8_t* bgra)>& pixel) {
  LImageFormat f;
  f.Set(kPixelBgra32, w, h);
  image.Allocate(f);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) pixel(x, y, image.GetBits() + y * image.stride0 + x * 4);
}

// Every plane of a CPU image filled with a pattern of its own.
inline void FillPattern(LImageBuffer& image) {
  uint8_t* p[3] = {image.GetBits(), image.GetPlane1Bits(), image.GetPlane2Bits()};
  uint64_t strides[3] = {image.stride0, image.stride1, image.stride2};
  int32_t rows[3] = {image.height, (image.height + 1) / 2, (image.height + 1) / 2};
  for (int plane = 0; plane < 3; ++plane)
    for (int32_t y = 0; p[plane] && y < rows[plane]; ++y)
      for (uint64_t x = 0; x < strides[plane]; ++x) p[plane][y * strides[plane] + x] = uint8_t(x * 7 + y * 13 + plane * 50);
}
