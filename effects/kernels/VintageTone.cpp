/*
 * Grades a BGRA32 frame in place. The constructor bakes the channel curves into tables, so Apply
 * only looks them up per pixel. Apply first measures the frame's luminance range, which must be
 * complete before the overlay can stretch pixels by it, then runs overlay and tables, vignette,
 * and the colour shift in that order. Cancellation is polled between passes, so a cancelled frame
 * may be left partly graded.
 */
#include "effects/kernels/VintageTone.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "frame/ColourModels.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

uint8_t TableByte(double v) {
  const double r = std::floor(v + 0.5);
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

template <typename PixelOp>
void ForEachPixel(LImageBuffer& frame, PixelOp op) {
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) op(q);
  }
}

}  // namespace

LVintageTone::LVintageTone(uint8_t s, double size, double vstrength)
    : strength(s), vignetteSize(size), vignetteStrength(vstrength) {
  for (int i = 0; i < 256; ++i) {
    const double x = i;
    // Red passes the top of the range: entry 255 comes to about 289.6 and is clamped to 255. Blue
    // starts at 39, so black gains a blue cast.
    red[i] = TableByte(0.00167 * x * x + 0.71 * x);
    green[i] = TableByte(-1.997e-5 * x * x * x + 0.007645 * x * x + 0.3487 * x);
    blue[i] = TableByte(0.729 * x + 39);
  }
}

int32_t LVintageTone::Apply(LProgressSink& sink, LImageBuffer& frame) const {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.GetBits()) return 2;
  uint32_t ymin = 255, ymax = 0;
  if (strength != 0) {
    ForEachPixel(frame, [&](uint8_t* q) {
      // The weights add up to 256, so the shift by 8 keeps white at exactly 255.
      const uint32_t y = (q[2] * 76u + q[1] * 155u + q[0] * 25u) >> 8;
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    });
    if (sink.IsCancelled()) return 1;
    sink.SetProgress(0.25);
  }
  const uint32_t s = strength;
  ForEachPixel(frame, [&](uint8_t* q) {
    if (s != 0) {
      const uint32_t y = (q[2] * 76u + q[1] * 155u + q[0] * 25u) >> 8;
      // A frame of one luminance would divide by zero, so it takes 0.
      const uint32_t l =
          ymax == ymin ? 0u : static_cast<uint32_t>(static_cast<float>(y - ymin) / float(ymax - ymin) * 255.0f);
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = q[c];
        const uint32_t o = v >= 128 ? 255 - (((255 - v) * (255 - l)) >> 7) : (v * l) >> 7;
        // Multiplying by 257 and shifting by 16 divides by 255 without a division; 255 at full
        // strength stays 255.
        q[c] = static_cast<uint8_t>(((o * s + (255 - s) * v + 1) * 257) >> 16);
      }
    }
    q[2] = red[q[2]], q[1] = green[q[1]], q[0] = blue[q[0]];
  });
  if (sink.IsCancelled()) return 1;
  sink.SetProgress(0.5);
  if (vignetteStrength > 0) {
    if (sink.IsCancelled()) return 1;
    LVignetteSettings v;
    v.size = std::clamp(std::isfinite(vignetteSize) ? vignetteSize : 0.0, 0.0, 0.5);
    v.strength = std::fabs(vignetteStrength);
    const int32_t r = ApplyVignette(v, frame);
    sink.SetProgress(1.0);
    if (r != 0) return r;
    if (sink.IsCancelled()) return 1;
  }
  sink.SetProgress(0.75);
  ForEachPixel(frame, [](uint8_t* q) {
    const uint8_t rgb[3] = {q[2], q[1], q[0]};
    const LHsl hsl = RgbToHsl(rgb);
    uint8_t out[3];
    // Hue stops at 0 instead of wrapping round.
    HslToRgb(std::max(0.0, hsl.h - 0.0138), hsl.s * 0.8, std::min(1.0, hsl.l + 0.018), out);
    q[2] = out[0], q[1] = out[1], q[0] = out[2];
  });
  sink.SetProgress(1.0);
  return 0;
}
