/*
 * Builds, tests and composes 4×4 matrices, and applies their 2-D part to points or hands it to
 * GDI+.
 */
#include "image/svg/SvgMatrix.h"

#include <cmath>
#include <cstring>

#include "base/math/Matrix4.h"
#include "platform/gdi/GdiPlus.h"

void SetIdentityMatrix4(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1;
}

bool IsIdentityMatrix4(const float* m) {
  // Entries 0, 5, 10 and 15 form the diagonal. The comparison is exact, so a matrix off by mere
  // rounding is not an identity.
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

void ComposeSvgMatrix(const float* a, const float* b, float* out) {
  float r[16];
  MultiplyMatrix4(a, r, b);
  std::memcpy(out, r, sizeof r);
}

LGpMatrix SvgMatrixTo2d(const float* m) {
  LGpMatrix g;
  g.m[0] = m[0];
  g.m[1] = m[1];
  g.m[2] = m[4];
  g.m[3] = m[5];
  g.m[4] = m[12];
  g.m[5] = m[13];
  return g;
}

LGpPointF MapSvgPoint(const float* m, float x, float y) {
  return {x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
}
