// Envelope alignment scores through FFT cross-correlation.
#include "project/sequence/EnvelopeCorrelation.h"

#include <cmath>
#include <complex>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

using Complex = std::complex<double>;

// In-place radix-2 transform of n (a power of two) values; inverse unscaled.
void Transform(Complex* x, uint64_t n, bool inverse) {
  // Puts the values in bit-reversed order: j counts along with i, but carries from the top bit
  // down. For n = 8, i = 1 pairs with j = 4 and i = 3 with j = 6. Swapping only when i < j keeps a
  // pair from being swapped back.
  for (uint64_t i = 1, j = 0; i < n; ++i) {
    uint64_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Joins finished transforms of len / 2 values into ones of len values, doubling until the whole
  // array is one transform.
  for (uint64_t len = 2; len <= n; len <<= 1) {
    // The direction changes only the sign of the angle. A forward and inverse pass leaves values n
    // times too large, which the callers divide out.
    const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double>(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (uint64_t i = 0; i < n; i += len) {
      Complex w(1.0, 0.0);
      for (uint64_t k = 0; k < len / 2; ++k) {
        const Complex u = x[i + k], v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

// Works on sums multiplied by n, whose scale cancels in the quotient. For 1, 2, 3 against 2, 4, 6:
// va = 6, vb = 24, the numerator is 84 - 72 = 12, and 12 / sqrt(144) = 1. The absolute value lets
// opposite movement score as high as equal movement.
double CorrelationFromSums(double n, double sa, double sb, double saa, double sbb, double sab) {
  if (n < 1.0) return 0.0;
  const double va = n * saa - sa * sa, vb = n * sbb - sb * sb;
  if (va <= 0.0 || vb <= 0.0) return 0.0;
  return std::fabs((n * sab - sa * sb) / std::sqrt(va * vb));
}

bool ScoreEnvelopeOffsets(const uint8_t* a, int64_t h, const uint8_t* b, int64_t g, LArray<double>& scores) {
  scores.used = 0;
  // Nothing to score is a success with an empty list, not a failure.
  if (h <= 0 || g < h) return true;
  const int64_t m = h / 2;
  // For h = 4 and g = 10, m is 2 and count 11, so k runs from -2 to 8; at both ends two entries
  // still overlap.
  const int64_t count = (g - h) + 2 * m + 1;

  // products[k + h - 1] = sum over i of a[i] * b[i + k], through one transform
  // of a reversed against b.
  uint64_t n = 1;
  while (n < static_cast<uint64_t>(h + g)) n <<= 1;
  // n is at least h + g, longer than the full product of h + g - 1 terms, so the circular
  // transform cannot wrap one lag onto another.
  auto* fa = static_cast<Complex*>(AllocIfMemoryAvailable(n * sizeof(Complex)));
  auto* fb = static_cast<Complex*>(AllocIfMemoryAvailable(n * sizeof(Complex)));
  // Both prefix arrays interleave two series: slot 2i holds the sum of the first i entries, slot
  // 2i + 1 the sum of their squares.
  auto* prefix = static_cast<int64_t*>(AllocIfMemoryAvailable(static_cast<uint64_t>(g + 1) * 2 * sizeof(int64_t)));
  auto* prefixA = static_cast<int64_t*>(AllocIfMemoryAvailable(static_cast<uint64_t>(h + 1) * 2 * sizeof(int64_t)));
  bool ok = fa && fb && prefix && prefixA;
  if (ok) {
    scores.SetCapacity(static_cast<uint64_t>(count));
    ok = scores.items != nullptr;
  }
  if (ok) {
    for (uint64_t i = 0; i < n; ++i) {
      fa[i] = Complex(i < static_cast<uint64_t>(h) ? a[h - 1 - static_cast<int64_t>(i)] : 0, 0);
      fb[i] = Complex(i < static_cast<uint64_t>(g) ? b[i] : 0, 0);
    }
    Transform(fa, n, false);
    Transform(fb, n, false);
    // Multiplying the transforms convolves the series; because a was stored reversed, the result
    // is a correlation.
    for (uint64_t i = 0; i < n; ++i) fa[i] *= fb[i];
    Transform(fa, n, true);

    // Sums and sums of squares of both series, as prefix sums.
    prefix[0] = prefix[1] = 0;
    for (int64_t i = 0; i < g; ++i) {
      prefix[2 * (i + 1)] = prefix[2 * i] + b[i];
      prefix[2 * (i + 1) + 1] = prefix[2 * i + 1] + int64_t{b[i]} * b[i];
    }
    prefixA[0] = prefixA[1] = 0;
    for (int64_t i = 0; i < h; ++i) {
      prefixA[2 * (i + 1)] = prefixA[2 * i] + a[i];
      prefixA[2 * (i + 1) + 1] = prefixA[2 * i + 1] + int64_t{a[i]} * a[i];
    }
    for (int64_t j = 0; j < count; ++j) {
      const int64_t k = j - m;
      // The range of a's entries that have a partner in b. Adding k gives b's range, so one prefix
      // difference per sum yields each overlap without walking it.
      const int64_t from = k < 0 ? -k : 0, to = std::min(h, g - k);
      // The entries are whole numbers: rounding removes the transform's error.
      const double sab = std::round(fa[k + h - 1].real() / static_cast<double>(n));
      const double sa = static_cast<double>(prefixA[2 * to] - prefixA[2 * from]);
      const double saa = static_cast<double>(prefixA[2 * to + 1] - prefixA[2 * from + 1]);
      const double sb = static_cast<double>(prefix[2 * (to + k)] - prefix[2 * (from + k)]);
      const double sbb = static_cast<double>(prefix[2 * (to + k) + 1] - prefix[2 * (from + k) + 1]);
      scores[scores.used++] = CorrelationFromSums(static_cast<double>(to - from), sa, sb, saa, sbb, sab);
    }
  }
  CheckedFree(fa);
  CheckedFree(fb);
  CheckedFree(prefix);
  CheckedFree(prefixA);
  return ok;
}

bool SlidingDotProducts(const float* a, int64_t na, const float* b, int64_t nb, int64_t step, LArray<double>& out) {
  out.used = 0;
  if (na <= 0 || nb < na || step <= 0) return true;
  const int64_t span = nb - na;  // sample lags 0 .. span
  // For na = 4, nb = 10 and step = 3 the span is 6, which gives 3 results, at lags 0, 3 and 6.
  const uint64_t lags = static_cast<uint64_t>(span / step) + 1;
  out.SetCapacity(lags);
  if (!out.items) return false;
  // The blocks below add their shares to these entries, so they must start at zero.
  for (uint64_t j = 0; j < lags; ++j) out[j] = 0.0;
  out.used = lags;

  int64_t block = 4096;
  while (block < span) block <<= 1;
  // n need only cover block + span, although the product is longer: what wraps around lands below
  // index len - 1, and only indexes len - 1 to len - 1 + span are read.
  uint64_t n = 1;
  while (n < static_cast<uint64_t>(block + span)) n <<= 1;
  auto* fa = static_cast<Complex*>(AllocIfMemoryAvailable(n * sizeof(Complex)));
  auto* fb = static_cast<Complex*>(AllocIfMemoryAvailable(n * sizeof(Complex)));
  const bool ok = fa && fb;
  for (int64_t p = 0; ok && p < na; p += block) {
    const int64_t len = std::min(block, na - p);
    // a's block reversed against b from p, so that index len - 1 + d holds
    // the sum for lag d.
    for (uint64_t i = 0; i < n; ++i) {
      const auto si = static_cast<int64_t>(i);
      fa[i] = Complex(si < len ? a[p + len - 1 - si] : 0.0f, 0.0);
      // The last index read is p + len + span - 1, which stays below na + span = nb.
      fb[i] = Complex(si < len + span ? b[p + si] : 0.0f, 0.0);
    }
    Transform(fa, n, false);
    Transform(fb, n, false);
    for (uint64_t i = 0; i < n; ++i) fa[i] *= fb[i];
    Transform(fa, n, true);
    for (uint64_t j = 0; j < lags; ++j)
      out[j] += fa[len - 1 + static_cast<int64_t>(j) * step].real() / static_cast<double>(n);
  }
  CheckedFree(fa);
  CheckedFree(fb);
  // On failure the zeroed entries are dropped, so they cannot pass for results.
  if (!ok) out.used = 0;
  return ok;
}
