/*
 * Provides the render steps of Glow, Dream and Directional Blur and the pixel routines behind
 * them. BuildGlowBlurNode picks a step by effect type and hands it to a filter node; the step
 * reads its settings at position p, calls GlowFrame or DirectionalBlurFrame, and reports success
 * only for a result of 0. GlowFrame leaves the frame's pixels alone until its last loop, so a
 * cancelled glow changes nothing. DirectionalBlurFrame uses the frame as one of its two working
 * buffers, so after a nonzero result the frame may hold an intermediate picture.
 */
#include "effects/GlowBlurNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/CropZoomNode.h"
#include "effects/EffectTypes.h"
#include "effects/GaussianBoxKernel.h"
#include "effects/KernelEffectFilter.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRotation.h"
#include "frame/PixelFormat.h"
#include "image/kernels/ColourKernels.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = 2.220446049250313e-16;

// The row number is widened before the multiplication, so the offset of a late row in a large
// image does not overflow 32 bits.
uint8_t* RowOf(LImageBuffer& b, int32_t y) { return b.GetBits() + static_cast<uint64_t>(y) * b.stride0; }

bool RenderGlow(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  return GlowFrame(node.OwnNumberAt(p) * 0.01, sink, frame.buffer) == 0;
}

// Greying comes first, so the brightness mask and the added light are both taken from the grey
// picture. When the effect is off at p the frame passes through and still counts as success.
bool RenderDream(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  if (GreyFrameWeighted(frame.buffer, sink) != 0) return false;
  return GlowFrame(0.6, sink, frame.buffer) == 0;
}

bool RenderDirectionalBlur(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  // A NaN fails both comparisons inside clamp and comes out unchanged, which is why the finite
  // test below is still needed; it turns NaN into 0. An infinite value has already become the
  // nearest limit.
  const double distance = std::clamp(node.NumberAt("s", p), 0.0, 100.0);
  const double angle = std::clamp(node.NumberAt("a", p), -180.0, 180.0);
  LQuietProgressSink quiet(&sink);
  return DirectionalBlurFrame(std::isfinite(distance) ? distance : 0, std::isfinite(angle) ? angle : 0, quiet,
                              frame.buffer) == 0;
}

// The BGRA32 source in the middle of a larger destination, its edge pixels
// repeated into the margin.
bool PadImageClamp(const LImageBuffer& source, LImageBuffer& destination, int32_t padX, int32_t padY) {
  const int64_t w = source.width, h = source.height;
  destination.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(w + 2 * padX), static_cast<int32_t>(h + 2 * padY)));
  if (!destination.IsValid()) return false;
  const uint8_t* s = ImagePlane(source, 0);
  for (int32_t y = 0; y < destination.height; ++y) {
    // Rows outside the source map to its first or last row. With 4 rows and padY 2, the eight
    // output rows read 0, 0, 0, 1, 2, 3, 3, 3. The blur near a border then averages picture
    // colours, not blank margin.
    const int64_t sy = std::clamp<int64_t>(y - padY, 0, h - 1);
    const uint8_t* srow = s + static_cast<uint64_t>(sy) * source.stride0;
    uint8_t* d = RowOf(destination, y);
    for (int32_t x = 0; x < destination.width; ++x)
      std::memcpy(d + 4ull * x, srow + 4ull * std::clamp<int64_t>(x - padX, 0, w - 1), 4);
  }
  return true;
}

}  // namespace

int32_t GlowFrame(double strength, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.EnsureCpuMemory()) return 2;
  if (!std::isfinite(strength) || std::abs(strength) <= kTiny) return 0;
  const int32_t w = frame.width, h = frame.height;
  std::vector<uint8_t> luma;
  luma.resize(static_cast<size_t>(w) * h);
  if (sink.IsCancelled()) return 1;
  LImageBuffer bright, blurred;
  bright.Allocate(frame.Format());
  if (!bright.IsValid() || !bright.CopyPixels(frame)) return 2;
  if (sink.IsCancelled()) return 1;
  uint64_t sum = 0, count = 0;
  uint32_t maximum = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = RowOf(bright, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      // Luma in fixed point: the weights add up to 1024, and 512 rounds before the shift, so white
      // gives exactly 255. Bytes are in B, G, R, A order.
      const uint32_t v = (306u * p[2] + 601u * p[1] + 117u * p[0] + 512u) >> 10;
      maximum = std::max(maximum, v);
      // Pixels darker than 32 are stored as 0 and left out of the mean, so large black areas do
      // not lower the threshold for glowing. They still count towards the maximum.
      luma[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v < 32 ? 0 : v);
      if (v >= 32) sum += v, ++count;
    }
  }
  const uint32_t mean = count ? static_cast<uint32_t>(sum / count) : 0;
  // A picture of one even brightness, or a black one, has nothing that stands out. Leaving here
  // also keeps range above zero for the division below.
  if (maximum == mean) return 0;
  const double range = static_cast<double>(maximum) - mean;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = RowOf(bright, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      const uint32_t l = luma[static_cast<size_t>(y) * w + x];
      // Alpha becomes the glow mask: 0 up to the mean, rising to 255 at the maximum. With mean 100
      // and maximum 200, a luma of 150 gives 127.
      p[3] = l > mean ? static_cast<uint8_t>((l - mean) / range * 255) : 0;
    }
  }
  if (sink.IsCancelled()) return 1;
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -(strength * 40 + 10), true);
  const int32_t r = BlurFrame32(kernel, sink, blurred, bright);
  if (r != 0) return r;
  if (sink.IsCancelled()) return 1;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* layer = RowOf(blurred, y);
    uint8_t* q = RowOf(frame, y);
    for (int32_t x = 0; x < w; ++x, layer += 4, q += 4) {
      const uint32_t a = layer[3];
      if (a == 0) continue;
      // The blurred mask sets how much light is added, at full colour once c reaches 127. With
      // strength 0.5 and a = 40, c is 60 and f about 0.47, so a layer value of 200 adds 94 and
      // alpha gains 60. A negative strength gives c = 0 and adds nothing.
      const double cd = std::min(std::trunc(strength * 3 * a), 255.0);
      const uint32_t c = cd > 0 ? static_cast<uint32_t>(cd) : 0;
      const double f = std::min(c / 127.0, 1.0);
      for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(std::min<uint32_t>(255, q[k] + static_cast<uint32_t>(layer[k] * f)));
      q[3] = static_cast<uint8_t>(std::min<uint32_t>(255, q[3] + c));
    }
  }
  return 0;
}

// Keeps running sums while the window slides, so the cost per pixel does not grow with the radius.
// With radius 3, pixel 5 averages pixels 3 to 7, but pixel 0 only 0 to 2, so the ends do not
// darken. The two rows must not overlap: pixels leaving the window are read again from the source
// after earlier outputs have been written.
void BoxBlurRow(uint8_t* destination, const uint8_t* source, int32_t radius, int32_t count) {
  if (radius < 0 || count < 0) return;
  if (radius <= 1) {
    std::memcpy(destination, source, static_cast<size_t>(count) * 4);
    return;
  }
  uint64_t sums[4] = {};
  int64_t lo = 0, hi = -1;  // the window [lo, hi] inside the row
  for (int32_t k = 0; k < count; ++k) {
    const int64_t want0 = std::max<int64_t>(0, k - radius + 1), want1 = std::min<int64_t>(count - 1, int64_t{k} + radius - 1);
    while (hi < want1) {
      ++hi;
      for (int c = 0; c < 4; ++c) sums[c] += source[4 * hi + c];
    }
    while (lo < want0) {
      for (int c = 0; c < 4; ++c) sums[c] -= source[4 * lo + c];
      ++lo;
    }
    const uint64_t n = static_cast<uint64_t>(hi - lo + 1);
    for (int c = 0; c < 4; ++c) destination[4 * k + c] = static_cast<uint8_t>(sums[c] / n);
  }
}

// At distance 100 the length is half the shorter side. Whole and half turns already lie along the
// rows, so they need no rotation. Otherwise the margin is the length projected on each axis: for
// 1920 x 1080, distance 20 and angle 30, length is 108, padX 94 and padY 54.
LDirectionalBlurGeometry DirectionalBlurGeometryOf(double distance, double angle, int32_t width, int32_t height) {
  LDirectionalBlurGeometry g;
  g.length = std::min(width, height) * distance * 0.005;
  const double turns = angle / 360.0;
  g.rotate = !(std::abs(turns) <= kTiny || std::abs(std::abs(turns) - 0.5) <= kTiny || std::abs(std::abs(turns) - 1) <= kTiny);
  if (g.rotate) {
    const double radians = angle * 0.01745329251;
    g.padX = static_cast<int32_t>(std::ceil(std::abs(std::cos(radians) * g.length)));
    g.padY = static_cast<int32_t>(std::ceil(std::abs(std::sin(radians) * g.length)));
  }
  return g;
}

int32_t DirectionalBlurFrame(double distance, double angle, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.EnsureCpuMemory()) return 2;
  if (sink.IsCancelled()) return 1;
  if (!(distance > 0)) return 0;
  const int32_t w = frame.width, h = frame.height;
  const LDirectionalBlurGeometry g = DirectionalBlurGeometryOf(distance, angle, w, h);
  const double turns = angle / 360.0;
  LImageBuffer work;
  // The rotations get this sink, not the caller's, so the caller's cancellation is noticed only at
  // the start and every 64 rows of the blur.
  LSilentProgressSink never;
  if (g.rotate) {
    if (!PadImageClamp(frame, work, g.padX, g.padY)) return 2;
    LImageBuffer turned;
    const int32_t r = RotateImageByAngle(never, work, turned, turns);
    if (r != 0) return r;
    frame.MoveFrom(turned);
  }
  work.Allocate(frame.Format());
  if (!work.IsValid() || !frame.EnsureCpuMemory()) return 2;
  // Widening passes smooth the box shape into a softer falloff; a length of 108 gives radii 27, 54
  // and 108. A radius of 0 or 1 just copies the row.
  const int32_t radii[3] = {static_cast<int32_t>(std::abs(g.length / 4)), static_cast<int32_t>(std::abs(g.length / 2)),
                            static_cast<int32_t>(std::abs(g.length))};
  LImageBuffer* from = &frame;
  LImageBuffer* to = &work;
  // The buffers swap roles after each pass. The code below takes its result from work, so the
  // number of passes must stay odd.
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t y = 0; y < frame.height; ++y) {
      if (y % 64 == 0 && sink.IsCancelled()) return 1;
      BoxBlurRow(RowOf(*to, y), RowOf(*from, y), radii[pass], frame.width);
    }
    std::swap(from, to);
  }
  // Three passes end in the work buffer.
  if (!g.rotate) {
    frame.MoveFrom(work);
    return 0;
  }
  LImageBuffer back;
  const int32_t r = RotateImageByAngle(never, work, back, -turns);
  if (r != 0) return r;
  LImageBuffer out;
  out.SetFormat(LImageFormat(kPixelBgra32, w, h));
  // Turning back leaves the picture centred in a larger image, so half the surplus is skipped on
  // each axis: a width of 2100 for a 1920 frame starts at column 90.
  if (!CopyShiftedRect(out, back, std::max(0, (back.width - w) / 2), std::max(0, (back.height - h) / 2))) return 2;
  frame.MoveFrom(out);
  return 0;
}

bool BuildGlowBlurNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  LKernelRenderStep step = nullptr;
  switch (effect.typeId) {
    case kEffectTypeGlow: step = RenderGlow; break;
    case kEffectTypeDream: step = RenderDream; break;
    case kEffectTypeDirectionalBlur: step = RenderDirectionalBlur; break;
    default: return false;
  }
  out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, step));
  return true;
}
