/*
 * Scales the alpha byte of early frames by their position on the fade ramp and passes later frames
 * through untouched; colour bytes stay as they are.
 */
#include "render/FadeInAlphaSource.h"

#include <algorithm>

#include "render/LayerBlend.h"

namespace {

// product[a][v] = a * v / 255, integer.
struct LAlphaProducts {
  uint8_t product[256][256];
  LAlphaProducts() {
    for (int a = 0; a < 256; ++a)
      for (int v = 0; v < 256; ++v) product[a][v] = static_cast<uint8_t>(a * v / 255);
  }
};

}  // namespace

LFadeInAlphaSource::LFadeInAlphaSource(const LFrameSourcePtr& upstream, int64_t durationMs)
    : LFrameFilter(upstream), duration(durationMs) {}

bool LFadeInAlphaSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!upstream->ReadFrame(sink, frame, waitMs)) return false;
  double rate = format.frameRate;
  float f = rate != 0.0 ? static_cast<float>(1000.0 / rate) : 0.0f;
  // The ramp ends one frame before the duration. With 1000 ms at 25 fps, f is 40 and ramp 960: a
  // frame at 480 gets factor 127 (127.5 truncated), and one at 960 is already unchanged.
  float ramp = static_cast<float>(duration) - f;
  float g = static_cast<float>(std::clamp<int64_t>(frame.time, 0, duration));
  if (!(ramp > 0.0f && ramp > g)) return true;
  // A frame that is not BGRA32 or cannot be made writable goes on unfaded, and the read still
  // succeeds.
  if (frame.buffer.format != kPixelBgra32 || !MakeCpuWritable(frame.buffer)) return true;
  static const LAlphaProducts table;
  const uint8_t* row = table.product[static_cast<int>(g / ramp * 255.0f)];
  uint8_t* bits = frame.buffer.GetBits();
  for (int32_t y = 0; y < frame.buffer.height; ++y) {
    uint8_t* p = bits + y * frame.buffer.stride0 + 3;
    for (int32_t x = 0; x < frame.buffer.width; ++x, p += 4) *p = row[*p];
  }
  return true;
}
