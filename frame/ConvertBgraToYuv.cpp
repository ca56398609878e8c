#include "frame/ConvertBgraToYuv.h"

#include <cstring>

#include "frame/RgbToYuvFamilies.h"
#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

#ifdef RODUVIDO_X86_SIMD

// Sums of neighbouring 32-bit lanes: [a0 + a1, a2 + a3, b0 + b1, b2 + b3].
inline __m128i PairSums(__m128i a, __m128i b) {
  __m128 x = _mm_castsi128_ps(a), y = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Y of 8 pixels held as four registers of two pixels' B, G, R, A words.
template <const LRgbToYuvMatrix& M>
inline void StoreLuma(uint8_t* y, const __m128i p[4]) {
  const __m128i k = _mm_set_epi16(0, M.yr, M.yg, M.yb, 0, M.yr, M.yg, M.yb);
  const __m128i offset = _mm_set1_epi32(M.yOffset);
  __m128i lo = PairSums(_mm_madd_epi16(p[0], k), _mm_madd_epi16(p[1], k));
  __m128i hi = PairSums(_mm_madd_epi16(p[2], k), _mm_madd_epi16(p[3], k));
  lo = _mm_srai_epi32(_mm_add_epi32(lo, offset), 10);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, offset), 10);
  __m128i y16 = _mm_packs_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(y), _mm_packus_epi16(y16, y16));
}

// Two BGRA32 rows into two Y rows and one chroma row, 8 pixels (4 blocks)
// a step by multiply-add, the rest by the scalar rows. The results are the
// scalar ones: every sum is exact in 32 bits and the stored chroma byte is
// the low byte of the shifted term plus 128, as the scalar code stores it.
template <const LRgbToYuvMatrix& M>
void BgraRowsToI420Sse2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                        int64_t width) {
  if (!s1) {
    RgbRowsToI420<kPixelBgra32, M>(s0, s1, y0, y1, cb, cr, width);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i kc = _mm_set_epi16(0, M.crr, M.crg, M.crb, 0, M.cbr, M.cbg, M.cbb);
  const __m128i round = _mm_set1_epi32(2047);
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  int64_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m128i a[4], b[4];
    for (int h = 0; h < 2; ++h) {
      __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 4 * x + 16 * h));
      __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 4 * x + 16 * h));
      a[2 * h] = _mm_unpacklo_epi8(ra, zero);
      a[2 * h + 1] = _mm_unpackhi_epi8(ra, zero);
      b[2 * h] = _mm_unpacklo_epi8(rb, zero);
      b[2 * h + 1] = _mm_unpackhi_epi8(rb, zero);
    }
    StoreLuma<M>(y0 + x, a);
    StoreLuma<M>(y1 + x, b);
    // Block k: the four pixels' channel sums in both halves, then one
    // multiply-add gives its Cb and Cr terms in two parts each.
    __m128i m[4];
    for (int k = 0; k < 4; ++k) {
      __m128i sum = _mm_add_epi16(a[k], b[k]);
      sum = _mm_add_epi16(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
      m[k] = _mm_madd_epi16(sum, kc);
    }
    __m128i c01 = _mm_srai_epi32(_mm_add_epi32(PairSums(m[0], m[1]), round), 12);  // Cb0 Cr0 Cb1 Cr1
    __m128i c23 = _mm_srai_epi32(_mm_add_epi32(PairSums(m[2], m[3]), round), 12);
    __m128i c = _mm_and_si128(_mm_add_epi16(_mm_packs_epi32(c01, c23), c128), lowByte);
    c = _mm_packus_epi16(c, c);  // bytes Cb0 Cr0 Cb1 Cr1 Cb2 Cr2 Cb3 Cr3
    __m128i split = _mm_packus_epi16(_mm_and_si128(c, lowByte), _mm_srli_epi16(c, 8));
    int32_t cbs = _mm_cvtsi128_si32(split);
    int32_t crs = _mm_cvtsi128_si32(_mm_srli_si128(split, 8));
    std::memcpy(cb + x / 2, &cbs, 4);
    std::memcpy(cr + x / 2, &crs, 4);
  }
  if (x < width) RgbRowsToI420<kPixelBgra32, M>(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, cb + x / 2, cr + x / 2, width - x);
}

#endif

template <const LRgbToYuvMatrix& M>
LRgbRowsToI420 BgraRowsToI420() {
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) return &BgraRowsToI420Sse2<M>;
#endif
  return &RgbRowsToI420<kPixelBgra32, M>;
}

}  // namespace

template <>
bool ConvertRgbToYuy2<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToYuy2<kPixelBgra32>(dst, src);
}

template <>
bool ConvertRgbToI420Limited<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<kPixelBgra32, kBt601LimitedFromRgb>(dst, src, BgraRowsToI420<kBt601LimitedFromRgb>());
}

template <>
bool ConvertRgbToI420Full<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<kPixelBgra32, kBt601FullFromRgb>(dst, src, BgraRowsToI420<kBt601FullFromRgb>());
}

bool ConvertBgra32ToYuy2(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToYuy2<kPixelBgra32>(dst, src);
}

bool ConvertBgra32ToI420Limited(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToI420Limited<kPixelBgra32>(dst, src);
}

bool ConvertBgra32ToI420Full(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToI420Full<kPixelBgra32>(dst, src);
}

namespace {

constexpr float kBlackLuma = 0.0627451f;     // 16 / 255
constexpr float kNeutralChroma = 0.5019608f;  // 128 / 255

}  // namespace

void ColorToNormalizedChroma(int r, int g, int b, float* cb, float* cr) {
  *cb = static_cast<float>(886 * (b + 256) - 299 * r - 587 * g) * 2.2130748e-6f;
  *cr = static_cast<float>(701 * (r + 256) - 114 * b - 587 * g) * 2.7971246e-6f;
}

void ColorToNormalizedYuv(int r, int g, int b, float* y, float* cb, float* cr) {
  if (r == 0 && g == 0 && b == 0) {
    *y = kBlackLuma;
    *cb = *cr = kNeutralChroma;
    return;
  }
  *y = static_cast<float>(299 * r + 587 * g + 114 * b) * 3.921569e-6f * 0.85882354f + kBlackLuma;
  if (r == g && g == b) {
    *cb = *cr = kNeutralChroma;
    return;
  }
  float fullCb, fullCr;
  ColorToNormalizedChroma(r, g, b, &fullCb, &fullCr);
  *cb = fullCb * 224.0f * 0.003921569f + kBlackLuma;
  *cr = fullCr * 224.0f * 0.003921569f + kBlackLuma;
}
