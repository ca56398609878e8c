// Motion (30: position, scale, rotation about an origin, drawn by its
// render node) and Zoom (46: the rectangle of the picture that is enlarged
// to the frame, or outside which the picture is blanked).
#pragma once

#include <cstdint>

#include "effects/FieldEffect.h"

// The Motion or Zoom effect with its defaults; null for other types or when
// memory runs out.
LEffect* MakeGeometryEffect(int32_t typeId);

class LZoomEffect final : public LFieldEffect<LEffect> {
 public:
  LZoomEffect();
  LZoomEffect(const LZoomEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LZoomEffect>(*this); }

  bool Equals(const LEffect& other) const override;
  // The switch is written as "zoomSwitch2" and read from there, else from
  // "zoomSwitch" (older texts).
  void ReadParams(const char* text) override;
  // One side is kept, the other follows the rectangle's aspect (at position
  // 0), rounded up; computed in 64 bits, each side at most 16384.
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;
  // Copies the restraint, the maintain-aspect byte, the flag and the switch
  // (with its points) into another Zoom effect; the rectangle stays.
  void CopySettingsTo(LEffect* other) const override;

  LEffectSwitchParam* ZoomSwitch() { return Switch("zoomSwitch2"); }
  uint8_t flag = 0;  // copied and compared only
};
