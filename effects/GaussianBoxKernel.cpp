/*
 * Approximates a Gaussian with a stack of boxes: InitGaussianBoxKernel picks the radii, measures
 * the curve's mean height on each ring between them, turns the drops between rings into integer
 * weights, and stores these with cleared sums for the blur passes.
 */
#include "effects/GaussianBoxKernel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMaxBoxRadius = 16384.0;

double Gauss(int32_t i, double sigma) {
  return std::pow(2.718281828459045, -(double(i) * i) / (2 * sigma * sigma)) / (2.5066282746310002 * sigma);
}
}  // namespace

void InitGaussianBoxKernel(LGaussianBoxKernel& kernel, double radius, bool fiftyBoxes) {
  kernel.radius = radius;
  double x = std::fabs(radius);
  if (!std::isfinite(x)) x = 0;
  x = std::min(x, kMaxBoxRadius);
  if (x == 0) return;
  int32_t n = fiftyBoxes ? kMaxGaussianBoxes : std::max(4, static_cast<int32_t>(std::ceil(std::pow(x, 0.4))));
  n = std::min(n, kMaxGaussianBoxes);
  int32_t r[kMaxGaussianBoxes];
  // Radii shrink geometrically from x; if two round up to the same value, the set is rebuilt with
  // one box fewer. Radius 10 keeps four boxes of 2, 4, 6 and 10, while radius 2 ends with one.
  for (;;) {
    double f = std::pow(x, 1.0 / n);
    r[n - 1] = static_cast<int32_t>(std::ceil(x));
    double h = x;
    bool merged = false;
    for (int32_t k = n - 2; k >= 0; --k) {
      h *= 1.0 / f;
      r[k] = static_cast<int32_t>(std::ceil(h));
      if (r[k] == r[k + 1]) {
        merged = true;
        break;
      }
    }
    if (!merged || n == 1) break;
    --n;
  }
  double sigma = x / 3;
  double s[kMaxGaussianBoxes];
  double first = Gauss(0, sigma) / 2;
  for (int32_t i = 1; i <= r[0]; ++i) first += Gauss(i, sigma);
  s[0] = first / (r[0] + 0.5);
  for (int32_t k = 1; k < n; ++k) {
    double sum = 0;
    for (int32_t i = r[k - 1] + 1; i <= r[k]; ++i) sum += Gauss(i, sigma);
    s[k] = sum / (r[k] - r[k - 1]);
  }
  int32_t w[kMaxGaussianBoxes];
  int64_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    // The drops add up to s[0], so the weights total 65535 apart from rounding.
    double d = k < n - 1 ? s[k] - s[k + 1] : s[k];
    w[k] = static_cast<int32_t>(d / s[0] * 65535 + 0.5);
    total += w[k];
  }
  if (total > 65535) {
    int32_t largest = 0;
    for (int32_t k = 1; k < n; ++k)
      if (w[k] >= w[largest]) largest = k;
    w[largest] -= static_cast<int32_t>(total - 65535);
  }
  kernel.count = n;
  for (int32_t k = 0; k < n; ++k) {
    kernel.radii[k] = r[k];
    kernel.tapWeights[k] = w[k] / (2 * r[k] + 1);
    kernel.sums[0][k] = kernel.sums[1][k] = kernel.sums[2][k] = 0;
  }
}
