// The point transform of the page-turning transition: a point of the page
// bent around a cone whose apex lies 1.01 below the origin, then turned by
// the rotation angle. Angles in radians.
#pragma once

// Bends (x, y) in place and returns the depth z (also stored in *z). A point
// at the apex, or a cone angle whose sine is 0 (a flat page), is left as it
// is with depth 0. arcsine lets the GPU mesh use its own approximation;
// null takes std::asin.
float PageCurlPoint(float* x, float* y, float* z, float theta, float phi, float (*arcsine)(float) = nullptr);
