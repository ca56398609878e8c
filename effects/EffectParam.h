// LEffectParam: an animatable number, a constant or keyframes interpolated
// linearly or along Bézier curves, with its neutral value, default and
// range. It is an effect itself, so a one-number effect is its own parameter.
#pragma once

#include <cstdint>

#include "base/KeyframeCurve.h"
#include "project/Effect.h"

class LEffectParam : public LEffect {
 public:
  // The value starts at the default, without keys, user data 0.
  LEffectParam(int32_t typeId, double neutral, double defaultValue, double minimum, double maximum);
  // Copies every field and the whole key list.
  LEffectParam(const LEffectParam& other);
  ~LEffectParam() override;

  LEffect* Clone() const override;
  // Same type, keys on both or neither; without keys values within 0.01,
  // with keys the same number of keys with equal values and control points
  // (positions and user data not compared).
  bool Equals(const LEffect& other) const override;
  // The value, or with keys some key value, is 0.01 or more from neutral.
  bool IsActive() const override;
  bool HasKeyframes() const override { return keys != nullptr; }
  // The value becomes the curve's value at 0; the keys go.
  void ClearKeyframes() override;
  // When the last key goes the value becomes that key's value.
  bool RemoveKeyframe(const void* key) override;
  bool MoveKeyframe(const void* key, double position) override;
  void WriteParams(LStringA* out) const override;
  // Reads the text, then clamps the value (with keys every key value) into
  // [minimum, maximum]; the empty text changes nothing.
  void ReadParams(const char* text) override;
  // The first and last key positions; true only when they are more than
  // 2^-52 apart.
  bool GetKeyTimeRange(double* first, double* last) const override;
  void ReverseKeyframes() override;
  int64_t GetUserData() const override { return userData; }
  void SetUserData(int64_t value) override { userData = value; }
  void TrimKeyframes(double position, bool keepBefore) override;
  void ShiftKeyframes(double delta) override;
  void ScaleKeyframes(double factor) override;
  void SplitKeyframesAt(LEffect* tail, double position) override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? this : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? this : nullptr; }

  // The value at a clip position (what render nodes evaluate per frame).
  double ValueAt(double position) const;
  // Makes a key at the position hold the value: the first key there gets
  // it, else a new key is inserted. Null when no key could be made.
  LKeyframe* SetValueAt(double position, double value);

  double value;
  LKeyframe* keys = nullptr;  // owned, in position order
  int64_t userData = 0;
  double neutral;
  double defaultValue;
  double minimum;
  double maximum;
};
