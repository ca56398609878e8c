// The keyframe operations number and switch parameters share, written once
// over both key kinds (LKeyframe, LByteKeyframe): removing and moving a key,
// the key time range, shifting, scaling, trimming and the rescaling after a
// split.
#pragma once

#include <cstdint>

#include "base/KeyframeList.h"
#include "base/LinkedList.h"

// Unlinks and frees the key; when the list is then empty, *constant takes
// the key's value. False when the key is not in the list.
template <typename Key, typename Value>
bool RemoveKey(Key** list, const void* key, Value* constant) {
  if (!KeyframesUnlink(list, key)) return false;
  Key* node = static_cast<Key*>(const_cast<void*>(key));
  if (!*list) *constant = node->value;
  delete node;
  return true;
}

// Unlinks the key, gives it the position and links it again after every key
// at or before that position. False when the key is not in the list.
template <typename Key>
bool MoveKey(Key** list, const void* key, double position) {
  if (!KeyframesUnlink(list, key)) return false;
  Key* node = static_cast<Key*>(const_cast<void*>(key));
  node->position = position;
  KeyframesLink(list, node);
  return true;
}

// No keys: false, outputs untouched. Otherwise the first and last key
// positions, and true when they are more than 2^-52 apart.
template <typename Key>
bool KeyTimeRange(const Key* list, double* first, double* last) {
  if (!list) return false;
  *first = list->position;
  *last = KeyframesLast(list)->position;
  return *last - *first > kKeyPositionTolerance;
}

template <typename Key>
void ShiftKeys(Key* list, double delta) {
  for (Key* k = list; k; k = k->next) k->position += delta;
}

template <typename Key>
void ScaleKeys(Key* list, double factor) {
  for (Key* k = list; k; k = k->next) {
    k->position *= factor;
    k->in.dt *= factor;
    k->out.dt *= factor;
  }
}

// Frees every key at or after x (before: true) or at or before x.
template <typename Key>
void DropKeysBeyond(Key** list, double x, bool before) {
  for (Key** link = list; *link;) {
    Key* k = *link;
    bool drop = before ? k->position >= x - kKeyPositionTolerance : k->position <= x + kKeyPositionTolerance;
    if (!drop) {
      link = &k->next;
      continue;
    }
    *link = k->next;
    delete k;
  }
}

// Keeps the curve on one side of x: pins its values at 0 and 1 on keys,
// drops the keys on the other side and pins the value at x. valueAt(p)
// evaluates the curve, setAt(p, v) sets or inserts a key. Without keys the
// curve is a constant and nothing changes.
template <typename Key, typename ValueAt, typename SetAt>
void TrimKeys(Key** list, double x, bool keepBefore, ValueAt valueAt, SetAt setAt) {
  if (!*list) return;
  setAt(0.0, valueAt(0.0));
  setAt(1.0, valueAt(1.0));
  auto atX = valueAt(x);
  DropKeysBeyond(list, x, keepBefore);
  setAt(x, atX);
}

// Keys this close to a split position belong to both halves.
inline constexpr double kSplitTolerance = 1e-7;

// Divides a key list at x into *head and *tail (emptied first): keys more
// than kSplitTolerance after x move to the tail in order; a key at x stays
// and copy(key) (a new node, or null) goes to the tail. Returns whether a key
// lay at x; *crossing gets the last key kept before the first moved one and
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
