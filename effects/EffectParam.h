// LEffectParam: an animatable number, a constant or keyframes interpolated
// linearly or along Bézier curves, with its neutral value, default and
// range. It is an effect itself, so a one-number effect is its own parameter.
#pragma once

#include <cstdint>

#include "base/editing/KeyframeCurve.h"
#include "effects/KeyedParam.h"

class LEffectParam : public LKeyedParam<LKeyframe, double> {
 public:
  // The value starts at the default, without keys, user data 0.
  LEffectParam(int32_t typeId, double neutral, double defaultValue, double minimum, double maximum);
  LEffectParam(const LEffectParam& other) = default;

  LEffect* Clone() const override;
  // Same type, keys on both or neither; without keys values within 0.01,
  // with keys the same number of keys with equal values and control points
  // (positions and user data not compared).
  bool Equals(const LEffect& other) const override;
  // The value, or with keys some key value, is 0.01 or more from neutral.
  bool IsActive() const override;
  void WriteParams(LStringA* out) const override;
  // Reads the text, then clamps the value (with keys every key value) into
  // [minimum, maximum]; the empty text changes nothing.
  void ReadParams(const char* text) override;
  // Positions p become 1 - p, the list order turns round and each key's
  // handles change sides.
  void ReverseKeyframes() override;
  int64_t GetUserData() const override { return userData; }
  void SetUserData(int64_t data) override { userData = data; }
  // This keeps the keys up to x and tail (a number parameter) receives the
  // rest; a Bézier segment across x is cut in two; both halves are then
  // stretched over the whole clip.
  void SplitKeyframesAt(LEffect* tail, double x) override;

  double neutral;
  double defaultValue;
  double minimum;
  double maximum;
};
