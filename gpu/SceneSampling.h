// The bilinear sampling of the scene renderer, in one fixed-point form for
// both paths: the two rows blended into 15-bit channels by 8-bit weights,
// then the two columns. The rectangle path blends whole rows once and
// samples them; triangles sample texel by texel.
#pragma once

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A bilinear tap along one axis: the two texel indices (times 4, for BGRA)
// and the weight of the second, 0 to 255; j is i + 4 whenever a is above 0.
struct LSceneTap {
  int32_t i, j, a;
};

inline LSceneTap MakeSceneTap(float coordinate, int32_t size) {
  float f = coordinate * size - 0.5f;
  f = f > 0.0f ? f : 0.0f;  // also takes NaN to 0
  float top = float(size - 1);
  f = f < top ? f : top;
  int32_t i = static_cast<int32_t>(f);
  int32_t a = static_cast<int32_t>((f - i) * 256 + 0.5f);
  if (a >= 256) {  // rounds onto the next texel
    i = i + 1 < size ? i + 1 : size - 1;
    a = 0;
  }
  return {i * 4, a ? (i + 1) * 4 : i * 4, a};
}
// The tap of a texel position less half a texel in 32.32 fixed point.
inline LSceneTap FixedSceneTap(int64_t position, int32_t size) {
  int64_t r = (position + (int64_t(1) << 23)) >> 24;  // in 1/256 texels
  int64_t top = int64_t(size - 1) << 8;
  r = r < 0 ? 0 : r > top ? top : r;
  int32_t i = static_cast<int32_t>(r >> 8), a = static_cast<int32_t>(r & 255);
  return {i * 4, a ? (i + 1) * 4 : i * 4, a};
}

// Point sampling: the texel the coordinate falls in (weight 0), and the
// texel nearest a 32.32 fixed-point position less half a texel.
inline LSceneTap PointSceneTap(float coordinate, int32_t size) {
  float f = coordinate * size;
  f = f > 0.0f ? f : 0.0f;  // also takes NaN to 0
  int32_t i = f < float(size - 1) ? static_cast<int32_t>(f) : size - 1;
  return {i * 4, i * 4, 0};
}
inline LSceneTap FixedPointSceneTap(int64_t position, int32_t size) {
  int64_t i = (position + (int64_t(1) << 31)) >> 32;
  i = i < 0 ? 0 : i > size - 1 ? size - 1 : i;
  return {static_cast<int32_t>(i) * 4, static_cast<int32_t>(i) * 4, 0};
}

// mixed[k] = (row0[k] x (256 - a) + row1[k] x a + 1) / 2 for bytes
// first .. first + count - 1.
void MixSceneRows(const uint8_t* row0, const uint8_t* row1, int32_t a, int32_t first, int32_t count,
                  uint16_t* mixed);
// BGRA pixels from the mixed row: pixel x blends the texels at starts[x]
// and starts[x] + 4 by weights[4x] / 256 (the weight repeated for the four
// channels). The mixed row needs 8 readable entries past every start.
void SampleSceneRow(const uint16_t* mixed, const int32_t* starts, const int16_t* weights, int32_t count,
                    uint8_t* out);

// One BGRA texel from rows r0 and r1 (the vertical tap's rows) at the
// horizontal tap, the vertical weight ay (0 to 255).
inline void SampleSceneTexel(const uint8_t* r0, const uint8_t* r1, const LSceneTap& tx, int32_t ay, uint8_t out[4]) {
#ifdef __SSE2__
  auto texels = [&](const uint8_t* row) {
    int32_t p, q;
    std::memcpy(&p, row + tx.i, 4);
    std::memcpy(&q, row + tx.j, 4);
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(p), _mm_cvtsi32_si128(q)), _mm_setzero_si128());
  };
  __m128i top = _mm_mullo_epi16(texels(r0), _mm_set1_epi16(static_cast<int16_t>(256 - ay)));
  __m128i bottom = _mm_mullo_epi16(texels(r1), _mm_set1_epi16(static_cast<int16_t>(ay)));
  __m128i mixed = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), _mm_set1_epi16(1)), 1);
  __m128i right = _mm_unpackhi_epi64(mixed, mixed);
  __m128i step = _mm_mulhi_epi16(_mm_sub_epi16(right, mixed), _mm_set1_epi16(static_cast<int16_t>(tx.a * 128)));
  __m128i value = _mm_add_epi16(_mm_add_epi16(mixed, _mm_add_epi16(step, step)), _mm_set1_epi16(64));
  value = _mm_srli_epi16(value, 7);
  int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(value, value));
  std::memcpy(out, &packed, 4);
#else
  for (int k = 0; k < 4; ++k) {
    int32_t left = (r0[tx.i + k] * (256 - ay) + r1[tx.i + k] * ay + 1) >> 1;
    int32_t right = (r0[tx.j + k] * (256 - ay) + r1[tx.j + k] * ay + 1) >> 1;
    int32_t step = ((right - left) * tx.a * 128) >> 16;
    out[k] = static_cast<uint8_t>((left + 2 * step + 64) >> 7);
  }
#endif
}
