// Small images for the pixel-kernel tests, and a progress sink that can
// report cancel.
#pragma once

#include <cstdint>
#include <functional>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"

namespace kernel_test {

class CancelSink : public LSilentProgressSink {
 public:
  bool cancel = false;
  bool IsCancelled() override { return cancel; }
};

// An image of the format whose pixel (x, y) the function fills byte by byte.
inline void MakeImage(LImageBuffer& image, int32_t format, int32_t w, int32_t h,
                      const std::function<void(int32_t x, int32_t y, uint8_t* pixel)>& fill) {
  image.Allocate(LImageFormat(format, w, h));
  const int32_t bytes = format == kPixelBgr24 || format == kPixelRgb24 ? 3
                        : format <= kPixelRgb555 && format >= kPixelRgb565 ? 2
                                                                           : 4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) fill(x, y, image.GetBits() + y * image.stride0 + static_cast<size_t>(x) * bytes);
}

inline uint8_t* PixelOf(LImageBuffer& image, int32_t x, int32_t y, int32_t bytes = 4) {
  return image.GetBits() + y * image.stride0 + static_cast<size_t>(x) * bytes;
}

}  // namespace kernel_test
