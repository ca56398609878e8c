/*
 * Builds the nodes for two effects that change which picture is shown or where it sits. The freeze
 * node depends on the order of calls: Seek sends upstream to the hold time and marks a read as
 * pending, the next ReadFrame fetches and keeps that picture, and later reads copy it with rising
 * times. The position node keeps no picture; each read scales the frame and copies the visible
 * part to where PlacePosition puts it.
 */
#include "effects/FreezePositionNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/KernelEffectFilter.h"
#include "effects/TimingRotateEffects.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = std::numeric_limits<double>::epsilon();
constexpr int32_t kLargestSide = 16384;

// Freeze Frame: after a seek, the frame at the hold time stamped with the
// seek time; later reads repeat that picture one frame apart.
class LFreezeFrameFilter final : public LEffectFilter {
 public:
  LFreezeFrameFilter(const LFrameSourcePtr& upstream, const LFreezeFrameEffect& effect)
      : LEffectFilter(upstream), effect_(effect) {}

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull()) return false;
    if (!effect_.enabled) return ReadUpstreamFrame(sink, frame, waitMs);
    if (pending_ || !held_.IsValid()) {
      // A first read without a seek goes to the hold time itself. The base Seek is named outright
      // because the override would set pending_ and so stamp a time nobody asked for.
      if (!pending_ && !LEffectFilter::Seek(effect_.timeMs)) return false;
      // A pending seek survives a failure here, so the next read tries again with the same asked
      // time.
      if (!ReadUpstreamFrame(sink, frame, waitMs) || !Hold(frame)) return false;
      if (pending_) frame.time = pendingTime_;
      pending_ = false;
      nextTime_ = frame.time + FrameStep();
      return true;
    }
    // The held picture again, one frame later; reads go on for the clip.
    if (nextTime_ >= length && length > 0) return false;
    // Every repeat is a fresh copy, so nodes further on can draw on it without spoiling held_.
    frame.buffer.Reset();
    frame.buffer.Allocate(held_.Format());
    if (!frame.buffer.IsValid() || !frame.buffer.CopyPixels(held_)) return false;
    frame.time = nextTime_;
    frame.flags = 0;
    nextTime_ += FrameStep();
    return true;
  }

  bool Seek(int64_t timeMs) override {
    if (!effect_.enabled) return LEffectFilter::Seek(timeMs);
    // Upstream goes to the hold time whatever was asked; the asked time is kept only for stamping.
    if (!LEffectFilter::Seek(effect_.timeMs)) return false;
    pendingTime_ = timeMs;
    pending_ = true;
    return true;
  }

 private:
  int64_t FrameStep() const {
    const double rate = format.frameRate;
    // 30 frames a second gives 33 ms. The minimum of 1 keeps time moving at rates above 2000, and
    // 40 ms stands in when the rate is zero, negative or not a number.
    return rate > kTiny ? std::max<int64_t>(1, std::llround(1000.0 / rate)) : 40;
  }

  bool Hold(const LVideoFrame& frame) {
    held_.Reset();
    held_.Allocate(frame.buffer.Format());
    return held_.IsValid() && held_.CopyPixels(frame.buffer);
  }

  LFreezeFrameEffect effect_;
  LImageBuffer held_;
  bool pending_ = false;
  int64_t pendingTime_ = 0;
  int64_t nextTime_ = 0;
};

// Position: the picture fitted into the output and moved.
class LPositionFilter final : public LEffectFilter {
 public:
  LPositionFilter(const LFrameSourcePtr& upstream, const LEffect& effect, const LImageFormat& target)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
    if (target.width > 0 && target.height > 0 && target.width <= kLargestSide && target.height <= kLargestSide)
      format.image.Set(kPixelBgra32, target.width, target.height);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LImageBuffer& in = frame.buffer;
    if (!in.IsValid() || in.format != kPixelBgra32 || in.width <= 0 || in.height <= 0) return false;
    const double p = GetProgress(frame.time);
    const int32_t W = format.image.width > 0 ? format.image.width : in.width;
    const int32_t H = format.image.height > 0 ? format.image.height : in.height;
    const LPositionPlacement at =
        PlacePosition(W, H, in.width, in.height, EffectNumberAt(*effect_, "x", p), EffectNumberAt(*effect_, "y", p),
                      EffectIntOf(*effect_, "adaptAR", 0) != 0);
    LImageBuffer out;
    out.Allocate(LImageFormat(kPixelBgra32, W, H));
    if (!out.IsValid()) return false;
    out.Clear();
    // A very thin picture can round to no height, such as 10000 x 1 fitted into 100 x 100; the
    // output then stays cleared.
    if (at.width >= 1 && at.height >= 1 && at.width <= kLargestSide && at.height <= kLargestSide) {
      LImageBuffer scaled;
      scaled.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(at.width), static_cast<int32_t>(at.height)));
      if (!scaled.IsValid()) return false;
      ScaleImageSmooth(scaled, in);
      // Clips to the output. With at.left = -30, at.width = 80 and W = 100, columns 0 to 49 are
      // filled from source column 30 on.
      const int64_t left = std::max<int64_t>(0, at.left), top = std::max<int64_t>(0, at.top);
      const int64_t right = std::min<int64_t>(W, at.left + at.width);
      const int64_t bottom = std::min<int64_t>(H, at.top + at.height);
      const uint8_t* s = scaled.GetBits();
      uint8_t* d = out.GetBits();
      for (int64_t y = top; y < bottom && left < right; ++y)
        std::memcpy(d + y * out.stride0 + left * 4, s + (y - at.top) * scaled.stride0 + (left - at.left) * 4,
                    static_cast<size_t>(right - left) * 4);
    }
    frame.buffer.Swap(out);
    return true;
  }

 private:
  std::unique_ptr<LEffect> effect_;
};

}  // namespace

LPositionPlacement PlacePosition(int32_t W, int32_t H, int32_t w, int32_t h, double x, double y, bool adaptAspect) {
  LPositionPlacement at;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return at;
  // Fitted: the full width when the picture is relatively wider.
  double fw, fh;
  // Compares aspect ratios by cross-multiplying, in double so large sides cannot overflow. A 1000
  // x 1000 picture on 1920 x 1080 compares 1920000 with 1080000 and takes the full height, giving
  // 1080 x 1080 at left 420.
  if (static_cast<double>(W) * h < static_cast<double>(H) * w) {
    fw = W, fh = static_cast<double>(W) * h / w;
  } else {
    fw = static_cast<double>(H) * w / h, fh = H;
  }
  // Offsets that are not finite count as 0 and the rest stop at 100 output sides, which keeps the
  // rounding below in range.
  double dx = (std::isfinite(x) ? std::clamp(x, -1e4, 1e4) : 0) * 0.01 * W;
  double dy = (std::isfinite(y) ? std::clamp(y, -1e4, 1e4) : 0) * 0.01 * H;
  if (adaptAspect) {
    // On 1920 x 1080 an x of 10 means 192 pixels; here it shrinks by 1080 / 1920 to 108, as far as
    // a y of 10 moves.
    if (H < W) dx *= static_cast<double>(H) / W;
    else dy *= static_cast<double>(W) / H;
  }
  at.width = std::llround(fw);
  at.height = std::llround(fh);
  at.left = std::llround((W - fw) / 2 + dx);
  at.top = std::llround((H - fh) / 2 + dy);
  return at;
}

bool BuildFreezePositionNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                             const LImageFormat& target) {
  if (effect.typeId == kEffectTypeFreezeFrame) {
    const auto* freeze = dynamic_cast<const LFreezeFrameEffect*>(&effect);
    if (!freeze) return false;
    out = LFrameSourcePtr(CheckedNew<LFreezeFrameFilter>(upstream, *freeze));
    return true;
  }
  if (effect.typeId == kEffectTypePosition) {
    out = LFrameSourcePtr(CheckedNew<LPositionFilter>(upstream, effect, target));
    return true;
  }
  return false;
}
