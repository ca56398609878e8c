// LGreenScreenEffect (Green Screen): a chroma key that makes pixels near a
// key colour transparent. Not animated: it reports no keys, and its node
// takes the static values (GreenScreenKeySettings).
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "effects/ParamSetEffect.h"

// What the keying node is given.
struct LGreenScreenKeySettings {
  int32_t mode;
  int32_t red, green, blue;       // truncated
  int32_t lowerThreshold, upperThreshold;  // truncated
  double smoothing;               // fraction of its maximum
};

class LGreenScreenEffect final : public LParamSetEffect {
 public:
  LGreenScreenEffect();
  LGreenScreenEffect(const LGreenScreenEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LGreenScreenEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // Mode, the six numbers and the switch; not the alpha-mask preview flag.
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return enabled.IsActive(); }
  bool HasKeyframes() const override { return false; }
  void ClearKeyframes() override {}
  // "bg", "fg", "r", "g", "b", "fe", "enabled", then "mode" (2 when missing).
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  void SplitAt(LEffect* tail, double position) override;
  // Six counted: thresholds, key colour, enabled; index 6 answers the
  // smoothing, which walks by the count never reach.
  int32_t GetParamCount() const override { return 6; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  LGreenScreenKeySettings KeySettings() const;

  LEffectParam lowerThreshold;  // "bg"
  LEffectParam upperThreshold;  // "fg"
  LEffectParam smoothing;       // "fe"
  LEffectParam red, green, blue;
  LEffectSwitchParam enabled;
  int32_t mode = 2;  // 0 colour and brightness, 1 colour, 2 automatic
  uint8_t showAlphaMask = 0;  // the editor's preview switch
};
