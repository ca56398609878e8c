// Channel operations of LImageBuffer (the anaglyph merges and masks of the
// stereoscopic outputs), rotate-and-crop by pixel format, and the opaque
// black pixel array.
#include "frame/ChannelOps.h"

#include <cstdlib>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"
#include "frame/QuarterTurn.h"

namespace {

// Formats whose pixels are four bytes; the 3- and 2-byte layouts would be
// read as four bytes and run past their rows.
bool IsFourBytePixel(int32_t format) {
  return format == kPixelBgra32 || format == kPixelRgba32 || format == kPixelOpaque32 || format == kPixelBgrx32 ||
         format == kPixelRgbx32;
}

}  // namespace

// Joins bytes 2 and 3 of first with bytes 0 and 1 of second. In BGRA32 that is red and alpha from
// first, green and blue from second; in RGBA32 byte 2 is blue, so the roles of red and blue swap.
void LImageBuffer::MergeChannels(const LImageBuffer& first, const LImageBuffer& second) {
  if (!IsFourBytePixel(format) || first.format != format || second.format != format) return;
  const int32_t w = first.width;
  // The width of first sets how much of each row is written, so the other two must be at least as
  // wide. Heights are not compared, since the loop stops at the first span to run out.
  if (w > width || w > second.width) return;
  LImageRowSpan a, b, d;
  GetImageRowSpan(a, first, 0);
  GetImageRowSpan(b, second, 0);
  GetImageRowSpanForWrite(d, *this, 0);
  for (; a.IsValid() && b.IsValid() && d.IsValid(); a.Next(), b.Next(), d.Next()) {
    const uint8_t* p = a.current;
    const uint8_t* q = b.current;
    uint8_t* o = d.current;
    for (int32_t x = 0; x < w; ++x, p += 4, q += 4, o += 4) {
      o[0] = q[0];
      o[1] = q[1];
      o[2] = p[2];
      o[3] = p[3];
    }
  }
}

// Mask bits 1, 2 and 4 keep bytes 0, 1 and 2; a byte without its bit becomes 0 and the fourth byte
// is set to 255. Mask 4 turns the bytes 10, 20, 30, 40 into 0, 0, 30, 255.
void LImageBuffer::CopyChannels(const LImageBuffer& source, int32_t mask) {
  if (!IsFourBytePixel(format) || source.format != format || source.width > width) return;
  LImageRowSpan s, d;
  GetImageRowSpan(s, source, 0);
  GetImageRowSpanForWrite(d, *this, 0);
  for (; s.IsValid() && d.IsValid(); s.Next(), d.Next()) {
    const uint8_t* p = s.current;
    uint8_t* o = d.current;
    for (int32_t x = 0; x < source.width; ++x, p += 4, o += 4) {
      o[0] = (mask & 1) ? p[0] : 0;
      o[1] = (mask & 2) ? p[1] : 0;
      o[2] = (mask & 4) ? p[2] : 0;
      o[3] = 255;
    }
  }
}

// The destination's own format and size must be set beforehand, as they are tested but not taken
// from the source. A format outside the switch leaves the destination untouched.
void LImageBuffer::RotateCropFrom(const LImageBuffer& source, const LRotateCrop& params) {
  if (format != source.format || width <= 0 || height <= 0 || !source.IsValid()) return;
  int32_t bpp = 0;
  switch (source.format) {
    case kPixelBgra32:
      // The GPU is tried only when one of the images already lives there. If it declines, control
      // falls through to the CPU path with 4 bytes per pixel.
      if (IsGpuUsable() && (IsOnGpu() || source.IsOnGpu()) && params.RotateCropImageGpu(*this, source)) return;
      bpp = 4;
      break;
    case kPixelRgba32:
      bpp = 4;
      break;
    case kPixelBgr24:
      bpp = 3;
      break;
    case kPixelRgb565:
    case kPixelArgb1555:
    case kPixelRgb555:
      bpp = 2;
      break;
    default:
      return;
  }
  RotateCropImage(*this, source, params.angle, bpp, params);
}

int32_t RotateCropRgb555(const LRotateCrop& params, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.store || source.format != kPixelRgb555 || destination.format != kPixelRgb555) return 2;
  if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0) return 2;
  return RotateCropImage(destination, source, params.angle, 2, params);
}

uint32_t* AllocOpaqueBlackPixels(uint64_t count) {
  // At 2^62 pixels the byte count would reach 2^64 and wrap to 0.
  if (count >= (uint64_t{1} << 62)) return nullptr;
  // A count of 0 still asks for 4 bytes, because malloc(0) may return null and the caller would
  // take that for a failure.
  auto* pixels = static_cast<uint32_t*>(std::malloc(count ? count * 4 : 4));
  if (!pixels) return nullptr;
  for (uint64_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u;
  return pixels;
}
