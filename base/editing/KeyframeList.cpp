/*
 * Evaluates keyframe lists at a position: number keys interpolate, byte keys hold. Both walks rely
 * on the list being sorted by position.
 */
#include "base/editing/KeyframeList.h"

double KeyframesValueAt(const LKeyframe* keys, double constant, double position) {
  if (!keys) return constant;
  if (position < keys->position) return keys->value;
  const LKeyframe* k = keys;
  for (; k->next; k = k->next) {
    // The strict comparison steps past keys of equal position: with keys at 1, 2 and 2, position 2
    // yields the last one's value.
    if (position < k->next->position) return InterpolateKeyframes(k, k->next, position);
  }
  return k->value;
}

uint8_t KeyframesStepValueAt(const LByteKeyframe* keys, uint8_t constant, double position) {
  if (!keys) return constant;
  uint8_t value = keys->value;
  for (const LByteKeyframe* k = keys; k && k->position - position <= kKeyPositionTolerance; k = k->next)
    value = k->value;
  return value;
}

LKeyframe* KeyframesInsert(LKeyframe** list, double position, double value) {
  return KeyframesInsertValue(list, position, value);
}
