// Crop (a rectangle in percent) and the four effects that reshape the frame
// to a stored width:height ratio: Crop to, Stretch to, Letterbox to and Blur
// Pad to Aspect Ratio. The ratio effects work out the frame size their
// nodes put out; sizes come from 64-bit products, and a side outside
// 1..16384 counts as no ratio.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "project/Effect.h"

// Crop and the ratio effects with their defaults; null for other types or
// when memory runs out.
LEffect* MakeCropAspectEffect(int32_t typeId);

class LAspectRatioEffect final : public LEffect {
 public:
  explicit LAspectRatioEffect(int32_t typeId);
  LAspectRatioEffect(const LAspectRatioEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LAspectRatioEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // Same type; both ratios set or neither, equal crosswise (16:9 is 32:18);
  // Blur Pad then compares "str".
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return false; }
  // "aspectrationum=..&aspectratioden=.." and, for Blur Pad, "&str=".
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;
  // One parameter (Blur Pad: two) is counted, none is exposed: the ratio
  // effects are never animated.
  int32_t GetParamCount() const override { return typeId == kBlurPadType ? 2 : 1; }

  bool HasRatio() const { return numerator != 0 && denominator != 0; }
  // The size the node of an upstream of width x height is given (letterbox
  // and blur pad rounded up to even sides); false when the upstream passes
  // through unchanged.
  bool NodeSize(int32_t* width, int32_t* height) const;

  static constexpr int32_t kBlurPadType = 116;
  int32_t numerator = 0;
  int32_t denominator = 0;
  LEffectParam strength;  // "str", written by Blur Pad only
};
