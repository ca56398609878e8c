/*
 * Evaluates, extends and copies singly linked keyframe lists; evaluation relies on ascending
 * positions and falls back to the caller's constant for an empty list.
 */
#include "base/KeyframeList.h"

#include <new>

#include "base/CheckedAlloc.h"
#include "base/LinkedList.h"

double KeyframesValueAt(const LKeyframe* keys, double constant, double position) {
  if (!keys) return constant;
  if (position < keys->position) return keys->value;
  const LKeyframe* k = keys;
  for (; k->next; k = k->next) {
    // With keys at 0 and 10, position 4 lies between them; past the last key its value holds.
    if (position < k->next->position) return InterpolateKeyframes(k, k->next, position);
  }
  return k->value;
}

uint8_t KeyframesStepValueAt(const LByteKeyframe* keys, uint8_t constant, double position) {
  if (!keys) return constant;
  uint8_t value = keys->value;
  // A key that lies after the position by no more than the tolerance already counts. Before the
  // first key, that key's value applies.
  for (const LByteKeyframe* k = keys; k && k->position - position <= kKeyPositionTolerance; k = k->next)
    value = k->value;
  return value;
}

LKeyframe* KeyframesInsert(LKeyframe** list, double position, double value) {
  LKeyframe* node = CheckedNew<LKeyframe>();
  if (!node) return nullptr;
  node->position = position;
  node->value = value;
  KeyframesLink(list, node);
  return node;
}

namespace {

template <typename Key>
void CopyKeyframes(Key** target, const Key* source) {
  // The old list goes first, so source must not be part of it.
  FreeList(*target);
  Key** end = target;
  for (const Key* k = source; k; k = k->next) {
    Key* copy = CheckedNew<Key>(*k);
    // A key that cannot be allocated is left out; the copy stays linked but is shorter.
    if (!copy) continue;
    copy->next = nullptr;
    *end = copy;
    end = &copy->next;
  }
}

}  // namespace

void CopyNumberKeyframes(LKeyframe** target, const LKeyframe* source) { CopyKeyframes(target, source); }

void CopySwitchKeyframes(LByteKeyframe** target, const LByteKeyframe* source) { CopyKeyframes(target, source); }
