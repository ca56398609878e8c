#include "frame/SwizzleRows.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PackedRgbPixels.h"
#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

constexpr bool IsBlueFirst(LPixelFormat f) { return f == kPixelBgra32 || f == kPixelBgr24; }

#ifdef RODUVIDO_X86_SIMD

// The byte shuffle that turns four source pixels into four destination
// pixels (0x80 writes a zero, filled with alpha afterwards).
template <LPixelFormat S, LPixelFormat D>
__attribute__((target("ssse3"))) __m128i ShuffleMask() {
  constexpr int sb = static_cast<int>(kPackedBytes<S>);
  constexpr int db = static_cast<int>(kPackedBytes<D>);
  constexpr bool swap = IsBlueFirst(S) != IsBlueFirst(D);
  alignas(16) uint8_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = 0x80;
  for (int p = 0; p < 4; ++p) {
    for (int c = 0; c < 3; ++c) m[p * db + c] = static_cast<uint8_t>(p * sb + (swap ? 2 - c : c));
    if (db == 4 && sb == 4) m[p * db + 3] = static_cast<uint8_t>(p * sb + 3);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// Four pixels held in the low 12 bytes (3-byte layout) or all 16 bytes.
// Sixteen pixels of a 3-byte row are exactly three 16-byte words.
__attribute__((target("ssse3"))) inline void SplitThreeWords(const uint8_t* p, __m128i g[4]) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  g[0] = a;
  g[1] = _mm_alignr_epi8(b, a, 12);
  g[2] = _mm_alignr_epi8(c, b, 8);
  g[3] = _mm_srli_si128(c, 4);
}

__attribute__((target("ssse3"))) inline void JoinThreeWords(uint8_t* p, const __m128i g[4]) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(g[0], _mm_slli_si128(g[1], 12)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_or_si128(_mm_srli_si128(g[1], 4), _mm_slli_si128(g[2], 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm_or_si128(_mm_srli_si128(g[2], 8), _mm_slli_si128(g[3], 4)));
}

// Sixteen pixels a step while sixteen remain, reading and writing exactly
// their bytes; then four a step: a 3-byte source is read 16 bytes at a
// time there, so that loop runs only while six pixels (18 bytes) remain,
// and 3-byte results are stored as 8 + 4 bytes, never past the four
// pixels. The rest goes through the plain converter.
template <LPixelFormat S, LPixelFormat D>
__attribute__((target("ssse3"))) void SwizzleRowSsse3(uint8_t* dst, const uint8_t* src, size_t width) {
  constexpr size_t sb = kPackedBytes<S>;
  constexpr size_t db = kPackedBytes<D>;
  constexpr size_t minLeft = sb == 3 ? 6 : 4;
  const __m128i mask = ShuffleMask<S, D>();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  size_t x = 0;
  for (; width - x >= 16; x += 16) {
    __m128i g[4];
    if constexpr (sb == 3) {
      SplitThreeWords(src + x * sb, g);
    } else {
      for (int k = 0; k < 4; ++k) g[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * sb + 16 * k));
    }
    for (int k = 0; k < 4; ++k) {
      g[k] = _mm_shuffle_epi8(g[k], mask);
      if constexpr (sb == 3 && db == 4) g[k] = _mm_or_si128(g[k], alpha);
    }
    if constexpr (db == 3) {
      JoinThreeWords(dst + x * db, g);
    } else {
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * db + 16 * k), g[k]);
    }
  }
  for (; width - x >= minLeft; x += 4) {
    __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * sb)), mask);
    if constexpr (db == 4) {
      if constexpr (sb == 3) v = _mm_or_si128(v, alpha);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * db), v);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * db), v);
      uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
      std::memcpy(dst + x * db + 8, &last, 4);
    }
  }
  if (x < width) PackedRgbRow<S, D>(dst + x * db, src + x * sb, width - x);
}

// BGRA32 <-> RGBA32 with SSE2 masks and shifts, four pixels per step.
inline __m128i SwapRedBlue(__m128i v) {
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i swap = _mm_set1_epi32(0x00FF00FF);
  __m128i rb = _mm_and_si128(v, swap);
  rb = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
  return _mm_or_si128(_mm_and_si128(v, keep), rb);
}

void SwapRedBlueRowSse2(uint8_t* dst, const uint8_t* src, size_t width) {
  size_t x = 0;
  for (; width - x >= 4; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), SwapRedBlue(v));
  }
  if (x < width) PackedRgbRow<kPixelBgra32, kPixelRgba32>(dst + x * 4, src + x * 4, width - x);
}

// Index of a code among the four that take part: 0 BGRA32, 1 BGR24, 2 RGBA32, 3 RGB24.
int SwizzleIndex(LPixelFormat f) {
  switch (f) {
    case kPixelBgra32: return 0;
    case kPixelBgr24: return 1;
    case kPixelRgba32: return 2;
    case kPixelRgb24: return 3;
    default: return -1;
  }
}

// [source index][destination index]; the diagonal stays empty.
const RowConverter kSsse3Routines[4][4] = {
    {nullptr, &SwizzleRowSsse3<kPixelBgra32, kPixelBgr24>, &SwizzleRowSsse3<kPixelBgra32, kPixelRgba32>,
     &SwizzleRowSsse3<kPixelBgra32, kPixelRgb24>},
    {&SwizzleRowSsse3<kPixelBgr24, kPixelBgra32>, nullptr, &SwizzleRowSsse3<kPixelBgr24, kPixelRgba32>,
     &SwizzleRowSsse3<kPixelBgr24, kPixelRgb24>},
    {&SwizzleRowSsse3<kPixelRgba32, kPixelBgra32>, &SwizzleRowSsse3<kPixelRgba32, kPixelBgr24>, nullptr,
     &SwizzleRowSsse3<kPixelRgba32, kPixelRgb24>},
    {&SwizzleRowSsse3<kPixelRgb24, kPixelBgra32>, &SwizzleRowSsse3<kPixelRgb24, kPixelBgr24>,
     &SwizzleRowSsse3<kPixelRgb24, kPixelRgba32>, nullptr},
};

#endif  // RODUVIDO_X86_SIMD

}  // namespace

RowConverter FindSwizzleRowConverter(LPixelFormat destination, LPixelFormat source) {
#ifdef RODUVIDO_X86_SIMD
  int s = SwizzleIndex(source);
  int d = SwizzleIndex(destination);
  if (s < 0 || d < 0 || s == d) return nullptr;
  const LCpuFeatures& cpu = GetCpuFeatures();
  if (cpu.ssse3) return kSsse3Routines[s][d];
  bool fourByteSwap = (s == 0 && d == 2) || (s == 2 && d == 0);
  if (cpu.sse2 && fourByteSwap) return &SwapRedBlueRowSse2;
#endif
  return nullptr;
}

bool LImageBuffer::TrySwizzleRows(const LImageBuffer& source) {
  RowConverter row = FindSwizzleRowConverter(format, source.format);
  // The routine walks the source's width in both rows, so the sizes must agree.
  if (!row || width != source.width || height != source.height) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, *this)) return false;
  for (int64_t y = 0; y < s.height; ++y) row(d.Row(0, y), s.Row(0, y), static_cast<size_t>(s.width));
  return true;
}
