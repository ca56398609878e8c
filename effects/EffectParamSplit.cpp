// Reversing a number parameter's keys and splitting them at a clip position,
// cutting a Bézier segment in two where the split falls inside one.
#include <cmath>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"

void LEffectParam::ReverseKeyframes() {
  ReverseOtherParams();
  LKeyedParam::ScaleKeyframes(-1.0);
  LKeyedParam::ShiftKeyframes(1.0);
  KeyframesReverseOrder(&keys);
  for (LKeyframe* k = keys; k; k = k->next) std::swap(k->in, k->out);
}

namespace {

struct LBezierPoint {
  double t;
  double v;
};

LBezierPoint Lerp(LBezierPoint a, LBezierPoint b, double u) { return {a.t + (b.t - a.t) * u, a.v + (b.v - a.v) * u}; }

// The cubic segment from c to d is cut at time x by de Casteljau's
// construction: c and d keep the outer handles of the two halves, and the
// two new keys at x (value a) get the inner ones.
void CutSegment(LKeyframe* c, LKeyframe* d, double x, double a, LKeyframe* headKey, LKeyframe* tailKey) {
  LBezierPoint p0{c->position, c->value};
  LBezierPoint p1{c->position + c->out.dt, c->value + c->out.dv};
  LBezierPoint p2{d->position + d->in.dt, d->value + d->in.dv};
  LBezierPoint p3{d->position, d->value};
  auto timeAt = [&](double u) {
    double w = 1.0 - u;
    return w * w * w * p0.t + 3.0 * u * w * w * p1.t + 3.0 * u * u * w * p2.t + u * u * u * p3.t;
  };
  double lo = 0.0, hi = 1.0, u = 0.5;
  for (int round = 0; round < 64; ++round) {
    u = (lo + hi) / 2.0;
    double t = timeAt(u);
    if (std::fabs(t - x) <= kSplitTolerance) break;
    (t < x ? lo : hi) = u;
  }
  LBezierPoint p01 = Lerp(p0, p1, u), p12 = Lerp(p1, p2, u), p23 = Lerp(p2, p3, u);
  LBezierPoint p012 = Lerp(p01, p12, u), p123 = Lerp(p12, p23, u);
  c->out = {p01.t - p0.t, p01.v - p0.v};
  d->in = {p23.t - p3.t, p23.v - p3.v};
  if (headKey) headKey->in = {p012.t - x, p012.v - a};
  if (tailKey) tailKey->out = {p123.t - x, p123.v - a};
}

bool IsFlat(const LKeyframeTangent& t) {
  return std::fabs(t.dt) <= kKeyPositionTolerance && std::fabs(t.dv) <= kKeyPositionTolerance;
}

LKeyframe* NewKey(double position, double value) {
  LKeyframe* key = CheckedNew<LKeyframe>();
  if (key) {
    key->position = position;
    key->value = value;
  }
  return key;
}

}  // namespace

void LEffectParam::SplitKeyframesAt(LEffect* tailEffect, double x) {
  auto* tail = dynamic_cast<LEffectParam*>(tailEffect);
  if (!tail || tail == this || SplitWithoutKeys(tail)) return;
  double a = ValueAt(x);
  LKeyframe* crossing[2];
  bool keyAtX = SplitKeyList(&keys, &tail->keys, x, [](const LKeyframe& k) { return CheckedNew<LKeyframe>(k); },
                             crossing);
  LKeyframe *c = crossing[0], *d = crossing[1];
  if (!keyAtX) {
    if (c && d && (!IsFlat(c->out) || !IsFlat(d->in))) {
      LKeyframe* headKey = NewKey(x, a);
      LKeyframe* tailKey = NewKey(x, a);
      CutSegment(c, d, x, a, headKey, tailKey);
      if (headKey) *KeyframesEndLink(&keys) = headKey;
      if (tailKey) {
        tailKey->next = tail->keys;
        tail->keys = tailKey;
      }
    } else {
      SetValueAt(x, a);
      tail->SetValueAt(x, a);
    }
  }
  RescaleSplitKeys(keys, tail->keys, x);
}
