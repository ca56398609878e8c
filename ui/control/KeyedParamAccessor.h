// How parameter editing controls read and change a keyframed parameter: an
// accessor bound to one number or switch parameter, working in the
// control's own units (ToShown and ToStored convert), and telling the
// control and the document after each change (NotifyChanged).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/editing/KeyframeList.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"

// Bit 0 of a parameter's flags: it is shown animated.
inline constexpr uint64_t kParamFlagAnimated = 1;

template <typename Param, typename Key>
class LKeyedParamAccessor {
 public:
  using Value = decltype(Param::value);
  virtual ~LKeyedParamAccessor() = default;

  virtual bool NotifyChanged() { return true; }
  virtual Param* GetParam() = 0;
  virtual Value ToStored(double shown) { return static_cast<Value>(shown); }
  virtual double ToShown(Value stored) { return static_cast<double>(stored); }

  void SetAnimated(bool on) {
    Param* p = GetParam();
    p->flags = on ? p->flags | kParamFlagAnimated : p->flags & ~kParamFlagAnimated;
  }
  bool IsAnimated() { return (GetParam()->flags & kParamFlagAnimated) != 0; }
  Key* FirstKey() { return GetParam()->keys; }
  static Key* NextKey(Key* key) { return key ? key->next : nullptr; }

  // A key within 2^-52 of the position takes the value; otherwise a new key
  // is inserted there.
  Key* SetKeyAt(double position, double shown, bool notify) {
    Key* key = GetParam()->SetValueAt(position, ToStored(shown));
    if (notify) NotifyChanged();
    return key;
  }
  // The last key's value stays as the constant.
  bool RemoveKey(Key* key, bool notify) {
    const bool removed = GetParam()->RemoveKeyframe(key);
    return notify ? NotifyChanged() : removed;
  }
  void ClearKeys(bool notify) {
    GetParam()->ClearKeyframes();
    if (notify) NotifyChanged();
  }
  // With a key: its position and value; without: the constant.
  void SetPoint(Key* key, double position, double shown, bool notify) {
    const Value v = ToStored(shown);
    if (key) {
      key->position = position;
      key->value = v;
    } else {
      GetParam()->value = v;
    }
    if (notify) NotifyChanged();
  }
  void GetPoint(const Key* key, double* position, double* shown) {
    *position = key->position;
    *shown = ToShown(key->value);
  }
  // Numbers interpolate between keys and hold the end keys' values beyond
  // them; a switch holds the last key at or before the position, and its
  // constant before the first key.
  double ValueAt(double position) {
    Param* p = GetParam();
    if constexpr (std::is_same_v<Value, uint8_t>) {
      Value held = p->value;
      for (const Key* k = p->keys; k && k->position <= position; k = k->next) held = k->value;
      return ToShown(held);
    } else {
      return ToShown(p->ValueAt(position));
    }
  }
};

using LNumberParamAccessor = LKeyedParamAccessor<LEffectParam, LKeyframe>;
using LSwitchParamAccessor = LKeyedParamAccessor<LEffectSwitchParam, LByteKeyframe>;
