/*
 * Builds the matrices that the render nodes chain with MultiplyMatrix, from single moves and turns
 * to the final projection. The single-step builders start from the identity of a new LMatrix4 and
 * write only the cells that differ; FrustumMatrix clears it first. Both projections divide by
 * their extents, so opposite planes must not coincide.
 */
#include "effects/TransformMatrix.h"

#include <cmath>

LMatrix4 MultiplyMatrix(const LMatrix4& a, const LMatrix4& b) {
  LMatrix4 out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
      out.at(i, j) = s;
    }
  return out;
}

LMatrix4 TranslationMatrix(float x, float y, float z) {
  LMatrix4 t;
  const float row[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) t.at(3, i) = row[i];
  return t;
}

LMatrix4 ScalingMatrix(float x, float y, float z) {
  LMatrix4 s;
  const float diagonal[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) s.at(i, i) = diagonal[i];
  return s;
}

LMatrix4 RotationMatrix(int axis, double degrees) {
  // Single precision from here on, so callers should reduce large angles to one turn first.
  float a = static_cast<float>(degrees * 0.01745329251);
  float c = std::cos(a), s = std::sin(a);
  LMatrix4 r;
  switch (axis) {
    case 0:
      r.at(1, 1) = c, r.at(1, 2) = s, r.at(2, 1) = -s, r.at(2, 2) = c;
      break;
    case 1:
      r.at(0, 0) = c, r.at(0, 2) = -s, r.at(2, 0) = s, r.at(2, 2) = c;
      break;
    default:
      r.at(0, 0) = c, r.at(0, 1) = s, r.at(1, 0) = -s, r.at(1, 1) = c;
  }
  return r;
}

LMatrix4 RotateMatrix4XY(double pitch, double yaw) {
  return MultiplyMatrix(RotationMatrix(0, pitch), RotationMatrix(1, yaw));
}

LMatrix4 OrthoMatrix(float l, float r, float b, float t, float n, float f) {
  LMatrix4 o;
  // Together with the fourth row this maps l to -1 and r to 1: for l = -1, r = 3 the scale is 0.5
  // and the shift -0.5.
  o.at(0, 0) = 2 / (r - l);
  o.at(1, 1) = 2 / (t - b);
  o.at(2, 2) = -2 / (f - n);
  o.at(3, 0) = -(r + l) / (r - l);
  o.at(3, 1) = -(t + b) / (t - b);
  o.at(3, 2) = -(f + n) / (f - n);
  o.at(3, 3) = 1;
  return o;
}

LMatrix4 FrustumMatrix(float l, float r, float b, float t, float n, float f) {
  LMatrix4 p;
  // The identity's last 1 must go, since w has to be -z alone for the perspective division.
  for (float& v : p.m) v = 0;
  p.at(0, 0) = 2 * n / (r - l);
  p.at(1, 1) = 2 * n / (t - b);
  p.at(2, 0) = (r + l) / (r - l);
  p.at(2, 1) = (t + b) / (t - b);
  p.at(2, 2) = -(f + n) / (f - n);
  p.at(2, 3) = -1;
  p.at(3, 2) = -2 * f * n / (f - n);
  return p;
}
