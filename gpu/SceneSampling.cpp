/*
 * Bilinear filtering of one BGRA row in integer arithmetic, split so that the vertical blend is
 * done once per source byte and its result reused by the output pixels that share it. MixSceneRows
 * must fill the mixed row first, at the same indices as the source bytes, since SampleSceneRow's
 * starts index straight into it. Vector loops take the bulk of a row and scalar loops finish it
 * with the same rounding, so a pixel's value doesn't depend on which loop made it.
 */
#include "gpu/SceneSampling.h"


#ifdef __SSE2__
#include <immintrin.h>

namespace {

// 32 bytes a step where the processor has AVX2.
__attribute__((target("avx2"))) int32_t MixRowsAvx2(const uint8_t* row0, const uint8_t* row1, int32_t a, int32_t k,
                                                    int32_t end, uint16_t* mixed) {
  // Returns the first index not done, leaving fewer than 16 bytes to the caller.
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i w0 = _mm256_set1_epi16(static_cast<int16_t>(256 - a)), w1 = _mm256_set1_epi16(static_cast<int16_t>(a));
  for (; k + 16 <= end; k += 16) {
    __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + k)));
    __m256i q = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + k)));
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(p, w0), _mm256_mullo_epi16(q, w1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + k), _mm256_srli_epi16(_mm256_add_epi16(sum, one), 1));
  }
  return k;
}

// Static initialisation can run early, so the CPU data is set up before it is queried.
const bool g_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

}  // namespace
#endif

// Mixed values are 128 times the byte scale: bytes 100 and 200 with a = 64 give (19200 + 12800 +
// 1) >> 1 = 16000, which is 125 x 128. The largest is 32640, so differences between two of them
// still fit a signed 16-bit lane.
void MixSceneRows(const uint8_t* row0, const uint8_t* row1, int32_t a, int32_t first, int32_t count,
                  uint16_t* mixed) {
  int32_t k = first, end = first + count;
#ifdef __SSE2__
  if (g_avx2) k = MixRowsAvx2(row0, row1, a, k, end, mixed);
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  const __m128i w0 = _mm_set1_epi16(static_cast<int16_t>(256 - a)), w1 = _mm_set1_epi16(static_cast<int16_t>(a));
  // Sums stay below 65536, so the 16-bit lanes need no sign.
  for (; k + 16 <= end; k += 16) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + k));
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + k));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w0),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), w1));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w0),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), w1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + k), _mm_srli_epi16(_mm_add_epi16(lo, one), 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + k + 8), _mm_srli_epi16(_mm_add_epi16(hi, one), 1));
  }
#endif
  for (; k < end; ++k) mixed[k] = static_cast<uint16_t>((row0[k] * (256 - a) + row1[k] * a + 1) >> 1);
}

void SampleSceneRow(const uint16_t* mixed, const int32_t* starts, const int16_t* weights, int32_t count,
                    uint8_t* out) {
  int32_t x = 0;
#ifdef __SSE2__
  // Two pixels a step: m_i + (m_j - m_i) x a / 256 in 16-bit lanes, the
  // product's high half taking (a x 128) as the multiplier.
  const __m128i round = _mm_set1_epi16(64);
  auto two = [&](int32_t at) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + starts[at]));
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + starts[at + 1]));
    // Each load holds two neighbouring texels; this regroups them into both pixels' first texels
    // and both pixels' second ones.
    __m128i left = _mm_unpacklo_epi64(p, q), right = _mm_unpackhi_epi64(p, q);
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + at * 4));
    __m128i step = _mm_mulhi_epi16(_mm_sub_epi16(right, left), w);
    // Weights are a x 128 because a x 256 would overflow int16_t; doubling the step makes up the
    // missing factor of two.
    __m128i value = _mm_add_epi16(left, _mm_add_epi16(step, step));
    return _mm_srli_epi16(_mm_add_epi16(value, round), 7);
  };
  for (; x + 4 <= count; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(two(x), two(x + 2)));
#endif
  for (; x < count; ++x) {
    const uint16_t* m = mixed + starts[x];
    int32_t w = weights[x * 4];
    for (int k = 0; k < 4; ++k) {
      // From 12800 to 25600 with w = 8192 the step is 1600, giving (12800 + 3200 + 64) >> 7 = 125.
      // Negative differences round down, as in the vector lanes.
      int32_t step = ((m[4 + k] - m[k]) * w) >> 16;
      out[x * 4 + k] = static_cast<uint8_t>((m[k] + 2 * step + 64) >> 7);
    }
  }
}
