/*
 * Tests an image for full opacity and scales its colours by their alpha. Both passes walk the rows
 * by a stride in bytes, with alpha as the fourth byte of each pixel. Where SSE2 is there it takes
 * whole groups of pixels, and the plain loop finishes the row from the same x, so the widths need
 * not be multiples of a group. An image without pixels counts as opaque.
 */
#include "platform/gdi/PixelRows.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool GdiRowsOpaque(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + stride * y;
    int32_t x = 0;
    uint32_t all = 0xFFFFFFFFu;
#ifdef __SSE2__
    // Alpha is 255 only with all its bits set, so a single clear bit in any pixel survives the
    // ANDs and fails the row.
    __m128i acc = _mm_set1_epi32(-1);
    for (; x + 16 <= width; x += 16) {
      __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16)));
      __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 32)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 48)));
      acc = _mm_and_si128(acc, _mm_and_si128(a, b));
    }
    __m128i alpha = _mm_srli_epi32(acc, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) != 0xFFFF) return false;
#endif
    for (; x < width; ++x) all &= row[4 * x + 3] | 0xFFFFFF00u;
    if ((all & 0xFF) != 0xFF) return false;
  }
  return true;
}

// Each pixel is read before it is written, so the input and output may be the same rows with the
// same stride.
void GdiPremultiplyRows(const uint8_t* in, int64_t inStride, uint8_t* out, int64_t outStride, int32_t width,
                        int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = in + inStride * y;
    uint8_t* dst = out + outStride * y;
    int32_t x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
      __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      // Selector 0xFF repeats the fourth word, the alpha, across all four channels of its pixel.
      __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
      __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
      __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(lo, alo), round);
      __m128i thi = _mm_add_epi16(_mm_mullo_epi16(hi, ahi), round);
      // Divides by 255 with rounding and without overflow: the largest sum, 65153 + 254, fits 16
      // bits. For colour 200 and alpha 128, t is 25728, and (25728 + 100) >> 8 is 100.
      tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
      thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
      __m128i p = _mm_packus_epi16(tlo, thi);
      // The multiplication also scaled alpha by itself, so the original alpha is put back.
      p = _mm_or_si128(_mm_andnot_si128(alphaMask, p), _mm_and_si128(alphaMask, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), p);
    }
#endif
    for (; x < width; ++x) {
      const uint8_t* p = src + 4 * x;
      uint8_t* q = dst + 4 * x;
      uint32_t a = p[3];
      for (int c = 0; c < 3; ++c) {
        uint32_t t = p[c] * a + 128;
        q[c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
      }
      q[3] = static_cast<uint8_t>(a);
    }
  }
}
