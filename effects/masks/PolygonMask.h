// The Polygon Mask (48): a closed polygon of keyable corners, as fractions of
// the frame (or of a centred square of the shorter side without
// adaptaspect), filled even-odd.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/masks/MaskEffect.h"

class LPolygonMaskEffect final : public LMaskEffect {
 public:
  // The centred square (0.25, 0.25) .. (0.75, 0.75).
  LPolygonMaskEffect();
  LPolygonMaskEffect(const LPolygonMaskEffect& other) = default;
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  // Inactive only when every corner is a static 0 or 1 (the whole frame) and
  // there are at least four corners.
  bool IsActive() const override;
  void WriteParams(LStringA* out) const override;
  // Fewer than two corners read give the default square back.
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 1 + 2 * static_cast<int32_t>(xs.size()); }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;
  LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const override;

  void AddPoint(double x, double y);
  void ClearPoints();

  std::vector<LEffectParam> xs;
  std::vector<LEffectParam> ys;
  uint8_t adaptAspect = 1;
  uint8_t maskAnim = 0;
};

// A polygon corner in pixels for a frame of width x height.
void MapPolygonCorner(const LPolygonMaskEffect& effect, double x, double y, int32_t width, int32_t height, float* px,
                      float* py);
