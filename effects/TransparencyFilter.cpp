/*
 * Reads a frame from upstream, turns the effect's percentage at that frame's time into a factor
 * and multiplies the alpha bytes in place. ReadFrame supplies the factor, while ScaleFrameAlpha
 * does the pixel work and needs no node. There false means cancelled, so a picture that cannot be
 * scaled returns true and goes on unchanged.
 */
#include "effects/TransparencyFilter.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/Clock.h"

namespace {
constexpr uint32_t kCancelCheckMs = 50;
}

bool ScaleFrameAlpha(LProgressSink& sink, LImageBuffer& picture, double factor) {
  if (picture.format != kPixelBgra32 || !picture.IsValid()) return true;
  const long level = std::lround(std::clamp(factor, 0.0, 1.0) * 255.0);
  if (level >= 255) return true;
  if (sink.IsCancelled()) return false;
  if (!picture.EnsureCpuMemory()) return true;
  uint8_t* bits = picture.GetBits();
  uint32_t last = PlatformTickCount();
  const int32_t tenth = std::max(1, picture.height / 10);
  for (int32_t y = 0; y < picture.height; ++y) {
    // The clock is read on each row, but the sink is asked only after more than 50 ms, which keeps
    // the cost per row low.
    if (PlatformTickCount() - last > kCancelCheckMs) {
      if (sink.IsCancelled()) return false;
      last = PlatformTickCount();
    }
    uint8_t* a = bits + static_cast<uint64_t>(y) * picture.stride0 + 3;
    if (level == 0) {
      for (int32_t x = 0; x < picture.width; ++x) a[4 * x] = 0;
    } else {
      const uint32_t l = static_cast<uint32_t>(level);
      // Divides by 255 without a division: a = 255 at level 128 gives (32640 x 257 + 257) >> 16 =
      // 128. The largest product still fits in 32 bits.
      for (int32_t x = 0; x < picture.width; ++x) a[4 * x] = static_cast<uint8_t>((a[4 * x] * l * 257 + 257) >> 16);
    }
    if ((y + 1) % tenth == 0) sink.SetProgress(static_cast<double>(y + 1) / picture.height);
  }
  return true;
}

LTransparencyFilter::LTransparencyFilter(const LFrameSourcePtr& upstream, const LEffectParam& effect)
    : LEffectFilter(upstream) {
  effect_.reset(static_cast<LEffectParam*>(effect.Clone()));
  if (!effect_) BecomeNull(kFrameNullUnusable);
}

LTransparencyFilter::~LTransparencyFilter() = default;

bool LTransparencyFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (sink.IsCancelled() || length == 0 || !effect_) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  // The percentage is looked up after the upstream read because frame.time is taken from the frame
  // just read.
  const double percent = std::clamp(effect_->ValueAt(GetProgress(frame.time)), 0.0, 100.0);
  LQuietProgressSink quiet(&sink);
  return ScaleFrameAlpha(quiet, frame.buffer, percent * 0.01);
}

bool BuildTransparencyNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId != kEffectTypeTransparency) return false;
  const auto* number = dynamic_cast<const LEffectParam*>(&effect);
  if (!number) return false;
  out = LFrameSourcePtr(CheckedNew<LTransparencyFilter>(upstream, *number));
  return true;
}
