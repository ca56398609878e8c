/*
 * Rebuilds samples by adding each residual value to a prediction made from the samples just before
 * it. The kernels work in place and in order, since each result is history for the next, so the
 * caller must have stored `order` warm-up samples before `s`. A count of zero writes nothing.
 */
#include "audio/flac/FlacPrediction.h"

namespace {
// Keeps the low 32 bits: 2147483648 becomes -2147483648.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
}  // namespace

// The orders continue a constant, a line, a parabola or a cubic through the last samples; order 0
// predicts zero and merely copies.
void RestoreFixed(int32_t* s, const int32_t* r, int32_t count, int order) {
  switch (order) {
    case 0:
      for (int32_t i = 0; i < count; ++i) s[i] = r[i];
      break;
    case 1:
      for (int32_t i = 0; i < count; ++i) s[i] = Wrap(int64_t{r[i]} + s[i - 1]);
      break;
    case 2:
      // After 7 and 10, a residual of 1 gives 1 + 20 - 7 = 14.
      for (int32_t i = 0; i < count; ++i) s[i] = Wrap(int64_t{r[i]} + 2 * int64_t{s[i - 1]} - s[i - 2]);
      break;
    case 3:
      for (int32_t i = 0; i < count; ++i)
        s[i] = Wrap(int64_t{r[i]} + 3 * (int64_t{s[i - 1]} - s[i - 2]) + s[i - 3]);
      break;
    // Order 4: DecodeSubframe passes nothing above it.
    default:
      for (int32_t i = 0; i < count; ++i)
        s[i] = Wrap(int64_t{r[i]} + 4 * (int64_t{s[i - 1]} + s[i - 3]) - 6 * int64_t{s[i - 2]} - s[i - 4]);
      break;
  }
}

namespace {
// A fixed order unrolls the sum; the results are those of the loop below.
template <int N>
void RestoreLpcOfOrder(int32_t* s, const int32_t* r, int32_t count, const int32_t* qlp, int shift) {
  uint32_t q[N];
  for (int j = 0; j < N; ++j) q[j] = static_cast<uint32_t>(qlp[j]);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t sum = 0;
    const int32_t* history = s + i - 1;
    // Coefficient 0 belongs to the newest sample, so the history is walked backwards.
    for (int j = 0; j < N; ++j) sum += q[j] * static_cast<uint32_t>(history[-j]);
    // The sum turns signed before the shift so that its sign is kept: -5 >> 1 is -3, rounding
    // down. The final addition is unsigned again and wraps.
    s[i] = static_cast<int32_t>(static_cast<uint32_t>(r[i]) + static_cast<uint32_t>(static_cast<int32_t>(sum) >> shift));
  }
}
}  // namespace

void RestoreLpc(int32_t* s, const int32_t* r, int32_t count, const int32_t* qlp, int order, int shift) {
  switch (order) {
    case 1: return RestoreLpcOfOrder<1>(s, r, count, qlp, shift);
    case 2: return RestoreLpcOfOrder<2>(s, r, count, qlp, shift);
    case 3: return RestoreLpcOfOrder<3>(s, r, count, qlp, shift);
    case 4: return RestoreLpcOfOrder<4>(s, r, count, qlp, shift);
    case 5: return RestoreLpcOfOrder<5>(s, r, count, qlp, shift);
    case 6: return RestoreLpcOfOrder<6>(s, r, count, qlp, shift);
    case 7: return RestoreLpcOfOrder<7>(s, r, count, qlp, shift);
    case 8: return RestoreLpcOfOrder<8>(s, r, count, qlp, shift);
    case 9: return RestoreLpcOfOrder<9>(s, r, count, qlp, shift);
    case 10: return RestoreLpcOfOrder<10>(s, r, count, qlp, shift);
    case 11: return RestoreLpcOfOrder<11>(s, r, count, qlp, shift);
    case 12: return RestoreLpcOfOrder<12>(s, r, count, qlp, shift);
    // Orders 13 to 32 take the general loop.
    default: break;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t sum = 0;
    const int32_t* history = s + i - 1;
    for (int j = 0; j < order; ++j) sum += static_cast<uint32_t>(qlp[j]) * static_cast<uint32_t>(history[-j]);
    s[i] = static_cast<int32_t>(static_cast<uint32_t>(r[i]) + static_cast<uint32_t>(static_cast<int32_t>(sum) >> shift));
  }
}

// Only the stored result is cut to 32 bits; the sum is shifted at full width, which keeps high
// bits that RestoreLpc would lose.
void RestoreLpcWide(int32_t* s, const int32_t* r, int32_t count, const int32_t* qlp, int order, int shift) {
  for (int32_t i = 0; i < count; ++i) {
    int64_t sum = 0;
    const int32_t* history = s + i - 1;
    // Products of 32-bit values fit; 32 of them can still leave 64 bits in
    // theory, so the sum wraps rather than overflows.
    for (int j = 0; j < order; ++j)
      sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(int64_t{qlp[j]} * history[-j]));
    s[i] = Wrap(int64_t{r[i]} + (sum >> shift));
  }
}
