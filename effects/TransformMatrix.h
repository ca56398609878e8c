// Row-vector 4 x 4 float matrices of the transform nodes (a point is
// (x, y, z, 1) times the matrix, translation in the fourth row), with the
// orthographic and perspective projections they draw through.
#pragma once

struct LMatrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int column) { return m[row * 4 + column]; }
  float at(int row, int column) const { return m[row * 4 + column]; }
};

// The product a . b (b acts after a on a row vector).
LMatrix4 MultiplyMatrix(const LMatrix4& a, const LMatrix4& b);
LMatrix4 TranslationMatrix(float x, float y, float z);
LMatrix4 ScalingMatrix(float x, float y, float z);
// Rotation by degrees (converted with 0.01745329251) about axis 0 x, 1 y,
// 2 z; about z a positive angle turns counter-clockwise with y up.
LMatrix4 RotationMatrix(int axis, double degrees);
// A turn of pitch degrees about x, then yaw degrees about y.
LMatrix4 RotateMatrix4XY(double pitch, double yaw);
// The orthographic projection of (left, right, bottom, top, near, far).
LMatrix4 OrthoMatrix(float l, float r, float b, float t, float n, float f);
// The frustum of (left, right, bottom, top, near, far).
LMatrix4 FrustumMatrix(float l, float r, float b, float t, float n, float f);
