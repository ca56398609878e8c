/*
 * Lays each BGRA32 frame at a fixed offset on a canvas of one colour. Both factories build the
 * same node behind a conversion to BGRA32: a crop passes a negative offset, a pad usually a
 * positive one. ReadFrame finds the rectangle where frame and canvas overlap, copies that part row
 * by row and fills the rest with the colour.
 */
#include "render/CropPadSource.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "render/PixelFormatSource.h"

LCropPadSource::LCropPadSource(const LFrameSourcePtr& upstream, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t colour)
    : LFrameFilter(upstream), x_(x), y_(y) {
  format.image.Set(kPixelBgra32, width, height);
  // The colour comes with red lowest while the pixel wants blue first, so red and blue change
  // places: 0xFF0000FF, opaque red, becomes the bytes 00 00 FF FF.
  const uint8_t pixel[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 24)};
  std::memcpy(&bgra_, pixel, 4);
}

bool LCropPadSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, scratch_, waitMs)) return false;
  LImageBuffer& in = scratch_.buffer;
  if (in.format != kPixelBgra32 || !in.EnsureCpuMemory()) return false;
  const int32_t W = format.image.width, H = format.image.height;
  frame.buffer.Allocate(LImageFormat(kPixelBgra32, W, H));
  if (!frame.buffer.IsValid() || !frame.buffer.EnsureCpuMemory()) return false;
  uint8_t* out = frame.buffer.GetBits();
  const uint8_t* src = in.GetBits();
  // The rectangle of the canvas the frame covers.
  const int32_t left = std::max(0, x_), top = std::max(0, y_);
  // The sums are made in 64 bits so that a large offset cannot overflow. With x_ = -40, a 200 wide
  // frame and a 100 wide canvas, left is 0 and right is min(100, 160) = 100, and the copy starts
  // at source column 40.
  const int32_t right = static_cast<int32_t>(std::min<int64_t>(W, static_cast<int64_t>(x_) + in.width));
  const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(H, static_cast<int64_t>(y_) + in.height));
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = out + static_cast<uint64_t>(y) * frame.buffer.stride0;
    const bool covered = y >= top && y < bottom && left < right;
    for (int32_t x = 0; x < W; ++x) {
      if (covered && x == left) {
        const uint8_t* from = src + static_cast<uint64_t>(y - y_) * in.stride0 + static_cast<uint64_t>(x - x_) * 4;
        std::memcpy(row + static_cast<uint64_t>(x) * 4, from, static_cast<size_t>(right - left) * 4);
        // The loop's own increment then moves x to right, the first column after the copied run.
        x = right - 1;
        continue;
      }
      std::memcpy(row + static_cast<uint64_t>(x) * 4, &bgra_, 4);
    }
  }
  frame.time = scratch_.time;
  frame.flags = scratch_.flags;
  return true;
}

LFrameSourcePtr CreateCropFrameSource(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t width,
                                      int32_t height) {
  if (width < 1 || height < 1) return LFrameSourcePtr();
  const int32_t sw = source->format.image.width, sh = source->format.image.height;
  x = std::clamp(x, 0, std::max(0, sw - 1));
  y = std::clamp(y, 0, std::max(0, sh - 1));
  // A crop that runs over the edge is shortened: x 90 and width 30 in a 100 wide source leave a
  // width of 10. The inner max keeps the size at 1 or more.
  width = std::min(width, std::max(1, sw - x));
  height = std::min(height, std::max(1, sh - y));
  if (source->IsNull() || (x == 0 && y == 0 && width == sw && height == sh)) return source;
  return LFrameSourcePtr(CheckedNew<LCropPadSource>(CreatePixelFormatSource(source, kPixelBgra32), -x, -y, width,
                                                    height, 0xFF000000u));
}

LFrameSourcePtr CreatePadFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height, uint32_t colour) {
  if (width < 1 || height < 1) return LFrameSourcePtr();
  if (source->IsNull()) return source;
  const int32_t sw = source->format.image.width, sh = source->format.image.height;
  // A source larger than the canvas gets a negative offset and loses its edges: 1920 on 1280 gives
  // -320.
  return LFrameSourcePtr(CheckedNew<LCropPadSource>(CreatePixelFormatSource(source, kPixelBgra32), (width - sw) / 2,
                                                    (height - sh) / 2, width, height,
                                                    0xFF000000u | (colour & 0xFFFFFF)));
}
