#include "frame/YuvToBgraBlock.h"

#include <cstring>

#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RODUVIDO_X86_SIMD 1
#endif

namespace {

template <const LYuvToRgb5Bit& M>
void BlockPlain(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                const uint8_t* y1) {
  for (int x = 0; x < 8; ++x) {
    YuvToBgr5Bit(M, dst0 + 4 * x, y0[x], cb[x / 2], cr[x / 2]);
    YuvToBgr5Bit(M, dst1 + 4 * x, y1[x], cb[x / 2], cr[x / 2]);
    dst0[4 * x + 3] = 255;
    dst1[4 * x + 3] = 255;
  }
}

#ifdef RODUVIDO_X86_SIMD

inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Every intermediate stays within signed 16 bits (largest magnitude about
// 17100), so 16-bit lanes and a saturating pack give the scalar results.
template <const LYuvToRgb5Bit& M>
void BlockSse2(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
               const uint8_t* y1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c128 = _mm_set1_epi16(128);
  __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(Load4(cb), zero), c128);
  __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(Load4(cr), zero), c128);
  u = _mm_unpacklo_epi16(u, u);  // each chroma sample serves two pixels
  v = _mm_unpacklo_epi16(v, v);
  const __m128i round = _mm_set1_epi16(16);
  __m128i rC = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(M.rCr)), round);
  __m128i gC = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(M.gCb)), _mm_mullo_epi16(v, _mm_set1_epi16(M.gCr))), round);
  __m128i bC = _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(M.bCb)), round);
  const __m128i yOff = _mm_set1_epi16(M.yOffset);
  const __m128i yScale = _mm_set1_epi16(M.yScale);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  const uint8_t* ys[2] = {y0, y1};
  uint8_t* ds[2] = {dst0, dst1};
  for (int row = 0; row < 2; ++row) {
    __m128i y = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ys[row])), zero);
    __m128i yt = _mm_mullo_epi16(_mm_sub_epi16(y, yOff), yScale);
    __m128i r = _mm_srai_epi16(_mm_add_epi16(yt, rC), 5);
    __m128i g = _mm_srai_epi16(_mm_add_epi16(yt, gC), 5);
    __m128i b = _mm_srai_epi16(_mm_add_epi16(yt, bC), 5);
    __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ds[row]), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ds[row] + 16), _mm_unpackhi_epi16(bg, ra));
  }
}

#endif

}  // namespace

void I420LimitedToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr,
                            const uint8_t* y0, const uint8_t* y1) {
  FindYuvBlockKernel(false)(dst0, dst1, cb, cr, y0, y1);
}

void I420FullToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                         const uint8_t* y1) {
  FindYuvBlockKernel(true)(dst0, dst1, cb, cr, y0, y1);
}

LYuvBlockKernel FindYuvBlockKernel(bool fullRange) {
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) return fullRange ? &BlockSse2<kBt601Full5Bit> : &BlockSse2<kBt601Limited5Bit>;
#endif
  return fullRange ? &BlockPlain<kBt601Full5Bit> : &BlockPlain<kBt601Limited5Bit>;
}
