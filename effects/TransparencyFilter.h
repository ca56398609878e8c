// LTransparencyFilter: the Transparency effect's node. It scales every
// alpha byte of the BGRA32 picture by the effect's opacity in percent at
// the frame's position in the clip, so the layers below show through.
#pragma once

#include <memory>

#include "effects/EffectFilter.h"

class LEffectParam;

class LTransparencyFilter final : public LEffectFilter {
 public:
  // Keeps its own copy of the effect (a one-number effect).
  LTransparencyFilter(const LFrameSourcePtr& upstream, const LEffectParam& effect);
  ~LTransparencyFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  std::unique_ptr<LEffectParam> effect_;
};

// Alpha scaled by factor (0..1) in a BGRA32 picture: level = factor x 255
// rounded; level 0 clears every alpha byte, level 255 changes nothing.
// Other pixel formats are left as they are. False when cancelled.
bool ScaleFrameAlpha(LProgressSink& sink, LImageBuffer& picture, double factor);

// The node of a Transparency effect over upstream; false for other effects.
bool BuildTransparencyNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
