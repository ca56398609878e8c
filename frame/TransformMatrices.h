// Matrix helpers of the 3D drawing paths: the perspective projection of
// glFrustum (16 floats, column-major) and pre-multiplied scale and rotation
// of 4 x 4 row-major transforms.
#pragma once

// Writes the projection and returns far - near.
float SetFrustum(float matrix[16], float left, float right, float bottom, float top, float nearPlane, float farPlane);
// matrix = diag(sx, sy, 1, 1) x matrix.
void PreScale(double matrix[16], double sx, double sy);
// matrix = R x matrix, R rows (cos, sin, 0, 0), (-sin, cos, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
void PreRotate(double matrix[16], double radians);
