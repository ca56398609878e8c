/*
 * Softens, sharpens, denoises, paints or trails frames. BuildBlurDetailNode gives most effects a
 * general kernel node with a step function from kSteps, which changes one frame without knowing
 * the others. Motion Blur has its own filter, because it blends its previous output over the new
 * frame and so depends on frames arriving in order. After a jump its Seek starts the upstream
 * earlier than asked, and the next ReadFrame reads forward to the target to rebuild the trail.
 */
#include "effects/BlurDetailNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/GaussianBoxKernel.h"
#include "effects/KernelEffectFilter.h"
#include "effects/kernels/PolarBlur.h"
#include "frame/ImageBuffer.h"
#include "frame/LookAheadFilter.h"
#include "frame/PixelFormat.h"
#include "image/kernels/NonLocalMeans.h"
#include "project/Effect.h"

namespace {

// A frame rate this close to zero counts as none, so that Seek does not divide by it.
constexpr double kTiny = std::numeric_limits<double>::epsilon();
// A re-seek rebuilds at most this many frames of trail.
constexpr int32_t kMostTrailFrames = 2000;

bool UsableBgra(const LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0;
}

bool RenderRadialBlur(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  const double v = node.NumberAt("s", p);
  LPolarBlur blur;
  blur.radial = true;
  // A value of 50 on a 1920x1080 frame gives 50 x 1080 x 0.002 = 108. A value that is not finite
  // counts as 0, since clamp would let a NaN through, and 0 leaves the frame as it is.
  blur.amount = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1e4) * std::min(frame.buffer.width, frame.buffer.height) *
                0.002;
  if (blur.amount <= 0) return true;
  return blur.Apply(frame.buffer) == 0;
}

bool RenderBlurSharpen(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!out.IsValid()) return false;
  const double v = node.OwnNumberAt(p);
  // The sign picks the operation in BlurFrame32: below zero blurs, above zero sharpens. A value of
  // 2 at 1920x1080 gives a radius of 21.6, negated for Blur.
  const double x = node.Effect().typeId == kEffectTypeBlur ? -v : v;
  const double radius = std::min(frame.buffer.width, frame.buffer.height) * 0.01 * x;
  if (!std::isfinite(radius) || radius == 0) return true;
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, radius, false);
  LQuietProgressSink quiet(&sink);
  // A blur that fails or is cancelled leaves the frame unchanged, and the step still succeeds.
  if (BlurFrame32(kernel, quiet, out, frame.buffer) == 0) frame.buffer.Swap(out);
  return true;
}

bool RenderNoiseReduction(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double) {
  if (!node.Effect().IsActive()) return true;
  // The constant values: keys of these two do not change the picture.
  LNonLocalMeansParams params;
  // These defaults hold where the effect lacks the parameter or it is of another type.
  params.sigma = 0.5f;
  params.smoothing = 0.5f;
  if (const LEffect* strength = node.Effect().GetParam(0))
    if (auto* n = dynamic_cast<const LEffectParam*>(strength)) params.sigma = static_cast<float>(n->value);
  if (const LEffect* smoothing = node.Effect().GetParam(1))
    if (auto* n = dynamic_cast<const LEffectParam*>(smoothing)) params.smoothing = static_cast<float>(n->value);
  params.patchRadius = 3;
  params.searchRadius = 10;
  LQuietProgressSink quiet(&sink);
  NonLocalMeansDenoise(params, quiet, frame.buffer);
  return true;
}

bool RenderOilPainting(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LImageBuffer& out = node.scratch;
  LQuietProgressSink quiet(&sink);
  // Unlike the blur step, a cancelled or failed painting fails the read; the swap is skipped, so a
  // half-painted picture never reaches the frame.
  if (OilPaintImage(OilPaintingRadius(node.OwnNumberAt(p)), quiet, out, frame.buffer) != 0) return false;
  frame.buffer.Swap(out);
  return true;
}

// Both pictures padded, centred, to the larger width and height.
bool PadTo(LImageBuffer& image, int32_t width, int32_t height) {
  if (image.width == width && image.height == height) return true;
  LImageBuffer padded;
  padded.Allocate(LImageFormat(kPixelBgra32, width, height));
  if (!padded.IsValid()) return false;
  padded.Clear();
  // The target must be at least as large as the image, or the offsets turn negative and the copy
  // leaves the buffer. An odd difference puts the extra column or row at the right or bottom: 100
  // to 103 gives ox = 1.
  const int32_t ox = (width - image.width) / 2, oy = (height - image.height) / 2;
  const uint8_t* s = image.GetBits();
  uint8_t* d = padded.GetBits();
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(d + static_cast<uint64_t>(y + oy) * padded.stride0 + ox * 4ull,
                s + static_cast<uint64_t>(y) * image.stride0, static_cast<size_t>(image.width) * 4);
  image.Swap(padded);
  return true;
}

// Motion Blur: earlier output fades over each new frame.
class LMotionBlurFilter final : public LEffectFilter {
 public:
  // The filter keeps its own copy of the effect, so it does not depend on the caller's object.
  LMotionBlurFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!reseek_) return ReadOne(sink, frame, waitMs);
    reseek_ = false;
    const int64_t target = seekTarget_;
    // With no accumulator, ReadOne takes its next frame as the start of a new trail.
    accumulator_.buffer.Reset();
    // The trail before the target is rebuilt, a bounded number of reads;
    // the result is the frame showing at the target, found by peeking at the
    // time of the one after it.
    for (int32_t n = 0; n < kMostTrailFrames; ++n) {
      if (sink.IsCancelled() || !ReadOne(sink, frame, waitMs)) return false;
      if (frame.time >= target) return true;
      LFrameQuery next;
      next.sink = &sink;
      next.waitMs = waitMs;
      if (!upstream->Query(kQueryNextFrameTime, &next, 0)) return false;
      // With a target of 100 and frames at 80 and 120, the frame at 80 is the one showing, so
      // reading stops there.
      if (next.nextTime > target) return true;
    }
    return false;
  }

  bool Seek(int64_t timeMs) override {
    const double rate = format.frameRate;
    const int64_t duration = std::abs(rate) <= kTiny ? 0 : static_cast<int64_t>(1000.0 / rate);
    // A time within the current frame's duration needs no rebuild, as reading on continues the
    // trail. At 25 frames a second and a last frame at 1000, that is 1000 to 1040.
    if (accumulator_.IsValid() && timeMs >= accumulator_.time && timeMs <= accumulator_.time + duration) return true;
    reseek_ = true;
    accumulator_.buffer.Reset();
    seekTarget_ = timeMs;
    const int64_t e = TrailAt(timeMs);
    // Starts one trail length early so that the echoes exist at the target: 5000 with a trail of
    // 800 starts at 4200, and 300 starts at 0.
    int64_t from = std::clamp<int64_t>(timeMs - e, 0, std::max<int64_t>(0, length));
    if (from < 1) from = 0;
    return LEffectFilter::Seek(from);
  }

 private:
  // The trail length in milliseconds at a time. The upper bound keeps the conversion to an integer
  // in range.
  int64_t TrailAt(int64_t timeMs) const {
    const auto* n = dynamic_cast<const LEffectParam*>(effect_.get());
    const double e = n ? n->ValueAt(GetProgress(timeMs)) : 0;
    return std::isfinite(e) ? static_cast<int64_t>(std::clamp(e, 0.0, 1e9)) : 0;
  }

  bool ReadOne(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    if (!accumulator_.IsValid()) {
      // The first frame passes unchanged and starts the trail.
      accumulator_.CopyFrom(frame);
      return true;
    }
    LImageBuffer& now = frame.buffer;
    LImageBuffer& before = accumulator_.buffer;
    if (!UsableBgra(now) || !UsableBgra(before)) return false;
    // The output takes the larger size and then becomes the accumulator, so within one trail the
    // picture can grow but not shrink.
    const int32_t w = std::max(now.width, before.width), h = std::max(now.height, before.height);
    if (!PadTo(now, w, h) || !PadTo(before, w, h)) {
      BecomeNull(kFrameNullUnusable);
      return false;
    }
    int64_t d = TrailAt(accumulator_.time);
    if (d < 2) d = 1;
    // The alpha lost since the last frame: 40 ms of a 500 ms trail gives 20. The minimum of 1
    // keeps the trail fading when frames are close together, and 255 removes it entirely.
    const int64_t f = std::clamp<int64_t>((frame.time - accumulator_.time) * 255 / d, 1, 255);
    const uint8_t* a = before.GetBits();
    uint8_t* b = now.GetBits();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = a + static_cast<uint64_t>(y) * before.stride0;
      uint8_t* q = b + static_cast<uint64_t>(y) * now.stride0;
      for (int32_t x = 0; x < w; ++x, s += 4, q += 4) {
        // The older picture, its alpha lowered by f and weighted by 0.8,
        // over the new one.
        const int32_t alpha = static_cast<int32_t>(std::max<int64_t>(0, s[3] - f) * 0.8);
        if (alpha == 0) continue;
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((s[c] * alpha + q[c] * (255 - alpha) + 127) / 255);
        q[3] = static_cast<uint8_t>(alpha + q[3] * (255 - alpha) / 255);
      }
    }
    // The blended result is kept, not the bare new frame, which is how older frames go on showing
    // through later ones.
    accumulator_.CopyFrom(frame);
    return true;
  }

  std::unique_ptr<LEffect> effect_;
  // The last output frame. Its time drives both the fade and the check in Seek.
  LVideoFrame accumulator_;
  bool reseek_ = false;
  // Has a meaning only while reseek_ is set.
  int64_t seekTarget_ = 0;
};

struct LBlurStep {
  int32_t typeId;
  LKernelRenderStep step;
};

// Blur and Sharpen share a function that tells them apart by typeId. Motion Blur is absent because
// it needs state between frames.
constexpr LBlurStep kSteps[] = {
    {kEffectTypeRadialBlur, RenderRadialBlur},         {kEffectTypeBlur, RenderBlurSharpen},
    {kEffectTypeSharpen, RenderBlurSharpen},           {kEffectTypeNoiseReduction, RenderNoiseReduction},
    {kEffectTypeOilPainting, RenderOilPainting},
};

}  // namespace

int32_t OilPaintingRadius(double value) {
  if (!std::isfinite(value)) return 3;
  // Clamped before the cast, so a huge value cannot overflow: 7.9 gives 7, 1 gives 3 and 50 gives
  // 21.
  return static_cast<int32_t>(std::clamp(std::trunc(value), 3.0, 21.0));
}

int32_t OilPaintImage(int32_t radius, LProgressSink& sink, LImageBuffer& destination, const LImageBuffer& source) {
  if (!UsableBgra(source) || radius < 0) return 2;
  auto& src = const_cast<LImageBuffer&>(source);
  if (!src.EnsureCpuMemory()) return 2;
  destination.Allocate(source.Format());
  if (!destination.IsValid()) return 2;
  if (sink.IsCancelled()) return 1;
  const int32_t w = source.width, h = source.height;
  // Worked out once, as a pixel enters and leaves the window many times. The weights add up to
  // 256, so white gives exactly 255.
  std::vector<uint8_t> intensity(static_cast<size_t>(w) * h);
  const uint8_t* sbits = src.GetBits();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = sbits + static_cast<uint64_t>(y) * source.stride0;
    for (int32_t x = 0; x < w; ++x, s += 4)
      intensity[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((76 * s[2] + 155 * s[1] + 25 * s[0]) >> 8);
  }
  // The number and colour sums of the window's pixels that share one intensity; sums divided by
  // count give the mean colour.
  struct LBin {
    int32_t count;
    int64_t r, g, b;
  };
  std::vector<LBin> bins(256);
  // Adds (sign 1) or removes (sign -1) one column of the window. Parts outside the image are
  // skipped alike both ways, so the bins match the window exactly.
  auto addColumn = [&](int32_t x, int32_t y0, int32_t y1, int32_t sign) {
    if (x < 0 || x >= w) return;
    for (int32_t y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) {
      const uint8_t* s = sbits + static_cast<uint64_t>(y) * source.stride0 + x * 4ull;
      LBin& bin = bins[intensity[static_cast<size_t>(y) * w + x]];
      bin.count += sign, bin.r += sign * s[2], bin.g += sign * s[1], bin.b += sign * s[0];
    }
  };
  auto addRow = [&](int32_t y, int32_t x0, int32_t x1, int32_t sign) {
    if (y < 0 || y >= h) return;
    const uint8_t* row = sbits + static_cast<uint64_t>(y) * source.stride0;
    for (int32_t x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) {
      const uint8_t* s = row + x * 4ull;
      LBin& bin = bins[intensity[static_cast<size_t>(y) * w + x]];
      bin.count += sign, bin.r += sign * s[2], bin.g += sign * s[1], bin.b += sign * s[0];
    }
  };
  uint8_t* dbits = destination.GetBits();
  auto write = [&](int32_t x, int32_t y) {
    int32_t best = 0;
    for (int32_t i = 1; i < 256; ++i)
      if (bins[i].count > bins[best].count) best = i;
    const LBin& bin = bins[best];
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0 + x * 4ull;
    const uint8_t* s = sbits + static_cast<uint64_t>(y) * source.stride0 + x * 4ull;
    if (bin.count <= 0) {
      std::memcpy(d, s, 4);
      return;
    }
    d[0] = static_cast<uint8_t>(bin.b / bin.count);
    d[1] = static_cast<uint8_t>(bin.g / bin.count);
    d[2] = static_cast<uint8_t>(bin.r / bin.count);
    d[3] = s[3];
  };
  // The window walks the rows like a snake, so each step adds and removes
  // one column or one row of the window.
  const int32_t r = radius;
  for (int32_t x = -r; x <= r; ++x) addColumn(x, -r, r, 1);
  int32_t x = 0;
  // Progress and cancelling are handled about ten times a picture. Up to 10 rows this is h itself,
  // which also keeps the remainder below from dividing by zero.
  const int32_t every = h > 10 ? h / 10 : h;
  for (int32_t y = 0; y < h; ++y) {
    if (y > 0) {
      // x still stands where the previous row ended. With r = 3, moving to y = 5 drops row 1 and
      // adds row 8.
      addRow(y - r - 1, x - r, x + r, -1);
      addRow(y + r, x - r, x + r, 1);
    }
    const bool forward = y % 2 == 0;
    for (int32_t step = 0; step < w; ++step) {
      if (step > 0) {
        if (forward) {
          // The column is removed before x moves and the new one added after. With r = 3, going
          // from 10 to 11 drops column 7 and adds column 14.
          addColumn(x - r, y - r, y + r, -1);
          ++x;
          addColumn(x + r, y - r, y + r, 1);
        } else {
          addColumn(x + r, y - r, y + r, -1);
          --x;
          addColumn(x - r, y - r, y + r, 1);
        }
      }
      write(x, y);
    }
    if ((y + 1) % every == 0) {
      if (sink.IsCancelled()) return 1;
      sink.SetProgress(static_cast<double>(y + 1) / h);
    }
  }
  return 0;
}

bool BuildBlurDetailNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId == kEffectTypeMotionBlur) {
    // The re-seek asks for the time of the next frame: a source that cannot
    // tell gets a one-frame look-ahead in front.
    LFrameSourcePtr source = upstream;
    if (!source->Query(kQueryCanPeekTime, nullptr, 0)) source = LFrameSourcePtr(CheckedNew<LLookAheadFilter>(upstream));
    out = LFrameSourcePtr(CheckedNew<LMotionBlurFilter>(source, effect));
    return true;
  }
  for (const LBlurStep& s : kSteps)
    if (s.typeId == effect.typeId) {
      out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, s.step));
      return true;
    }
  return false;
}
