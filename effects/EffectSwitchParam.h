// LEffectSwitchParam: an animatable on/off value. Between keys the value of
// the last key holds (steps). It is an effect itself, so a one-switch effect
// is its own parameter.
#pragma once

#include <cstdint>

#include "base/KeyframeCurve.h"
#include "project/Effect.h"

class LEffectSwitchParam : public LEffect {
 public:
  // Starts on, without keys.
  explicit LEffectSwitchParam(int32_t typeId);
  LEffectSwitchParam(const LEffectSwitchParam& other);
  ~LEffectSwitchParam() override;

  LEffect* Clone() const override;
  // Same type, keys on both or neither; without keys equal values, with keys
  // the same number of keys with equal values and control points.
  bool Equals(const LEffect& other) const override;
  // On, or with keys some key on.
  bool IsActive() const override;
  bool HasKeyframes() const override { return keys != nullptr; }
  void ClearKeyframes() override;
  bool RemoveKeyframe(const void* key) override;
  bool MoveKeyframe(const void* key, double position) override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  bool GetKeyTimeRange(double* first, double* last) const override;
  void ReverseKeyframes() override;
  // The stored user data travels with the text only: the operations answer
  // 0 and store nothing.
  int64_t GetUserData() const override { return 0; }
  void SetUserData(int64_t value) override {}
  void TrimKeyframes(double position, bool keepBefore) override;
  void ShiftKeyframes(double delta) override;
  void ScaleKeyframes(double factor) override;
  void SplitKeyframesAt(LEffect* tail, double position) override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? this : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? this : nullptr; }

  // 1 on, 0 off at a clip position.
  uint8_t ValueAt(double position) const;
  // The first key at the position gets the value, else a key is inserted.
  LByteKeyframe* SetValueAt(double position, uint8_t value);

  uint8_t value = 1;
  LByteKeyframe* keys = nullptr;  // owned, in position order
  int64_t userData = 0;
};
