// LKeyedParam: what number and switch parameters share: a constant value, an
// owned list of keys in position order and user data, with the key
// operations that only differ in how a value between keys is found (number
// keys interpolate, switch keys hold).
#pragma once

#include <cstdint>

#include "base/editing/KeyframeList.h"
#include "base/containers/LinkedList.h"
#include "project/Effect.h"

// The value of a key list at a position: interpolated or held.
inline double CurveValueAt(const LKeyframe* keys, double constant, double position) {
  return KeyframesValueAt(keys, constant, position);
}
inline uint8_t CurveValueAt(const LByteKeyframe* keys, uint8_t constant, double position) {
  return KeyframesStepValueAt(keys, constant, position);
}

template <typename Key, typename Value>
class LKeyedParam : public LEffect {
 public:
  LKeyedParam(int32_t typeId, Value initial) : LEffect(typeId), value(initial) {}
  // Copies every field and the whole key list.
  LKeyedParam(const LKeyedParam& other) : LEffect(other), value(other.value), userData(other.userData) {
    CopyNodeList(&keys, other.keys);
  }
  ~LKeyedParam() override { FreeList(keys); }

  bool HasKeyframes() const override { return keys != nullptr; }
  // The value becomes the curve's value at 0; the keys go.
  void ClearKeyframes() override {
    value = ValueAt(0.0);
    FreeList(keys);
  }
  // When the last key goes the value becomes that key's value.
  bool RemoveKeyframe(const void* key) override {
    if (!KeyframesUnlink(&keys, key)) return false;
    Key* node = static_cast<Key*>(const_cast<void*>(key));
    if (!keys) value = node->value;
    delete node;
    return true;
  }
  // The key is linked again after every key at or before its new position.
  bool MoveKeyframe(const void* key, double position) override {
    if (!KeyframesUnlink(&keys, key)) return false;
    Key* node = static_cast<Key*>(const_cast<void*>(key));
    node->position = position;
    KeyframesLink(&keys, node);
    return true;
  }
  // The first and last key positions; true only when they are more than
  // 2^-52 apart. Without keys false, outputs untouched.
  bool GetKeyTimeRange(double* first, double* last) const override {
    if (!keys) return false;
    *first = keys->position;
    *last = KeyframesLast(keys)->position;
    return *last - *first > kKeyPositionTolerance;
  }
  void ShiftKeyframes(double delta) override {
    for (Key* k = keys; k; k = k->next) k->position += delta;
  }
  void ScaleKeyframes(double factor) override {
    for (Key* k = keys; k; k = k->next) {
      k->position *= factor;
      k->in.dt *= factor;
      k->out.dt *= factor;
    }
  }
  // Pins the curve's values at 0 and 1 on keys, drops the keys on the other
  // side of the position and pins the value there. Without keys the curve is
  // a constant and nothing changes.
  void TrimKeyframes(double position, bool keepBefore) override {
    if (!keys) return;
    SetValueAt(0.0, ValueAt(0.0));
    SetValueAt(1.0, ValueAt(1.0));
    Value atPosition = ValueAt(position);
    for (Key** link = &keys; *link;) {
      Key* k = *link;
      bool drop = keepBefore ? k->position >= position - kKeyPositionTolerance
                             : k->position <= position + kKeyPositionTolerance;
      if (!drop) {
        link = &k->next;
        continue;
      }
      *link = k->next;
      delete k;
    }
    SetValueAt(position, atPosition);
  }
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? this : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? this : nullptr; }

  // The value at a clip position (what render nodes evaluate per frame).
  Value ValueAt(double position) const { return CurveValueAt(keys, value, position); }
  // Makes a key at the position hold the value: the first key there gets it,
  // else a new key is inserted. Null when no key could be made.
  Key* SetValueAt(double position, Value v) {
    if (Key* k = KeyframesFindAt(keys, position)) {
      k->value = v;
      return k;
    }
    return KeyframesInsertValue(&keys, position, v);
  }

  Value value;
  Key* keys = nullptr;  // owned, in position order
  int64_t userData = 0;

 protected:
  // The other's parameter of the same kind when it is comparable at all:
  // the same type and keys on both or on neither.
  template <typename Param>
  static const Param* Comparable(const Param& self, const LEffect& other) {
    if (other.typeId != self.typeId) return nullptr;
    const auto* param = dynamic_cast<const Param*>(&other);
    return param && self.HasKeyframes() == other.HasKeyframes() ? param : nullptr;
  }

  // A class that is a parameter and holds more parameters reverses those
  // first.
  void ReverseOtherParams() {
    if (GetParamCount() <= 1) return;
    for (int32_t i = 0; i < GetParamCount(); ++i) {
      LEffect* other = GetParam(i);
      if (other && other != this) other->ReverseKeyframes();
    }
  }

  // Without keys the tail takes the value and the user data and no keys;
  // true then, and nothing more is to be done.
  bool SplitWithoutKeys(LKeyedParam* tail) {
    if (keys) return false;
    tail->value = value;
    tail->userData = userData;
    FreeList(tail->keys);
    return true;
  }
};

// Keys this close to a split position belong to both halves.
inline constexpr double kSplitTolerance = 1e-7;

// Divides a key list at x into *head and *tail (emptied first): keys more
// than kSplitTolerance after x move to the tail in order; a key at x stays
// and copy(key) (a new node, or null) goes to the tail. Returns whether a key
// lay at x; crossing gets the last key kept before the first moved one and
// the first moved one (null when there is none).
template <typename Key, typename Copy>
bool SplitKeyList(Key** head, Key** tail, double x, Copy copy, Key* crossing[2]) {
  FreeList(*tail);
  crossing[0] = crossing[1] = nullptr;
  Key** tailEnd = tail;
  Key* lastKept = nullptr;
  bool keyAtX = false;
  for (Key** link = head; *link;) {
    Key* k = *link;
    if (k->position - x <= kSplitTolerance && x - k->position <= kSplitTolerance) {
      keyAtX = true;
      if (Key* made = copy(*k)) {
        made->next = nullptr;
        *tailEnd = made;
        tailEnd = &made->next;
      }
    } else if (k->position > x) {
      *link = k->next;
      k->next = nullptr;
      *tailEnd = k;
      tailEnd = &k->next;
      if (!crossing[1]) {
        crossing[0] = lastKept;
        crossing[1] = k;
      }
      continue;
    }
    lastKept = k;
    link = &k->next;
  }
  return keyAtX;
}

// After a split at x the head's keys span [0, x] and the tail's [x, 1]: both
// are stretched back over [0, 1], control-point times with them. A side of
// no length is left as it is.
template <typename Key>
void RescaleSplitKeys(Key* head, Key* tail, double x) {
  auto stretch = [](Key* list, double offset, double length) {
    if (!(length > kKeyPositionTolerance)) return;
    for (Key* k = list; k; k = k->next) {
      k->position = (k->position - offset) / length;
      if (k->in.dt != 0.0) k->in.dt /= length;
      if (k->out.dt != 0.0) k->out.dt /= length;
    }
  };
  stretch(head, 0.0, x);
  stretch(tail, x, 1.0 - x);
}
