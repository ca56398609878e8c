/*
 * Implements the stepped on/off value: comparing, testing, mirroring, splitting and storing a byte
 * value with an optional key list. While keys exist they decide the comparison and the active
 * test, and the plain value counts only without them. Reversing and splitting rework the list in
 * place, while the text form carries value, user data and keys.
 */
#include "effects/EffectSwitchParam.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "effects/ParamText.h"

LEffect* LEffectSwitchParam::Clone() const { return CheckedNew<LEffectSwitchParam>(*this); }

bool LEffectSwitchParam::Equals(const LEffect& other) const {
  const LEffectSwitchParam* param = Comparable(*this, other);
  if (!param) return false;
  if (!keys) return value == param->value;
  auto near = [](double x, double y) { return std::fabs(x - y) <= kKeyPositionTolerance; };
  const LByteKeyframe *a = keys, *b = param->keys;
  for (; a && b; a = a->next, b = b->next) {
    if (a->value != b->value || !near(a->in.dt, b->in.dt) || a->in.value != b->in.value ||
        !near(a->out.dt, b->out.dt) || a->out.value != b->out.value)
      return false;
  }
  // Both lists must run out together: two keys against three leave b on its third key, so the
  // effects differ.
  return !a && !b;
}

bool LEffectSwitchParam::IsActive() const {
  if (!keys) return value != 0;
  for (const LByteKeyframe* k = keys; k; k = k->next)
    if (k->value) return true;
  return false;
}

void LEffectSwitchParam::ReverseKeyframes() {
  ReverseOtherParams();
  if (!keys) return;
  // The mirrored steps: the old keys from the last to the first give the
  // values; the new positions are 0, then 1 - p of the old keys from the
  // last down to the second.
  KeyframesReverseOrder(&keys);
  // Keys at 0, 0.3 and 0.7 arrive here as 0.7, 0.3, 0 and get 0, 1 - 0.7 = 0.3 and 1 - 0.3 = 0.7.
  // A value holds until the next key, so a mirrored step starts where the old one ended; that is
  // why the position computed from one key goes to the one after it.
  double position = 0.0;
  for (LByteKeyframe* k = keys; k; k = k->next) {
    double old = k->position;
    k->position = position;
    position = 1.0 - old;
    k->userData = 0;
    k->in = {};
    k->out = {};
  }
}

void LEffectSwitchParam::SplitKeyframesAt(LEffect* tailEffect, double x) {
  auto* tail = dynamic_cast<LEffectSwitchParam*>(tailEffect);
  if (!tail || tail == this || SplitWithoutKeys(tail)) return;
  // Read while the list is still whole; it gives both halves their value at the cut.
  uint8_t v = ValueAt(x);
  // The copy of a key at x carries its position and value only.
  auto copy = [](const LByteKeyframe& k) {
    LByteKeyframe* made = CheckedNew<LByteKeyframe>();
    if (made) {
      made->position = k.position;
      made->value = k.value;
    }
    return made;
  };
  LByteKeyframe* crossing[2];
  bool keyAtX = SplitKeyList(&keys, &tail->keys, x, copy, crossing);
  // Without a key at x both halves get one there, so the tail starts with the value that held at
  // the cut.
  if (!keyAtX) {
    SetValueAt(x, v);
    tail->SetValueAt(x, v);
  }
  // Comes last, since the SetValueAt calls above still use positions of the unsplit clip.
  RescaleSplitKeys(keys, tail->keys, x);
}

void LEffectSwitchParam::WriteParams(LStringA* out) const {
  auto text = [](uint8_t on) { return on ? "1" : "0"; };
  int32_t count = 0;
  for (const LByteKeyframe* k = keys; k; k = k->next) ++count;
  WriteParamHead(out, text(value), static_cast<uint64_t>(userData), count);
  int32_t n = 0;
  for (const LByteKeyframe* k = keys; k; k = k->next, ++n)
    WriteParamKey(out, n,
                  {k->position, k->userData, text(k->value), k->in.dt, text(k->in.value), k->out.dt,
                   text(k->out.value)});
}

void LEffectSwitchParam::ReadParams(const char* text) {
  if (!text || !*text) return;
  LParamMap map;
  map.Parse(text);
  value = ReadParamSwitch(map.Get("value", nullptr)) ? 1 : 0;
  userData = ReadParamUserData(map.Get("userdata", nullptr));
  auto bit = [](const char* text) { return static_cast<uint8_t>(ReadParamSwitch(text) ? 1 : 0); };
  ReadParamKeys(map, &keys, [bit](const LParamKeyRead& read, LByteKeyframe* key) {
    key->value = bit(read.value);
    if (read.hasPrev) key->in = {read.prevTime, bit(read.prevValue)};
    if (read.hasNext) key->out = {read.nextTime, bit(read.nextValue)};
  });
}
