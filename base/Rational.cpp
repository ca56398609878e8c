#include "base/Rational.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

using Wide = __int128;

Wide Abs(Wide v) { return v < 0 ? -v : v; }

Wide Gcd(Wide a, Wide b) {
  while (b != 0) {
    Wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Best approximation of num / den (den > 0) with both terms at most limit:
// the last convergent inside the limit, or the semiconvergent beyond it when
// that is nearer.
LRational Reduce(int64_t num, int64_t den, int64_t limit) {
  bool negative = num < 0;
  Wide n = Abs(num), d = den;
  Wide g = Gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  Wide p0 = 0, q0 = 1, p1 = 1, q1 = 0;  // convergents h(k-2)/k(k-2), h(k-1)/k(k-1)
  if (n <= limit && d <= limit) {
    p1 = n;
    q1 = d;
    d = 0;
  }
  while (d != 0) {
    Wide x = n / d;
    Wide rest = n - d * x;
    Wide p2 = x * p1 + p0, q2 = x * q1 + q0;
    if (p2 > limit || q2 > limit) {
      // The largest step that stays inside the limit; keep it only when it
      // is nearer than the last convergent.
      if (p1) x = (limit - p0) / p1;
      if (q1 && (limit - q0) / q1 < x) x = (limit - q0) / q1;
      if (d * (2 * x * q1 + q0) > n * q1) {
        p1 = x * p1 + p0;
        q1 = x * q1 + q0;
      }
      break;
    }
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    n = d;
    d = rest;
  }
  int32_t p = static_cast<int32_t>(p1), q = static_cast<int32_t>(q1);
  return {negative ? -p : p, q};
}

}  // namespace

LRational DoubleToRational(double value) {
  if (std::isnan(value)) return {0, 0};
  if (std::fabs(value) > static_cast<double>(INT_MAX) + 3) return {value < 0 ? -1 : 1, 0};
  int exponent;
  std::frexp(value, &exponent);
  exponent = exponent - 1 > 0 ? exponent - 1 : 0;
  int64_t den = int64_t{1} << (61 - exponent);
  return Reduce(std::llrint(value * static_cast<double>(den)), den, kRationalLimit);
}

int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, int mode) {
  if (c <= 0) return INT64_MIN;
  Wide product = static_cast<Wide>(a) * b;
  Wide q = product / c, r = product % c;
  if (r != 0) {
    Wide away = product < 0 ? -1 : 1;
    switch (mode) {
      case kRoundTowardZero:
        break;
      case kRoundAwayFromZero:
        q += away;
        break;
      case kRoundDown:
        if (product < 0) q -= 1;
        break;
      case kRoundUp:
        if (product > 0) q += 1;
        break;
      default:
        if (2 * Abs(r) >= c) q += away;
        break;
    }
  }
  if (q > INT64_MAX || q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}
