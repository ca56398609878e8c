/*
 * Builds the perspective matrix that carries the centred unit square onto four given points.
 * BuildCornerPinMatrix finds one basis matrix for the square and one for the target, then joins
 * the second with the adjugate of the first; MapCornerPinPoint applies the result to a point.
 */
#include "effects/kernels/CornerPin.h"

void MultiplyMatrix3(double a[9], const double b[9]) {
  double out[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  for (int k = 0; k < 9; ++k) a[k] = out[k];
}

void AdjugateMatrix3(const double m[9], double out[9]) {
  // Entry (i, j) is the cofactor of m at (j, i).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the indices cyclically gives each cofactor its sign, so no separate sign factor is
      // needed.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      out[3 * i + j] = m[3 * r0 + c0] * m[3 * r1 + c1] - m[3 * r0 + c1] * m[3 * r1 + c0];
    }
}

void BasisToPoints(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                   double out[9]) {
  const double m[9] = {x0, x1, x2, y0, y1, y2, 1, 1, 1};
  double adj[9];
  AdjugateMatrix3(m, adj);
  const double v[3] = {x3, y3, 1};
  double pqr[3];
  // The first three points are the columns of m; pqr weights those columns so that their sum is
  // the fourth point times det(m). No division is needed, as a common scale cancels when dividing
  // by w.
  for (int i = 0; i < 3; ++i) pqr[i] = adj[3 * i] * v[0] + adj[3 * i + 1] * v[1] + adj[3 * i + 2] * v[2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = m[3 * i + j] * pqr[j];
}

LCornerPinMatrix BuildCornerPinMatrix(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                      double y3) {
  double a[9], b[9], adj[9];
  BasisToPoints(-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5, a);
  BasisToPoints(x0, y0, x1, y1, x2, y2, x3, y3, b);
  AdjugateMatrix3(a, adj);
  MultiplyMatrix3(b, adj);
  const double* c = b;
  LCornerPinMatrix out;
  const double rows[16] = {c[0], c[3], 0, c[6], c[1], c[4], 0, c[7], 0, 0, 1, 0, c[2], c[5], 0, c[8]};
  for (int k = 0; k < 16; ++k) out.m[k] = rows[k];
  return out;
}

bool MapCornerPinPoint(const LCornerPinMatrix& matrix, double x, double y, double* outX, double* outY) {
  const double* m = matrix.m;
  const double w = m[3] * x + m[7] * y + m[15];
  // On false the outputs are left unwritten.
  if (w == 0) return false;
  *outX = (m[0] * x + m[4] * y + m[12]) / w;
  *outY = (m[1] * x + m[5] * y + m[13]) / w;
  return true;
}
