// The effects that turn, scale and move the picture: Rotation (with its path
// modes), the three axis rotations, Scale, Position, Place in 360 and Wrap.
// All are field effects (FieldEffect.h); the render nodes evaluate Rotation's
// angles through its two path routines.
#pragma once

#include <cstdint>

#include "effects/FieldEffect.h"

// The effect of a transform type with its defaults; null for other types or
// when memory runs out.
LEffect* MakeTransformEffect(int32_t typeId);

// Rotation: "x", "y", "z" in degrees and a path mode per angle: 0 as stored,
// 1 the short way round the circle, 2 the long way; others act as 0.
class LRotationEffect final : public LFieldEffect<LEffect> {
 public:
  LRotationEffect();
  LEffect* Clone() const override { return CheckedNew<LRotationEffect>(*this); }

  // The angle of one of this effect's parameters at the position by the path
  // mode (any other mode: the parameter's own value).
  double AngleAt(const LEffectParam& angle, int32_t pathMode, double position) const;
  // Between keys more than 180 degrees apart, through 0 (results -180..180).
  double ShortestPathValueAt(const LEffectParam& angle, double position) const;
  // Between keys less than 180 degrees apart, the other way round (results
  // may pass 360).
  double LongestPathValueAt(const LEffectParam& angle, double position) const;
};

// Horizontal (89), Vertical (90) and Spin Rotation (91): "value" in degrees;
// the axis follows the type id and is never written or compared.
class LAxisRotationEffect final : public LFieldEffect<LEffect> {
 public:
  explicit LAxisRotationEffect(int32_t typeId);
  LEffect* Clone() const override { return CheckedNew<LAxisRotationEffect>(*this); }
  int32_t axis;  // 0 horizontal, 1 vertical, 2 spin
};
