/*
 * Applies a colour lookup table to each frame read from upstream, at a strength that can vary over
 * time. The table is loaded once, in the constructor, from the path in the filter's own clone of
 * the effect; ReadFrame then evaluates the strength at the frame's time.
 */
#include "effects/ColorLookupTableFilter.h"

#include <cmath>

#include "effects/LookFilterEffects.h"

LColorLookupTableFilter::LColorLookupTableFilter(const LFrameSourcePtr& upstream,
                                                 const LColorLookupTableEffect& effect)
    : LEffectFilter(upstream), effect_(static_cast<LColorLookupTableEffect*>(effect.Clone())) {
  // Must come before the load below, which reads the path through effect_.
  if (!effect_) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  lut_.Load(effect_->path.c_str());
}

LColorLookupTableFilter::~LColorLookupTableFilter() = default;

// Truncates and keeps the low byte, so 0.5 gives 127, 1.0 gives 255, and 2.0 wraps from 510 to
// 254. The size limit keeps the integer conversion in range.
uint8_t LutStrengthByte(double strength) {
  const double v = strength * 255.0;
  if (!std::isfinite(v) || std::abs(v) > 1e15) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

bool LColorLookupTableFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull() || !ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (sink.IsCancelled()) return false;
  if (!lut_.loaded) return true;
  const uint8_t s = LutStrengthByte(effect_->strength.ValueAt(GetProgress(frame.time)));
  if (s == 0) return true;
  LQuietProgressSink quiet(&sink);
  // Only cancellation fails the read; if Apply fails for another reason, the frame is still passed
  // on.
  if (!lut_.Apply(quiet, frame.buffer, s) && sink.IsCancelled()) return false;
  return true;
}

bool BuildColorLookupTableNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  const auto* lut = dynamic_cast<const LColorLookupTableEffect*>(&effect);
  if (!lut) return false;
  out = LFrameSourcePtr(CheckedNew<LColorLookupTableFilter>(upstream, *lut));
  return true;
}
