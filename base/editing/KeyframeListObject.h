// LKeyframeList: one animatable value, a constant or keys sorted by
// position, as an object: the constant, the owned key list and the list
// operations (insert, find, set, move, remove, flatten). Number keys
// interpolate, byte keys hold. Values that are not finite are refused, so
// the curve never carries a NaN or an infinity into a render.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "base/containers/LinkedList.h"
#include "base/editing/KeyframeList.h"

template <typename Key, typename Value>
class LKeyframeList {
 public:
  explicit LKeyframeList(Value constant = Value()) : constant(constant) {}
  LKeyframeList(const LKeyframeList& other) : constant(other.constant) { CopyNodeList(&head, other.head); }
  LKeyframeList& operator=(const LKeyframeList&) = delete;
  ~LKeyframeList() { FreeList(head); }

  Value GetConstant() const { return constant; }
  // False, and nothing changed, for a value that is not finite.
  bool SetConstant(Value value) {
    if (!Finite(value)) return false;
    constant = value;
    return true;
  }

  // Interpolated for number keys, held for byte keys.
  Value ValueAt(double position) const {
    if constexpr (std::is_same_v<Key, LKeyframe>)
      return KeyframesValueAt(head, constant, position);
    else
      return KeyframesStepValueAt(head, constant, position);
  }

  // The constant becomes the value at 0; every key goes.
  void FlattenAt0() {
    constant = ValueAt(0.0);
    FreeList(head);
  }

  // A key linked after every key at or before its position; null when the
  // position or value is not finite or the node cannot be made.
  Key* Insert(double position, Value value) {
    if (!std::isfinite(position) || !Finite(value)) return nullptr;
    return KeyframesInsertValue(&head, position, value);
  }
  // The first key at the position (within 2^-52), or null.
  Key* FindAt(double position) const { return KeyframesFindAt(head, position); }
  // The key at the position takes the value, else a new key is inserted.
  Key* SetAt(double position, Value value) {
    if (!std::isfinite(position) || !Finite(value)) return nullptr;
    if (Key* k = FindAt(position)) {
      k->value = value;
      return k;
    }
    return Insert(position, value);
  }
  // Unlinks and frees the key; when it was the last, its value becomes the
  // constant. False when the key is not in the list.
  bool Remove(Key* key) {
    if (!KeyframesUnlink(&head, key)) return false;
    if (!head) constant = key->value;
    delete key;
    return true;
  }
  // Re-links the key after every key at or before the new position.
  bool MoveTo(Key* key, double position) {
    if (!std::isfinite(position) || !KeyframesUnlink(&head, key)) return false;
    key->position = position;
    KeyframesLink(&head, key);
    return true;
  }

  Value constant;
  Key* head = nullptr;

 private:
  static bool Finite(Value v) {
    if constexpr (std::is_floating_point_v<Value>)
      return std::isfinite(v);
    else
      return true;
  }
};

using LNumberKeyframeList = LKeyframeList<LKeyframe, double>;
using LSwitchKeyframeList = LKeyframeList<LByteKeyframe, uint8_t>;
