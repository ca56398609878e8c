#include "base/math/Matrix4.h"

#include <cmath>
#include <cstring>

namespace {

void Prepend(float* matrix, const float (&step)[16]) {
  float product[16];
  MultiplyMatrix4(step, product, matrix);
  std::memcpy(matrix, product, sizeof product);
}

}  // namespace

float* MultiplyMatrix4(const float* a, float* out, const float* b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  }
  return out;
}

void ScaleMatrix4(float* matrix, float sx, float sy) {
  const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

void RotateMatrix4X(float* matrix, float angle) {
  float c = cosf(angle), s = sinf(angle);
  const float m[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

void RotateMatrix4Y(float* matrix, float angle) {
  float c = cosf(angle), s = sinf(angle);
  const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

void RotateMatrix4(float* matrix, float angle) {
  float c = cosf(angle), s = sinf(angle);
  const float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

void RotateQuadCorners(LQuadPoint* quad, float angle) {
  float c = cosf(angle), s = sinf(angle);
  for (int i = 0; i < 4; ++i) {
    float x = quad[i].x, y = quad[i].y;
    quad[i].x = x * c + y * s;
    quad[i].y = y * c - x * s;
  }
}
