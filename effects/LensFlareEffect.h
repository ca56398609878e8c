// LLensFlareEffect (Lens Flare): a light source at a point of the picture
// with a star, soft discs, rings and hexagons along the line through the
// centre, in one flare colour, each kind behind its own switch. The colour
// is written as one hexadecimal number ("col"). Its node draws the flare
// with the flare elements (kernels/FlareElements.h).
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "effects/ParamSetEffect.h"

class LLensFlareEffect final : public LParamSetEffect {
 public:
  LLensFlareEffect();
  LLensFlareEffect(const LLensFlareEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LLensFlareEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return true; }
  void WriteParams(LStringA* out) const override;
  // "col" is hexadecimal up to its first other character; missing: black.
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 16; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  // The packed colour ((R x 256) + G) x 256 + B of the present values.
  uint32_t PackedColour() const;

  // 0..11: x, y, ss, so, sfs, sfc, sfo, hfs, hfc, hfo, halofs, fspr.
  LEffectParam numbers[12];
  LEffectParam red, green, blue;
  // bstar, bstfl, bhexa, bhalo.
  LEffectSwitchParam switches[4];
};

// The node of a Lens Flare effect over upstream; false for other effects.
bool BuildLensFlareNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
