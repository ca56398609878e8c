/*
 * Builds 4x4 transforms in place and inverts them. Each scale or rotation step fills a local
 * matrix, which Prepend multiplies onto the left of the caller's matrix through a temporary. For
 * points taken as row vectors, the step added last therefore acts first. Inversion and the corner
 * rotation work directly on their own arrays.
 */
#include "base/math/Matrix4.h"

#include <cmath>
#include <cstring>

namespace {

// The product needs its own array: written straight into matrix, finished elements would enter the
// sums of later ones.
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
      // Row r of a meets column c of b: for r = 1, c = 2 the sum is a[4]b[2] + a[5]b[6] +
      // a[6]b[10] + a[7]b[14].
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  }
  return out;
}

// Multiplying from the left scales rows: sx goes into the first row of matrix and sy into the
// second, while the last row keeps its values.
void ScaleMatrix4(float* matrix, float sx, float sy) {
  const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

// Mixes only rows 1 and 2 of matrix: the new row 1 is c times row 1 plus s times row 2.
void RotateMatrix4X(float* matrix, float angle) {
  float c = cosf(angle), s = sinf(angle);
  const float m[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  Prepend(matrix, m);
}

// Mixes only rows 0 and 2; the minus sign sits in row 0 here, so the new row 0 is c times row 0
// minus s times row 2.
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

// Matches RotateMatrix4's matrix applied to a column (x, y); applied to a row vector, that matrix
// turns the other way. A quarter turn takes (1, 0) to (0, -1).
void RotateQuadCorners(LQuadPoint* quad, float angle) {
  float c = cosf(angle), s = sinf(angle);
  for (int i = 0; i < 4; ++i) {
    // Both old coordinates are kept, because y is computed after x has been overwritten.
    float x = quad[i].x, y = quad[i].y;
    quad[i].x = x * c + y * s;
    quad[i].y = y * c - x * s;
  }
}

// The classical adjugate in single precision; the determinant from the
// first row and the first column of cofactors.
bool InvertMatrix4(float* m) {
  // The cofactors are stored already transposed, so c[4] belongs to m[1]. The separate array keeps
  // m intact for the later products and for the failure return.
  float c[16];
  c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
         m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
         m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
         m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
          m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
         m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
         m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
         m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
          m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
         m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
         m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
          m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
          m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
         m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
         m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
          m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
          m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * c[0] + m[1] * c[4] + m[2] * c[8] + m[3] * c[12];
  // Only an exact 0 or NaN stops here; diag(0.5, 0.5, 1, 1) has determinant 0.25, so its cofactors
  // are multiplied by 4.
  if (det == 0 || std::isnan(det)) return false;
  const float inv = 1.0f / det;
  for (int i = 0; i < 16; ++i) m[i] = c[i] * inv;
  return true;
}

