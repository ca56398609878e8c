// Keyframe lists of number keys (LKeyframe) and byte keys (LByteKeyframe):
// the value at a position, sorted insertion, finding and unlinking keys, and
// node-by-node copies. A list is owned by its holder and freed with FreeList.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "base/editing/KeyframeCurve.h"
#include "base/containers/PointLists.h"

// Two key positions are the same when they differ by at most this.
inline constexpr double kKeyPositionTolerance = 0x1p-52;

// The constant without keys; the first key's value at or before the first
// key; the last key's value after the last; otherwise the curve between the
// two keys around the position (InterpolateKeyframes). Of keys sharing a
// position the later one counts.
double KeyframesValueAt(const LKeyframe* keys, double constant, double position);

// The held value of a byte list: the constant without keys; the first key's
// value before the first key; otherwise the value of the last key at or
// before the position.
uint8_t KeyframesStepValueAt(const LByteKeyframe* keys, uint8_t constant, double position);

// KeyframesInsertValue for number keys.
LKeyframe* KeyframesInsert(LKeyframe** list, double position, double value);

// Replace the target list by copies of the source's nodes, in order, with
// every field. A node that cannot be allocated is counted, reported and left
// out; the rest of the list is copied.
inline void CopyNumberKeyframes(LKeyframe** target, const LKeyframe* source) { CopyNodeList(target, source); }
inline void CopySwitchKeyframes(LByteKeyframe** target, const LByteKeyframe* source) {
  CopyNodeList(target, source);
}

// The list operations shared by both key kinds.

// The first key at the position (within kKeyPositionTolerance), or null.
template <typename Key>
Key* KeyframesFindAt(Key* list, double position) {
  for (Key* k = list; k; k = k->next) {
    double d = k->position - position;
    if (d >= -kKeyPositionTolerance && d <= kKeyPositionTolerance) return k;
  }
  return nullptr;
}

// Links a node after every key whose position is at or before its own.
template <typename Key>
void KeyframesLink(Key** list, Key* node) {
  Key** link = list;
  while (*link && (*link)->position <= node->position) link = &(*link)->next;
  node->next = *link;
  *link = node;
}

// A new key (user data 0, flat control points) linked after every key at or
// before its position; null, counted and reported, when it cannot be made.
template <typename Key, typename Value>
Key* KeyframesInsertValue(Key** list, double position, Value value) {
  Key* node = CheckedNew<Key>();
  if (!node) return nullptr;
  node->position = position;
  node->value = value;
  KeyframesLink(list, node);
  return node;
}

// Unlinks the node with that identity; false when it is not in the list. The
// node is not freed.
template <typename Key>
bool KeyframesUnlink(Key** list, const void* node) {
  for (Key** link = list; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = (*link)->next;
      return true;
    }
  }
  return false;
}

template <typename Key>
void KeyframesReverseOrder(Key** list) {
  Key* reversed = nullptr;
  while (Key* k = *list) {
    *list = k->next;
    k->next = reversed;
    reversed = k;
  }
  *list = reversed;
}

template <typename Key>
Key* KeyframesLast(Key* list) {
  while (list && list->next) list = list->next;
  return list;
}

// The link past the last key, where a key is appended.
template <typename Key>
Key** KeyframesEndLink(Key** list) {
  while (*list) list = &(*list)->next;
  return list;
}
