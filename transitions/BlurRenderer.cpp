/*
 * Blurs one clip or both by a radius that peaks halfway through the transition, and mixes the two
 * blurred frames in the middle stretch. Render picks the phase from the progress, gets the radius
 * from BlurTransitionRadius and hands each frame to BlurImageByFormat. That function blurs BGRA32
 * directly and takes the other formats through ToLanes, BlurLanes and FromLanes. Render keeps no
 * state of its own between calls, so the progress may come in any order.
 */
#include "transitions/BlurRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/FrameBlendKernels.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRows.h"

namespace {

bool BlurFormat(int32_t format) {
  return format == kPixelBgra32 || format == kPixelBgr24 || format == kPixelRgb565 || format == kPixelRgba32;
}

// The other formats go through BGRA32 lanes: every channel is filtered
// alike, so the order of the bytes does not matter and a missing alpha is
// filled opaque and dropped again.
void ToLanes(const uint8_t* s, uint8_t* d, int32_t n, int32_t format) {
  for (int32_t i = 0; i < n; ++i, d += 4) {
    if (format == kPixelBgr24) {
      d[0] = s[3 * i], d[1] = s[3 * i + 1], d[2] = s[3 * i + 2], d[3] = 255;
    } else if (format == kPixelRgb565) {
      uint16_t v;
      std::memcpy(&v, s + 2 * i, 2);
      // The 5- and 6-bit values move to the top of their byte with zeros below. FromLanes shifts
      // them back by the same amounts, so an unblurred 0xFFFF becomes 248, 252, 248 and returns as
      // 0xFFFF.
      d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
      d[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
      d[2] = static_cast<uint8_t>((v >> 11) << 3);
      d[3] = 255;
    } else {
      std::memcpy(d, s + 4 * i, 4);
    }
  }
}

void FromLanes(const uint8_t* s, uint8_t* d, int32_t n, int32_t format) {
  for (int32_t i = 0; i < n; ++i, s += 4) {
    if (format == kPixelBgr24) {
      d[3 * i] = s[0], d[3 * i + 1] = s[1], d[3 * i + 2] = s[2];
    } else if (format == kPixelRgb565) {
      const uint16_t v = static_cast<uint16_t>((s[0] >> 3) | ((s[1] >> 2) << 5) | ((s[2] >> 3) << 11));
      std::memcpy(d + 2 * i, &v, 2);
    } else {
      std::memcpy(d + 4 * i, s, 4);
    }
  }
}

bool Convert(LImageBuffer& destination, const LImageBuffer& source, bool toLanes, int32_t format) {
  LConstRows s(source);
  LRows d(destination);
  if (!s || !d) return false;
  for (int32_t y = 0; y < source.height; ++y) {
    if (toLanes)
      ToLanes(s.Row(y), d.Row(y), source.width, format);
    else
      FromLanes(s.Row(y), d.Row(y), source.width, format);
  }
  return true;
}

bool BlurLanes(LImageBuffer& destination, const LImageBuffer& source, double radius) {
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -radius, false);
  LSilentProgressSink sink;
  return BlurFrame32(kernel, sink, destination, source) == 0;
}

}  // namespace

double BlurTransitionRadius(double progress, int32_t width, int32_t height) {
  // l is 1 in the middle and 0 at both ends. On a 1920 x 1080 frame a progress of 0.25 gives l =
  // 0.5 and a radius of 1080 x 0.25 x 0.5 = 135, against 540 at 0.5.
  const double l = 1.0 - 2.0 * std::fabs(progress - 0.5);
  return std::min(width, height) * l * l * 0.5;
}

bool BlurImageByFormat(LImageBuffer& destination, const LImageBuffer& source, double radius) {
  if (!source.IsValid() || !BlurFormat(source.format)) return false;
  if (!destination.IsValid()) destination.Allocate(source.Format());
  // A destination that already holds another shape is refused, not reallocated.
  if (!SameFrameShape(destination, source)) return false;
  // A single pixel has nothing around it to blur with (the kernel's weights
  // would only darken it by a step).
  if (source.width == 1 && source.height == 1) return destination.CopyPixels(source);
  if (source.format == kPixelBgra32) return BlurLanes(destination, source, radius);
  // RGBA32 pixels keep their own byte order in these buffers; the BGRA32 format only selects the
  // four-byte blur.
  const LImageFormat lanes(kPixelBgra32, source.width, source.height);
  LImageBuffer in, blurred;
  in.Allocate(lanes);
  blurred.Allocate(lanes);
  if (!in.IsValid() || !blurred.IsValid()) return false;
  return Convert(in, source, true, source.format) && BlurLanes(blurred, in, radius) &&
         Convert(destination, blurred, false, source.format);
}

bool LBlurRenderer::SupportsPixelFormat(int32_t format) { return BlurFormat(format); }

bool LBlurRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !std::isfinite(p)) return false;
  const double radius = BlurTransitionRadius(p, a.width, a.height);
  // Outside the middle stretch one clip is enough, so it is blurred straight into out without the
  // two temporary frames.
  if (p <= 0.3) return BlurImageByFormat(out, a, radius);
  if (p > 0.7) return BlurImageByFormat(out, b, radius);
  LImageBuffer first, second;
  first.Allocate(a.Format());
  second.Allocate(b.Format());
  if (!first.IsValid() || !second.IsValid()) return false;
  if (!BlurImageByFormat(first, a, radius) || !BlurImageByFormat(second, b, radius)) return false;
  // Spreads 0.3..0.7 over 0..1, so a progress of 0.4 gives a mix of 0.25; the clamp takes off
  // rounding beyond the ends.
  const float t = static_cast<float>(std::clamp((p - 0.3) * 2.5, 0.0, 1.0));
  if (a.format != kPixelRgba32) return BlendFrames(out, first, second, t) == 0;
  // The frame mix knows RGBA32 only through BGRA32 copies; its bytes mix
  // alike, so the mix is done here.
  LConstRows f(first), s(second);
  LRows d(out);
  if (!f || !s || !d) return false;
  // The two weights add up to 1, so a mixed byte cannot leave 0..255.
  const float k = 1.0f - t;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int64_t i = 0; i < 4 * int64_t(a.width); ++i)
      d.Row(y)[i] = static_cast<uint8_t>(f.Row(y)[i] * k + s.Row(y)[i] * t);
  }
  return true;
}
