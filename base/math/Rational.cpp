#include "base/math/Rational.h"

#include <climits>
#include <cmath>
#include <type_traits>

namespace {

using Wide = __int128;

template <typename T>
T Euclid(T a, T b) {
  while (b != 0) {
    // -1 divides everything; this also keeps INT64_MIN % -1 from trapping.
    T t = std::is_signed_v<T> && b == static_cast<T>(-1) ? 0 : a % b;
    a = b;
    b = t;
  }
  return a;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// The 32-bit term of a magnitude (terms up to 2^32 - 1 wrap, as the
// bounded reduction allows), negated in unsigned arithmetic.
int32_t Signed(uint64_t magnitude, bool negative) {
  uint32_t v = static_cast<uint32_t>(magnitude);
  return static_cast<int32_t>(negative ? 0u - v : v);
}

// n / d (d > 0 after reduction, or the 0/0 and k/0 forms) brought to lowest
// terms; when a term passes maximum, the last continued-fraction convergent
// whose terms fit. True only for the exact fraction.
bool BoundedFraction(uint64_t n, uint64_t d, uint64_t maximum, uint64_t* outN, uint64_t* outD) {
  uint64_t g = d ? Euclid(d, n % d) : n;
  if (g) {
    n /= g;
    d /= g;
  }
  if (n <= maximum && d <= maximum) {
    *outN = n;
    *outD = d;
    return true;
  }
  // Convergents: previous p1/q1 starts as 1/0, current p0/q0 as the whole part.
  Wide p1 = 1, q1 = 0, p0 = n / d, q0 = 1;
  if (p0 > maximum) {
    *outN = 1;
    *outD = 0;
    return false;
  }
  for (;;) {
    if (q0 > maximum) {
      p0 = p1;
      q0 = q1;
      break;
    }
    uint64_t rest = n % d;
    if (rest == 0) break;
    n = d;
    d = rest;
    Wide x = n / d;
    Wide p = x * p0 + p1, q = x * q0 + q1;
    p1 = p0;
    q1 = q0;
    p0 = p;
    q0 = q;
    if (p0 > maximum) {
      p0 = p1;
      q0 = q1;
      break;
    }
  }
  *outN = static_cast<uint64_t>(p0);
  *outD = static_cast<uint64_t>(q0);
  return false;
}

}  // namespace

uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) { return Euclid(a, b); }

int64_t GreatestCommonDivisor64(int64_t a, int64_t b) { return Euclid(a, b); }

void ReduceRational(LRational& value) {
  // Magnitudes, so that a negative term is reduced like its positive twin.
  uint32_t n = static_cast<uint32_t>(Magnitude(value.numerator));
  uint32_t d = static_cast<uint32_t>(Magnitude(value.denominator));
  uint32_t g = d ? GreatestCommonDivisor(d, n % d) : n;
  // A divisor past INT32_MAX (only from INT32_MIN terms) is left alone.
  if (g == 0 || g > static_cast<uint32_t>(INT32_MAX)) return;
  value.numerator /= static_cast<int32_t>(g);
  value.denominator /= static_cast<int32_t>(g);
}

bool ReduceRationalBounded(int64_t numerator, int64_t denominator, int64_t maximum, int32_t* outNumerator,
                           int32_t* outDenominator) {
  uint64_t limit = maximum == 0 ? 4294967295u : Magnitude(maximum);
  if (limit > 4294967295u) limit = 4294967295u;  // the outputs hold 32 bits
  bool negative = (numerator < 0) != (denominator < 0);
  uint64_t n, d;
  bool exact = BoundedFraction(Magnitude(numerator), Magnitude(denominator), limit, &n, &d);
  *outNumerator = Signed(n, negative);
  *outDenominator = static_cast<int32_t>(d);
  return exact;
}

LRational DoubleToRational(double value) {
  if (std::isnan(value)) return {0, 0};
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  // Past 2^61 the scaled value would not fit; the whole part alone exceeds
  // the bound there, which gives 1/0.
  if (magnitude > 2305843009213693952.0) return {negative ? -1 : 1, 0};
  int k = static_cast<int>(std::log(magnitude + 1e-20) * 1.4426950408889634);
  if (k < 0) k = 0;
  uint64_t scale = uint64_t{1} << (61 - k);
  uint64_t n = static_cast<uint64_t>(magnitude * static_cast<double>(scale) + 0.5);
  uint64_t rn, rd;
  BoundedFraction(n, scale, kRationalLimit, &rn, &rd);
  return {Signed(rn, negative), static_cast<int32_t>(rd)};
}

LRational MultiplyRational(LRational& first, LRational second) {
  int64_t n = static_cast<int64_t>(first.numerator) * second.numerator;
  int64_t d = static_cast<int64_t>(first.denominator) * second.denominator;
  if (d == 0) {
    first = {0, 1};
    return first;
  }
  bool negative = (n < 0) != (d < 0);
  uint64_t rn, rd;
  BoundedFraction(Magnitude(n), Magnitude(d), INT32_MAX, &rn, &rd);
  first = {Signed(rn, negative), static_cast<int32_t>(rd)};
  return first;
}

int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, int mode) {
  if (c <= 0) return 0;
  if (a == INT64_MIN) a = -INT64_MAX;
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
        if (2 * (r < 0 ? -r : r) >= c) q += away;
        break;
    }
  }
  if (q > INT64_MAX || q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}
