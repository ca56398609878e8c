/*
 * Supplies a single still video frame filled with a repeated tile. The constructor decodes the
 * tile from a PNG resource and brings it to the frame's pixel format; ReadFrame then has Tile
 * repeat it over a canvas shaped like the frame and scales that canvas to the frame size. One
 * frame is delivered until Seek allows it again.
 */
#include "text/PatternFrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/media/PixelSizes.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "text/TitleFrameSource.h"
#include "text/TitleResources.h"

namespace {

// Halves go away from zero (2.5 to 3, -2.5 to -3); the clamp comes before the cast because
// converting an out-of-range double is undefined.
int32_t RoundHalfAway(double v) {
  return static_cast<int32_t>(std::clamp(std::round(v), -2147483647.0, 2147483647.0));
}

}  // namespace

LPatternFrameSource::LPatternFrameSource(const LVideoFormat& requested, int32_t resourceId, double scale,
                                         int32_t smoothing)
    : tileScale(std::isfinite(scale) ? std::clamp(scale, 0.01, 100.0) : 1.0), smooth(smoothing) {
  format = requested;
  if (format.image.format > 9) {
    format.image.Set(kPixelBgra32, format.image.width, format.image.height);
    format.image.rowBytes0 =
        (static_cast<uint64_t>(std::max(0, format.image.width)) * BitsPerPixel(kPixelBgra32) / 8 + 3) & ~uint64_t{3};
  }
  // In milliseconds, 40 at 25 frames a second; a rate of practically zero gives 0 instead of a
  // division by zero.
  frameDuration = std::fabs(format.frameRate) > 2.220446049250313e-16 ? 1000.0 / format.frameRate : 0.0;
  length = kFrameLengthUnknown;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Tile copies raw pixels, so the tile must already be in the frame's format; if the conversion
  // fails it is dropped.
  if (PlatformFindResource(RT_RCDATA, resourceId, &data, &size) &&
      LoadImageFromMemory(pattern_, data, size, kMemoryImagePng) > 0 && pattern_.IsValid() &&
      pattern_.format != format.image.format) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(format.image.format, pattern_.width, pattern_.height));
    if (converted.IsValid() && converted.ConvertFrom(pattern_)) {
      pattern_.MoveFrom(converted);
    } else {
      pattern_.Reset();
    }
  }
}

// The frame's shorter side spans s tiles and the other follows the frame's aspect, so a larger s
// gives more, smaller tiles. A 64 x 64 tile at s = 4 for 1920 x 1080 gives a canvas of 455 x 256.
void LPatternFrameSource::CanvasSize(int32_t w, int32_t h, double s, int32_t W, int32_t H, int32_t* cw, int32_t* ch) {
  if (W <= H) {
    const double width = w * s;
    *cw = RoundHalfAway(width);
    *ch = RoundHalfAway(static_cast<double>(H) / W * width);
  } else {
    const double height = h * s;
    *ch = RoundHalfAway(height);
    *cw = RoundHalfAway(static_cast<double>(W) / H * height);
  }
  *cw = std::max(*cw, 1);
  *ch = std::max(*ch, 1);
}

bool LPatternFrameSource::Tile() {
  int32_t cw = 0, ch = 0;
  CanvasSize(pattern_.width, pattern_.height, tileScale, format.image.width, format.image.height, &cw, &ch);
  // A canvas of the right size is reused, so reading again after a Seek does not repeat the
  // copying.
  if (canvas_.IsValid() && canvas_.width == cw && canvas_.height == ch) return true;
  canvas_.Reset();
  if (!canvas_.Create(cw, ch, pattern_.format)) return false;
  const int32_t bytes = BitsPerPixel(pattern_.format) / 8;
  const uint8_t* tile = pattern_.GetBits();
  uint8_t* to = canvas_.GetBits();
  if (bytes <= 0 || !tile || !to) return false;
  for (int32_t y = 0; y < ch; ++y) {
    const uint8_t* row = tile + static_cast<size_t>(y % pattern_.height) * pattern_.stride0;
    uint8_t* out = to + static_cast<size_t>(y) * canvas_.stride0;
    for (int32_t x = 0; x < cw; x += pattern_.width) {
      // The last copy in a row is cut at the edge: 455 pixels take seven tiles of 64 and then 7
      // pixels.
      const int32_t n = std::min(pattern_.width, cw - x);
      std::memcpy(out + static_cast<size_t>(x) * bytes, row, static_cast<size_t>(n) * bytes);
    }
  }
  return true;
}

bool LPatternFrameSource::ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) {
  if (delivered) return false;
  frame.Prepare(format.image, 0, true);
  frame.flags = 0;
  // Set before the work, so a failed read is not retried until Seek. Such a read returns false but
  // leaves the frame magenta.
  delivered = true;
  if (!pattern_.IsValid() || !Tile()) {
    const uint8_t magenta[4] = {255, 0, 255, 255};
    frame.buffer.FillColor(magenta);
    return false;
  }
  canvas_.ScaleTo(frame.buffer, format.image.width, format.image.height, false, smooth == 1 ? 1 : 0);
  frame.time = 0;
  return frame.buffer.IsValid();
}

bool LPatternFrameSource::Seek(int64_t) {
  delivered = false;
  return true;
}

LFrameSourcePtr CreatePatternSource(const LVideoFormat& requested, int32_t resourceId, double scale, bool smooth) {
  const int32_t index = resourceId - kFirstPatternTileResource;
  if (index < 0 || index >= kPatternTileCount) return LFrameSourcePtr();
  return LFrameSourcePtr(CheckedNew<LPatternFrameSource>(requested, resourceId, scale, smooth ? 1 : 0));
}
