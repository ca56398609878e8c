// LFieldEffect: an effect class described by a table of its fields (number
// and switch parameters, integer and flag fields), with the shared rules of
// such classes: every parameter copied with its keys, equality field by
// field, keyframe operations over every parameter, and the text of
// key=value pairs whose parameter values are the parameters' own texts.
// Self is LEffect, or the parameter kind that the effect itself is (its first
// field): then the effect's own value, keys and text are that parameter's.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "project/Effect.h"

enum class LFieldKind : uint8_t {
  kNumber,  // LEffectParam: value, neutral, minimum, maximum
  kSwitch,  // LEffectSwitchParam: value 0 off, 1 on
  kInt,     // int32: value is the initial value; a missing key reads as missing
  kFlag,    // byte: 1 exactly when the text begins with "1"; value as for kInt
};

// Bits of LFieldSpec::traits.
enum : uint8_t {
  kFieldTested = 1,       // IsActive asks this parameter
  kFieldSplitCopied = 2,  // SplitAt copies this plain field to the tail
  kFieldUncompared = 4,   // Equals leaves this plain field out
  kFieldUnwritten = 8,    // neither written nor read (follows the type id)
};

struct LFieldSpec {
  const char* key;
  LFieldKind kind;
  double value;
  double neutral = 0;
  double minimum = 0;
  double maximum = 0;
  uint8_t traits = 0;
  // What an integer or flag reads as when its key is missing or empty;
  // kMissingIsInitial: its initial value.
  int32_t missing = kMissingIsInitial;
  static constexpr int32_t kMissingIsInitial = INT32_MIN;
};

// Bits of LFieldClassSpec::traits.
enum : uint32_t {
  kFieldClassAlwaysActive = 1,
  kFieldClassAlwaysKeyed = 2,   // HasKeyframes is always true
  kFieldClassWholeClip = 4,     // GetKeyTimeRange: 0 to 1, true
  kFieldClassNoOwnSize = 8,     // AdjustOutputSize: 0 x 0 (the clip takes the preview's aspect)
  kFieldClassSplitSwitches = 16,  // SplitAt makes the tail's switches exact copies
  // RemoveKeyframe, MoveKeyframe and GetKeyTimeRange see the effect's own
  // (self) parameter only.
  kFieldClassSelfKeysOnly = 32,
};

inline constexpr int32_t kMaxEffectFields = 24;

struct LFieldClassSpec {
  int32_t typeId;
  const LFieldSpec* fields;
  int32_t count;
  uint32_t traits;
  // The parameters' order by field index when it is not the field order
  // (paramOrderCount entries); null: the field order.
  const int8_t* paramOrder = nullptr;
  int32_t paramOrderCount = 0;
};

// A class specification over a whole array of fields.
template <size_t N>
constexpr LFieldClassSpec FieldClassSpec(int32_t typeId, const LFieldSpec (&fields)[N], uint32_t traits = 0) {
  return {typeId, fields, static_cast<int32_t>(N), traits};
}

template <typename Self>
class LFieldEffect : public Self {
  static constexpr bool kHasSelf = !std::is_same_v<Self, LEffect>;

 public:
  explicit LFieldEffect(const LFieldClassSpec& spec);
  LFieldEffect(const LFieldEffect& other);
  LFieldEffect& operator=(const LFieldEffect&) = delete;
  ~LFieldEffect() override;

  LEffect* Clone() const override { return CheckedNew<LFieldEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override;
  bool HasKeyframes() const override;
  void ClearKeyframes() override;
  bool RemoveKeyframe(const void* key) override;
  bool MoveKeyframe(const void* key, double position) override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  bool GetKeyTimeRange(double* first, double* last) const override;
  void ReverseKeyframes() override;
  void TrimKeyframes(double position, bool keepBefore) override;
  void ShiftKeyframes(double delta) override;
  void ScaleKeyframes(double factor) override;
  void SplitAt(LEffect* tail, double position) override;
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;
  int32_t GetParamCount() const override { return paramCount; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  // The field of the key (null, or -1, when the key names none of its kind).
  LEffectParam* Number(const char* key);
  const LEffectParam* Number(const char* key) const;
  LEffectSwitchParam* Switch(const char* key);
  const LEffectSwitchParam* Switch(const char* key) const;
  int32_t* Int(const char* key);
  int32_t Int(const char* key, int32_t missing) const;

  const LFieldClassSpec& spec;

 protected:
  // Reads the fields from a parsed text (what ReadParams does after parsing).
  void ReadFields(const LParamMap& map);
  int32_t FieldIndex(const char* key, LFieldKind kind) const;

  LEffect* fieldParams[kMaxEffectFields] = {};  // by field index; the self field holds this
  int32_t ints[kMaxEffectFields] = {};
  int32_t paramFields[kMaxEffectFields] = {};  // parameter index -> field index
  int32_t paramCount = 0;

 private:
  template <typename Op>
  bool ForEachParam(Op op);
  void MakeParams(bool initFields);
};

// A maker for the effect class table: a field effect of the spec's type.
template <typename Self>
LEffect* MakeFieldEffect(const LFieldClassSpec& spec) {
  return CheckedNew<LFieldEffect<Self>>(spec);
}

// The specification of a type among the given ones; null when absent.
const LFieldClassSpec* FindFieldClassSpec(const LFieldClassSpec* specs, int32_t count, int32_t typeId);

// Each kind of Self constructs its own part from the spec (the self field's
// settings).
template <>
LFieldEffect<LEffect>::LFieldEffect(const LFieldClassSpec& spec);
template <>
LFieldEffect<LEffectParam>::LFieldEffect(const LFieldClassSpec& spec);
template <>
LFieldEffect<LEffectSwitchParam>::LFieldEffect(const LFieldClassSpec& spec);

extern template class LFieldEffect<LEffect>;
extern template class LFieldEffect<LEffectParam>;
extern template class LFieldEffect<LEffectSwitchParam>;
