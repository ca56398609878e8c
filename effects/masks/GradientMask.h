// The Gradient Mask (112): a grey ramp from white at a start point to black
// at an end point, straight or circular, repeated, mirrored or clamped past
// its ends. A soft mask: the effects after it fade in along the ramp.
#pragma once

#include <cstdint>

#include "effects/masks/MaskEffect.h"

class LGradientMaskEffect final : public LMaskEffect {
 public:
  LGradientMaskEffect();
  LGradientMaskEffect(const LGradientMaskEffect& other) = default;
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  // No feathering or maskinside keys.
  void WriteParams(LStringA* out) const override;
  // A missing "type" reads 0, a missing "wrapping" 1 (mirror).
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 4; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;
  LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const override;

  static constexpr int32_t kLinear = 0, kRadial = 1;
  static constexpr int32_t kRepeat = 0, kMirror = 1, kClamp = 2;

  int32_t type = kLinear;
  int32_t wrapping = kClamp;
  LEffectParam sx;
  LEffectParam sy;
  LEffectParam ex;
  LEffectParam ey;
};

// Draws the gradient's grey picture (opaque) into mask, which must be BGRA32.
bool DrawGradientMask(LImageBuffer& mask, int32_t type, int32_t wrapping, float sx, float sy, float ex, float ey);
