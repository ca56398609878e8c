// 4×4 float matrices of the SVG code: row-major, points as row vectors
// (x' = x·m0 + y·m4 + m12, y' = x·m1 + y·m5 + m13).
#pragma once

struct LGpMatrix;
struct LGpPointF;

void SetIdentityMatrix4(float* m);
bool IsIdentityMatrix4(const float* m);
// out = a × b: a applied to a point first, then b. out may alias either.
void ComposeSvgMatrix(const float* a, const float* b, float* out);
// The 2-D part (entries 0, 1, 4, 5, 12, 13) as a GDI+ matrix.
LGpMatrix SvgMatrixTo2d(const float* m);
LGpPointF MapSvgPoint(const float* m, float x, float y);
