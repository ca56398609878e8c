// 4x4 float transform matrices (row-major: element [r][c] at index 4r + c)
// built step by step by effects, transitions, vector drawing and scenes: the
// product, the scale and rotation steps, and the rotation of a quad's corners.
#pragma once

// out = a × b (out[r][c] = Σk a[r][k] × b[k][c]); out must be a third matrix.
float* MultiplyMatrix4(const float* a, float* out, const float* b);

// Replaces the matrix by its inverse; false, the matrix unchanged, when the
// determinant is 0 or not a number.
bool InvertMatrix4(float* m);

// Each step prepends its matrix M: matrix = M × matrix. Angles in radians.
// Scale: diag(sx, sy, 1, 1).
void ScaleMatrix4(float* matrix, float sx, float sy);
// About x: rows [1 0 0 0], [0 c s 0], [0 -s c 0], [0 0 0 1].
void RotateMatrix4X(float* matrix, float angle);
// About y: rows [c 0 -s 0], [0 1 0 0], [s 0 c 0], [0 0 0 1].
void RotateMatrix4Y(float* matrix, float angle);
// About z: rows [c s 0 0], [-s c 0 0], [0 0 1 0], [0 0 0 1].
void RotateMatrix4(float* matrix, float angle);

struct LQuadPoint {
  float x, y;
};

// In place for the four corners: x' = x c + y s, y' = y c - x s.
void RotateQuadCorners(LQuadPoint* quad, float angle);
