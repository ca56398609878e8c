// LMaskEffect: the base of the mask effects (polygon, circle, rectangle,
// gradient, picture). A mask changes nothing by itself; in a chain it
// confines the effects after it to a region, through the node it makes
// (CreateMaskNode). The base holds the edge feathering and whether the
// effects apply inside or outside the shape, with their text.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "effects/EffectParam.h"
#include "effects/MaskFilter.h"
#include "project/Effect.h"

class LMaskEffect : public LEffect {
 public:
  explicit LMaskEffect(int32_t typeId);
  LMaskEffect(const LMaskEffect& other) = default;

  bool IsActive() const override { return true; }
  // Any exposed parameter with keys.
  bool HasKeyframes() const override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? &feathering : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? &feathering : nullptr; }

  // Replaces out's text with "feathering=..&maskinside=..&", so the class's
  // own keys follow directly.
  void WriteMaskParams(LStringA* out) const;
  // A missing or empty "maskinside" reads 1; otherwise 1 only for a value
  // starting with "1".
  void ReadMaskParams(const LParamMap& map);
  bool MaskEquals(const LMaskEffect& other) const;

  // A new node over upstream that draws this mask; null when memory runs out.
  virtual LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const = 0;

  LEffectParam feathering;  // 1 softens the edge by 5 % of the shorter side
  uint8_t maskInside = 1;   // 1: the effects apply where the mask is white
};

// Appends key=value with the parameter's own text percent-encoded.
void AppendMaskParam(LStringA* out, const char* key, const LEffect& param);
// A flag key: missing or empty gives fallback, else 1 exactly for a leading "1".
uint8_t ReadMaskFlag(const LParamMap& map, const char* key, uint8_t fallback);

// The node side every shape node shares: the effect it was made from and the
// drawing helpers.
class LMaskEffectFilter : public LMaskFilter {
 public:
  LMaskEffectFilter(const LFrameSourcePtr& upstream, const LMaskEffect& mask, bool soft)
      : LMaskFilter(upstream, mask, soft) {}
  bool FeatheringActive() const override { return Effect().feathering.IsActive(); }
  const LMaskEffect& Effect() const { return *static_cast<const LMaskEffect*>(Mask()); }

 protected:
  // Allocates (when missing) and fills the image at width x height with the
  // background colour: black for masks that apply inside, white otherwise.
  bool PrepareMask(LImageBuffer& image, int32_t width, int32_t height) const;
  // The shape's colour: white inside, black outside (ARGB).
  uint32_t ShapeArgb() const { return Effect().maskInside ? 0xFFFFFFFFu : 0xFF000000u; }
  // After the hard mask is drawn: blurs it into the soft mask when feathered,
  // over the box (pixels) widened by the radius, or over everything when
  // the box is the frame.
  int32_t Feather(double position, double left, double top, double right, double bottom, LProgressSink& sink);
};
