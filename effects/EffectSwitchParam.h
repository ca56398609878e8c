// LEffectSwitchParam: an animatable on/off value. Between keys the value of
// the last key holds (steps). It is an effect itself, so a one-switch effect
// is its own parameter.
#pragma once

#include <cstdint>

#include "base/editing/KeyframeCurve.h"
#include "effects/KeyedParam.h"

class LEffectSwitchParam : public LKeyedParam<LByteKeyframe, uint8_t> {
 public:
  // Starts on (1), without keys.
  explicit LEffectSwitchParam(int32_t typeId) : LKeyedParam(typeId, 1) {}
  LEffectSwitchParam(const LEffectSwitchParam& other) = default;

  LEffect* Clone() const override;
  // Same type, keys on both or neither; without keys equal values, with keys
  // the same number of keys with equal values and control points.
  bool Equals(const LEffect& other) const override;
  // On, or with keys some key on.
  bool IsActive() const override;
  void WriteParams(LStringA* out) const override;
  // "1" reads as on, anything else as off; the empty text changes nothing.
  void ReadParams(const char* text) override;
  // The steps mirrored in time.
  void ReverseKeyframes() override;
  // The stored user data travels with the text only: these answer 0 and
  // store nothing.
  int64_t GetUserData() const override { return 0; }
  void SetUserData(int64_t data) override {}
  // This keeps the keys up to x and tail (a switch parameter) receives the
  // rest; both halves are then stretched over the whole clip.
  void SplitKeyframesAt(LEffect* tail, double x) override;
};
