/*
 * Finds a point's distance from the cone's apex, converts its sideways angle into an angle around
 * the cone, and rotates the bent point about the y axis.
 */
#include "gpu/PageCurlPoint.h"

#include <cmath>

float PageCurlPoint(float* x, float* y, float* z, float theta, float phi, float (*arcsine)(float)) {
  *z = 0;
  const float radius = std::sqrt(*x * *x + (*y + 1.01f) * (*y + 1.01f));
  const float sinT = std::sin(theta);
  // sin theta = 0 would divide by zero below: the page is flat.
  if (radius == 0 || sinT == 0) return 0;
  const float cosT = std::cos(theta);
  const float ratio = *x / radius;
  // A point with x = 0 gets beta 0 and stays at depth 0.
  const float beta = (arcsine ? arcsine(ratio) : std::asin(ratio)) / sinT;
  const float r = radius * sinT;
  const float x1 = r * std::sin(beta);
  float z1 = r * (1 - std::cos(beta));
  *y = radius - 1.01f - z1 * sinT;
  z1 *= cosT;
  *x = x1 * std::cos(phi) - z1 * std::sin(phi);
  *z = x1 * std::sin(phi) + z1 * std::cos(phi);
  return *z;
}
