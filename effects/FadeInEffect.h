// LFadeInEffect (Fade In): fades the clip in from black over its first
// milliseconds. One plain setting, no keyed parameters; after a cut only the
// first part fades in.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "project/Effect.h"

class LFadeInEffect final : public LEffect {
 public:
  LFadeInEffect();
  LEffect* Clone() const override { return CheckedNew<LFadeInEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return true; }
  // "&fadeduration=<ms>", with its leading "&".
  void WriteParams(LStringA* out) const override;
  // A missing or empty duration, or one beyond 32 bits, reads as 0.
  void ReadParams(const char* text) override;
  // The tail does not fade in.
  void SplitAt(LEffect* tail, double position) override;

  int64_t durationMs = 1000;  // of clip time
};
