// The projective transform of the corner-pin (perspective distortion)
// effect: the centred unit square's corners go to four points, top-left,
// top-right, bottom-left, bottom-right. 3 x 3 matrices are nine doubles,
// row-major.
#pragma once

struct LCornerPinMatrix {
  double m[16] = {};  // row-major 4 x 4 for row vectors (x, y, z, 1)
};

// a becomes a x b.
void MultiplyMatrix3(double a[9], const double b[9]);
// The transposed cofactor matrix: det(m) times the inverse.
void AdjugateMatrix3(const double m[9], double out[9]);
// The matrix that takes the projective basis onto the four points.
void BasisToPoints(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                   double out[9]);
// C = B x adj(A) laid out as rows (C00, C10, 0, C20), (C01, C11, 0, C21),
// (0, 0, 1, 0), (C02, C12, 0, C22).
LCornerPinMatrix BuildCornerPinMatrix(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                      double y3);
// A point through the matrix, divided by w; false when w is 0.
bool MapCornerPinPoint(const LCornerPinMatrix& matrix, double x, double y, double* outX, double* outY);
