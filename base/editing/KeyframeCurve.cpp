/*
 * Computes the value between two keyframes, either on a straight line or on a cubic Bézier curve,
 * and inserts byte keys through the shared list template. For a curve, the parameter u is first
 * solved from time, then used to evaluate the value.
 */
#include "base/editing/KeyframeCurve.h"

#include <cmath>

#include "base/editing/KeyframeList.h"

namespace {

constexpr double kEpsilon = 0x1p-52;

bool Near(double x, double y) { return std::fabs(x - y) <= kEpsilon; }

double Bezier(double u, double p0, double p1, double p2, double p3) {
  double v = 1.0 - u;
  return v * v * v * p0 + 3.0 * u * v * v * p1 + 3.0 * u * u * v * p2 + u * u * u * p3;
}

}  // namespace

double InterpolateKeyframes(const LKeyframe* k0, const LKeyframe* k1, double t) {
  double t0 = k0->position, t1 = k1->position;
  double y0 = k0->value, y1 = k1->value;
  // Also keeps the division below away from a zero-length segment.
  if (Near(t1 - t0, 0.0) || t <= t0) return y0;
  if (t >= t1) return y1;

  const LKeyframeTangent& out = k0->out;
  const LKeyframeTangent& in = k1->in;
  if (Near(out.dt, 0.0) && Near(out.dv, 0.0) && Near(in.dt, 0.0) && Near(in.dv, 0.0)) {
    if (Near(y1 - y0, 0.0)) return y0;
    // From (0, 10) to (4, 30), t = 1 gives (3 * 10 + 1 * 30) / 4 = 15.
    return ((t1 - t) * y0 + (t - t0) * y1) / (t1 - t0);
  }

  double T0 = t0, T1 = t0 + out.dt, T2 = t1 + in.dt, T3 = t1;
  // The early returns leave t0 < t < t1, so u = 0 and u = 1 enclose a solution.
  double u = 0.5, lo = 0.0, hi = 1.0;
  for (int round = 0; round < 64; ++round) {
    double at = Bezier(u, T0, T1, T2, T3);
    if (Near(at, t)) break;
    if (t > at) {
      // The interval has shrunk to the tolerance, so halving again gains nothing.
      if (Near(lo, u)) break;
      double step = (hi - u) / 2.0;
      lo = u;
      u += step;
    } else {
      if (Near(hi, u)) break;
      double step = (u - lo) / 2.0;
      hi = u;
      u -= step;
    }
  }
  return Bezier(u, y0, y0 + out.dv, y1 + in.dv, y1);
}

LByteKeyframe* KeyframesInsertByte(LByteKeyframe** list, double position, uint8_t value) {
  return KeyframesInsertValue(list, position, value);
}
