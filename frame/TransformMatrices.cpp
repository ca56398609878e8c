/*
 * Builds a projection from scratch and premultiplies existing transforms in place, keeping no
 * state between calls.
 */
#include "frame/TransformMatrices.h"

#include <cmath>

float SetFrustum(float m[16], float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  // The two planes must differ, as must left and right, and bottom and top, since each difference
  // is a divisor.
  const float depth = farPlane - nearPlane;
  m[0] = 2.0f * nearPlane / (right - left);
  m[5] = 2.0f * nearPlane / (top - bottom);
  m[8] = (right + left) / (right - left);
  m[9] = (top + bottom) / (top - bottom);
  m[10] = -(farPlane + nearPlane) / depth;
  m[11] = -1.0f;
  m[14] = -2.0f * farPlane * nearPlane / depth;
  return depth;
}

void PreScale(double m[16], double sx, double sy) {
  for (int c = 0; c < 4; ++c) {
    m[c] *= sx;
    m[4 + c] *= sy;
  }
}

void PreRotate(double m[16], double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  for (int k = 0; k < 4; ++k) {
    // Both old values are read before either row is written, because each new row mixes the two.
    const double r0 = m[k], r1 = m[4 + k];
    m[k] = c * r0 + s * r1;
    m[4 + k] = -s * r0 + c * r1;
  }
}
