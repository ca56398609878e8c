#include "frame/YuvToBgraBlock.h"

#include <cstring>

#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

template <const LYuvToRgb5Bit& M>
void BlocksPlain(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                 const uint8_t* y1, int64_t blocks) {
  for (int64_t x = 0; x < 8 * blocks; ++x) {
    YuvToBgr5Bit(M, dst0 + 4 * x, y0[x], cb[x / 2], cr[x / 2]);
    YuvToBgr5Bit(M, dst1 + 4 * x, y1[x], cb[x / 2], cr[x / 2]);
    dst0[4 * x + 3] = 255;
    dst1[4 * x + 3] = 255;
  }
}

#ifdef RODUVIDO_X86_SIMD

// A constant the compiler may not see through: it would otherwise turn each
// multiplication into a longer chain of shifts and adds.
inline __m128i Opaque(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The chroma terms of 8 samples (rounding folded in), each for two pixels:
// lo serves pixels 0..7, hi pixels 8..15.
struct LChroma16 {
  __m128i rLo, rHi, gLo, gHi, bLo, bHi;
};

template <const LYuvToRgb5Bit& M>
inline LChroma16 ChromaTerms(__m128i u, __m128i v) {
  // The rounding and the luma offset's share go into the chroma terms, so
  // that a pixel needs only its luma product added.
  const __m128i round = _mm_set1_epi16(static_cast<int16_t>(16 - M.yOffset * M.yScale));
  __m128i r = _mm_add_epi16(_mm_mullo_epi16(v, Opaque(_mm_set1_epi16(M.rCr))), round);
  __m128i g = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(u, Opaque(_mm_set1_epi16(M.gCb))),
                                          _mm_mullo_epi16(v, Opaque(_mm_set1_epi16(M.gCr)))),
                            round);
  __m128i b = _mm_add_epi16(_mm_mullo_epi16(u, Opaque(_mm_set1_epi16(M.bCb))), round);
  return {_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r), _mm_unpacklo_epi16(g, g),
          _mm_unpackhi_epi16(g, g), _mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)};
}

// yScale x Y; a power of two scale is a shift.
template <const LYuvToRgb5Bit& M>
inline __m128i LumaProduct(__m128i y) {
  if constexpr (M.yScale == 32) return _mm_slli_epi16(y, 5);
  return _mm_mullo_epi16(y, Opaque(_mm_set1_epi16(M.yScale)));
}

template <const LYuvToRgb5Bit& M>
inline __m128i ChannelOf(__m128i yt, __m128i c) {
  return _mm_srai_epi16(_mm_add_epi16(yt, c), 5);
}

// B, G, R and alpha bytes of 16 pixels, in order, stored as 64 bytes.
inline void StoreSixteen(uint8_t* dst, __m128i b, __m128i g, __m128i r) {
  __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i raLo = _mm_unpacklo_epi8(r, alpha), raHi = _mm_unpackhi_epi8(r, alpha);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bgLo, raLo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bgLo, raLo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_unpacklo_epi16(bgHi, raHi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), _mm_unpackhi_epi16(bgHi, raHi));
}

// 16 pixels of one row from 16 Y bytes and the chroma terms of their 8
// samples. Every intermediate stays within signed 16 bits (largest
// magnitude about 17100, with the luma offset moved into the chroma terms),
// so 16-bit lanes and a saturating pack give the scalar results.
template <const LYuvToRgb5Bit& M>
inline void RowOfSixteen(uint8_t* dst, __m128i y8, const LChroma16& c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = LumaProduct<M>(_mm_unpacklo_epi8(y8, zero));
  __m128i hi = LumaProduct<M>(_mm_unpackhi_epi8(y8, zero));
  __m128i b = _mm_packus_epi16(ChannelOf<M>(lo, c.bLo), ChannelOf<M>(hi, c.bHi));
  __m128i g = _mm_packus_epi16(ChannelOf<M>(lo, c.gLo), ChannelOf<M>(hi, c.gHi));
  __m128i r = _mm_packus_epi16(ChannelOf<M>(lo, c.rLo), ChannelOf<M>(hi, c.rHi));
  StoreSixteen(dst, b, g, r);
}

// 8 pixels of one row (a single block's row), the same arithmetic.
template <const LYuvToRgb5Bit& M>
inline void RowOfEight(uint8_t* dst, __m128i y8, const LChroma16& c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i yt = LumaProduct<M>(_mm_unpacklo_epi8(y8, zero));
  __m128i b = _mm_packus_epi16(ChannelOf<M>(yt, c.bLo), zero);
  __m128i g = _mm_packus_epi16(ChannelOf<M>(yt, c.gLo), zero);
  __m128i r = _mm_packus_epi16(ChannelOf<M>(yt, c.rLo), zero);
  __m128i bg = _mm_unpacklo_epi8(b, g);
  __m128i ra = _mm_unpacklo_epi8(r, _mm_set1_epi8(static_cast<char>(0xFF)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}

// Two blocks a step where there are two (8 chroma samples, 16 pixels per
// row), then a single block (4 samples).
template <const LYuvToRgb5Bit& M>
void BlocksSse2(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                const uint8_t* y1, int64_t blocks) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c128 = _mm_set1_epi16(128);
  int64_t k = 0;
  for (; k + 2 <= blocks; k += 2, dst0 += 64, dst1 += 64, cb += 8, cr += 8, y0 += 16, y1 += 16) {
    __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), c128);
    __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), c128);
    LChroma16 c = ChromaTerms<M>(u, v);
    RowOfSixteen<M>(dst0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0)), c);
    RowOfSixteen<M>(dst1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1)), c);
  }
  if (k < blocks) {
    __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(LoadFourBytes(cb), zero), c128);
    __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(LoadFourBytes(cr), zero), c128);
    LChroma16 c = ChromaTerms<M>(u, v);
    RowOfEight<M>(dst0, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0)), c);
    RowOfEight<M>(dst1, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1)), c);
  }
}

#endif

}  // namespace

void I420LimitedToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr,
                            const uint8_t* y0, const uint8_t* y1) {
  FindYuvBlockKernel(false)(dst0, dst1, cb, cr, y0, y1, 1);
}

void I420FullToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                         const uint8_t* y1) {
  FindYuvBlockKernel(true)(dst0, dst1, cb, cr, y0, y1, 1);
}

LYuvBlockKernel FindYuvBlockKernel(bool fullRange) {
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) return fullRange ? &BlocksSse2<kBt601Full5Bit> : &BlocksSse2<kBt601Limited5Bit>;
#endif
  return fullRange ? &BlocksPlain<kBt601Full5Bit> : &BlocksPlain<kBt601Limited5Bit>;
}
