// The Circular Mask (110: centre and radius as a fraction of the frame
// diagonal) and the Rectangular Mask (111: centre and size as fractions of
// the frame).
#pragma once

#include "effects/masks/MaskEffect.h"

class LCircularMaskEffect final : public LMaskEffect {
 public:
  LCircularMaskEffect();
  LCircularMaskEffect(const LCircularMaskEffect& other) = default;
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  // Radius 0 without keys covers nothing.
  bool IsActive() const override { return rad.HasKeyframes() || rad.value > 0; }
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 4; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;
  LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const override;

  LEffectParam x;
  LEffectParam y;
  LEffectParam rad;
};

// Also the layout the Image Mask shares: centre x, y and size sx, sy.
class LRectangularMaskEffect : public LMaskEffect {
 public:
  LRectangularMaskEffect();
  LRectangularMaskEffect(const LRectangularMaskEffect& other) = default;
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 5; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;
  LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const override;

  LEffectParam x;
  LEffectParam y;
  LEffectParam sx;
  LEffectParam sy;

 protected:
  LRectangularMaskEffect(int32_t typeId, double size);
  bool RectEquals(const LRectangularMaskEffect& other) const;
  void WriteRect(LStringA* out) const;
  void ReadRect(const LParamMap& map);
};

// The rectangle of a centre-and-size mask in pixels at the position.
void MaskRectAt(const LRectangularMaskEffect& effect, double position, int32_t width, int32_t height, double* left,
                double* top, double* right, double* bottom);
