/*
 * Copies, compares, writes and reads an animatable number, which is the constant value while the
 * key list is empty and the keys' curve otherwise. Equals and IsActive follow that split.
 * WriteParams and ReadParams share the parameter-text helpers, and ReadParams ends by forcing what
 * it read into the range.
 */
#include "effects/EffectParam.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "effects/ParamText.h"

LEffectParam::LEffectParam(int32_t typeId, double neutral, double defaultValue, double minimum, double maximum)
    : LKeyedParam(typeId, defaultValue),
      neutral(neutral),
      defaultValue(defaultValue),
      minimum(minimum),
      maximum(maximum) {}

LEffect* LEffectParam::Clone() const { return CheckedNew<LEffectParam>(*this); }

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= kKeyPositionTolerance; }

bool SameCurve(const LKeyframe* a, const LKeyframe* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (!Near(a->value, b->value) || !Near(a->in.dt, b->in.dt) || !Near(a->in.dv, b->in.dv) ||
        !Near(a->out.dt, b->out.dt) || !Near(a->out.dv, b->out.dv))
      return false;
  }
  // Reaching the end of one list is not enough: a key left over in the other means the counts
  // differ.
  return !a && !b;
}

bool FarFrom(double value, double neutral) { return std::fabs(value - neutral) >= 0.01; }

}  // namespace

bool LEffectParam::Equals(const LEffect& other) const {
  const LEffectParam* param = Comparable(*this, other);
  if (!param) return false;
  if (!keys) return std::fabs(value - param->value) < 0.01;
  return SameCurve(keys, param->keys);
}

bool LEffectParam::IsActive() const {
  if (!keys) return FarFrom(value, neutral);
  for (const LKeyframe* k = keys; k; k = k->next)
    if (FarFrom(k->value, neutral)) return true;
  return false;
}

void LEffectParam::WriteParams(LStringA* out) const {
  char text[kMaxPath];
  FormatParamNumber(text, value);
  int32_t count = 0;
  // The head carries the number of keys and is written before them, so the list is walked once
  // just to count.
  for (const LKeyframe* k = keys; k; k = k->next) ++count;
  WriteParamHead(out, text, static_cast<uint64_t>(userData), count);
  int32_t n = 0;
  for (const LKeyframe* k = keys; k; k = k->next, ++n) {
    char v[kMaxPath], prev[kMaxPath], next[kMaxPath];
    FormatParamNumber(v, k->value);
    FormatParamNumber(prev, k->in.dv);
    FormatParamNumber(next, k->out.dv);
    WriteParamKey(out, n, {k->position, k->userData, v, k->in.dt, prev, k->out.dt, next});
  }
}

void LEffectParam::ReadParams(const char* text) {
  if (!text || !*text) return;
  LParamMap map;
  map.Parse(text);
  value = ReadParamNumber(map.Get("value", nullptr));
  userData = ReadParamUserData(map.Get("userdata", nullptr));
  ReadParamKeys(map, &keys, [](const LParamKeyRead& read, LKeyframe* key) {
    key->value = ReadParamNumber(read.value);
    // A handle is replaced only when the text has one; otherwise the key keeps the tangent it came
    // with.
    if (read.hasPrev) key->in = {read.prevTime, ReadParamNumber(read.prevValue)};
    if (read.hasNext) key->out = {read.nextTime, ReadParamNumber(read.nextValue)};
  });
  auto clamp = [this](double& v) {
    // NaN fails both comparisons and needs its own test. With a range of 0 to 100, -5 and NaN
    // become 0 and 250 becomes 100.
    if (v < minimum || std::isnan(v)) v = minimum;
    else if (v > maximum) v = maximum;
  };
  // With keys the constant stays as it was read, even outside the range.
  if (!keys) clamp(value);
  for (LKeyframe* k = keys; k; k = k->next) clamp(k->value);
}
