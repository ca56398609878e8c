/*
 * Converts between YUV layouts by moving samples, and between limited and full range by mapping
 * each sample. Every entry checks formats, obtains both buffers' planes and then works row by row;
 * some first allocate the destination. The YUY2 directions choose an SSE2 or a plain row function
 * once per image, and the SSE2 ones leave their remaining pixels to the plain one. Chroma is
 * halved both ways, so luma row y goes with chroma row y / 2.
 */
#include "frame/ConvertYuv.h"

#include <algorithm>
#include <cstring>

#include "frame/ConvertYuvToRgb.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/SplitChromaPairs.h"
#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

// ---- I420 -> YUY2 ----

// One YUY2 row from a Y row and the chroma rows; the last Y of an odd width
// is repeated into the group's second place.
void PlanarRowToYuy2Plain(uint8_t* d, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t x,
                          int64_t width) {
  // x must start even, since each step writes one four-byte group for two pixels. Width 5 ends
  // with x = 4, which writes bytes 8 to 11 as Y4 Cb2 Y4 Cr2, so the row needs 12 bytes rather than
  // 10.
  for (; x < width; x += 2) {
    d[2 * x] = y[x];
    d[2 * x + 1] = cb[x / 2];
    d[2 * x + 2] = x + 1 < width ? y[x + 1] : y[x];
    d[2 * x + 3] = cr[x / 2];
  }
}

#ifdef RODUVIDO_X86_SIMD
// 16 pixels a step: Y interleaved with the interleaved chroma.
void PlanarRowToYuy2Sse2(uint8_t* d, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t width) {
  int64_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    // Eight Cb and eight Cr bytes become Cb0 Cr0 Cb1 Cr1 and so on; interleaving Y with that gives
    // Y0 Cb0 Y1 Cr0, the YUY2 order.
    __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm_unpacklo_epi8(yv, uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x + 16), _mm_unpackhi_epi8(yv, uv));
  }
  // x is a multiple of 16 here, so the plain loop starts on a whole group.
  PlanarRowToYuy2Plain(d, y, cb, cr, x, width);
}
#endif

using LPlanarRowToYuy2 = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int64_t);

// Fixes the start at 0 so that the plain version has the same signature as the SSE2 one.
void PlanarRowToYuy2PlainAll(uint8_t* d, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t width) {
  PlanarRowToYuy2Plain(d, y, cb, cr, 0, width);
}

LPlanarRowToYuy2 FindPlanarRowToYuy2() {
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) return &PlanarRowToYuy2Sse2;
#endif
  return &PlanarRowToYuy2PlainAll;
}

// ---- YUY2 -> I420 ----

// A first row of a pair: Y, and chroma from this row. cr of a last group
// that the row does not hold comes from the group before.
void Yuy2RowToPlanarPlain(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* s, int64_t x, int64_t width,
                          bool lastGroupInRow) {
  // A null cb marks the second row of a pair: only its luma is stored, and cr is not touched.
  for (; x + 2 <= width; x += 2) {
    y[x] = s[2 * x];
    y[x + 1] = s[2 * x + 2];
    if (cb) {
      cb[x / 2] = s[2 * x + 1];
      cr[x / 2] = s[2 * x + 3];
    }
  }
  if (x < width) {
    y[x] = s[2 * x];
    if (cb) {
      cb[x / 2] = s[2 * x + 1];
      // For width 3 in a 6-byte row, x is 2 and the last group holds only s[4] and s[5]. Its Cr
      // would be s[7], past the row, so s[3] from the group before is used. Width 1 has no group
      // before and takes the neutral 128.
      cr[x / 2] = lastGroupInRow ? s[2 * x + 3] : x >= 2 ? s[2 * x - 1] : 128;
    }
  }
}

#ifdef RODUVIDO_X86_SIMD
// 16 pixels a step: even bytes are Y, odd bytes the chroma pairs, which are
// split again by mask and shift.
void Yuy2RowToPlanarSse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* s, int64_t width,
                         bool lastGroupInRow) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  int64_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x + 16));
    // The mask leaves words of at most 255, so the saturating pack keeps every Y byte unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x),
                     _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    if (!cb) continue;
    // Shifting by 8 keeps the odd bytes, giving Cb Cr pairs in order; the same mask and shift then
    // part them into eight bytes each.
    __m128i uv = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    __m128i u = _mm_packus_epi16(_mm_and_si128(uv, low), _mm_setzero_si128());
    __m128i v = _mm_packus_epi16(_mm_srli_epi16(uv, 8), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + x / 2), u);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + x / 2), v);
  }
  Yuy2RowToPlanarPlain(y, cb, cr, s, x, width, lastGroupInRow);
}
#endif

using LYuy2RowToPlanar = void (*)(uint8_t*, uint8_t*, uint8_t*, const uint8_t*, int64_t, bool);

void Yuy2RowToPlanarPlainAll(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* s, int64_t width, bool last) {
  Yuy2RowToPlanarPlain(y, cb, cr, s, 0, width, last);
}

LYuy2RowToPlanar FindYuy2RowToPlanar() {
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) return &Yuy2RowToPlanarSse2;
#endif
  return &Yuy2RowToPlanarPlainAll;
}

// ---- range changes ----

// Walks the three planes of two equal-sized I420 images with one sample map each.
template <typename LumaMap, typename ChromaMap>
bool MapI420(LImageBuffer& dst, const LImageBuffer& src, LumaMap luma, ChromaMap chroma) {
  // Neither image is allocated or resized here, and the format codes are not compared with each
  // other. The maps receive the bytes as int32_t, so they may go below zero before they clamp or
  // narrow.
  if (dst.width != src.width || dst.height != src.height) return false;
  if (!IsI420PixelFormat(src.format) || !IsI420PixelFormat(dst.format)) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  for (int64_t y = 0; y < s.height; ++y) {
    const uint8_t* in = s.Row(0, y);
    uint8_t* out = d.Row(0, y);
    for (int64_t x = 0; x < s.width; ++x) out[x] = luma(in[x]);
  }
  for (int p = 1; p <= 2; ++p) {
    for (int64_t y = 0; y < s.chromaRows; ++y) {
      const uint8_t* in = s.Row(p, y);
      uint8_t* out = d.Row(p, y);
      for (int64_t x = 0; x < s.chromaWidth; ++x) out[x] = chroma(in[x]);
    }
  }
  return true;
}

}  // namespace

bool ConvertI420LimitedToYuy2(LImageBuffer& dst, const LImageBuffer& src) {
  if (dst.width != src.width || dst.height != src.height) return false;
  if (src.format != kPixelI420 || dst.format != kPixelYuy2) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src)) return false;
  // Allocation waits until the source is known to be readable. A destination that already has
  // memory keeps it, and the stride check below then decides whether its rows can take the padded
  // last group.
  if (!dst.store) dst.Allocate(dst.Format());
  if (!GetImagePlanes(d, dst) || d.stride[0] < Yuy2RowBytes(d.width)) return false;
  LPlanarRowToYuy2 row = FindPlanarRowToYuy2();
  // Rows 0 and 1 both read chroma row 0, rows 2 and 3 chroma row 1.
  for (int64_t y = 0; y < s.height; ++y) row(d.Row(0, y), s.Row(0, y), s.Row(1, y / 2), s.Row(2, y / 2), s.width);
  return true;
}

bool ConvertYuy2ToI420Limited(LImageBuffer& dst, const LImageBuffer& src) {
  if (dst.width != src.width || dst.height != src.height) return false;
  if (src.format != kPixelYuy2 || dst.format != kPixelI420) return false;
  // An image without rows counts as converted, before its planes are asked for.
  if (src.height < 1) return true;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  bool lastGroupInRow = s.stride[0] >= Yuy2RowBytes(s.width);
  LYuy2RowToPlanar row = FindYuy2RowToPlanar();
  for (int64_t y = 0; y < s.height; ++y) {
    // Chroma is taken from even rows alone, not averaged over the pair; odd rows pass null
    // pointers.
    bool first = (y & 1) == 0;
    row(d.Row(0, y), first ? d.Row(1, y / 2) : nullptr, first ? d.Row(2, y / 2) : nullptr, s.Row(0, y), s.width,
        lastGroupInRow);
  }
  return true;
}

bool ConvertNv12ToI420Limited(LImageBuffer& dst, const LImageBuffer& src) {
  if (!src.store || src.format != kPixelNv12 || src.width <= 0 || src.height <= 0) return false;
  LImageFormat f;
  f.Set(kPixelI420, src.width, src.height);
  // The destination takes the source's size whatever it was before, so there is no size check; its
  // planes can only be fetched after this.
  dst.AllocateAligned(f);
  LImagePlanes s, d;
  if (!GetImagePlanes(d, dst) || !GetImagePlanesForRead(s, src)) return false;
  uint64_t w = static_cast<uint64_t>(s.width);
  // One copy for the whole plane works only when neither image pads its rows; otherwise each row
  // is copied by itself.
  if (s.stride[0] == d.stride[0] && s.stride[0] == w) {
    std::memcpy(d.plane[0], s.plane[0], w * static_cast<uint64_t>(s.height));
  } else {
    for (int64_t y = 0; y < s.height; ++y) std::memcpy(d.Row(0, y), s.Row(0, y), w);
  }
  // The width is given in Cb Cr pairs, so each source row supplies twice that many bytes.
  SplitChromaPairsBest(s.plane[1], d.plane[1], d.plane[2], static_cast<uint32_t>(d.chromaRows),
                       static_cast<uint64_t>(d.chromaWidth), s.stride[1], d.stride[1], d.stride[2]);
  return true;
}

bool ConvertI420LimitedToFull(LImageBuffer& dst, const LImageBuffer& src) {
  // The pointer sits 1024 entries into the table so that negative results can index it. Luma 0
  // gives (1192 * -16 + 512) >> 10 = -19 and luma 255 gives 278, while 16 and 235 land on 0 and
  // 255. Chroma runs from -17 to 272.
  const uint8_t* clamp = YuvClampTable.data() + 1024;
  return MapI420(
      dst, src, [clamp](int32_t y) { return clamp[(1192 * (y - 16) + 512) >> 10]; },
      [clamp](int32_t c) { return clamp[((1161 * (c - 128) + 512) >> 10) + 128]; });
}

// The constants fold in the offset and the rounding half: 16896 = 16 * 1024 + 512 and 131584 = 128
// * 1024 + 512. Luma 0..255 maps to 16..235 and chroma to 15..240, so the sums stay positive and
// fit a byte.
bool ConvertI420FullToLimited(LImageBuffer& dst, const LImageBuffer& src) {
  return MapI420(
      dst, src, [](int32_t y) { return static_cast<uint8_t>((879 * y + 16896) >> 10); },
      [](int32_t c) { return static_cast<uint8_t>((903 * (c - 128) + 131584) >> 10); });
}

bool ConvertI420ToNv12(LImageBuffer& dst, const LImageBuffer& src) {
  if (src.format != kPixelI420) return false;
  LImagePlanes s;
  if (!GetImagePlanesForRead(s, src)) return false;
  // NV12 keeps its luma rows in an even count already; the even stride
  // gives the padding column.
  int64_t evenWidth = (s.width + 1) & ~int64_t{1};
  int64_t evenHeight = (s.height + 1) & ~int64_t{1};
  // The format keeps the true size; only the stride is passed as even. The source planes were
  // fetched first, so an unreadable source leaves the destination alone.
  dst.Allocate(LImageFormat(kPixelNv12, src.width, src.height), static_cast<uint64_t>(evenWidth));
  LImagePlanes d;
  if (!GetImagePlanes(d, dst)) return false;
  // For a 5 x 3 picture this writes four rows of six bytes: row 3 repeats row 2, and column 5
  // repeats column 4.
  for (int64_t y = 0; y < evenHeight; ++y) {
    uint8_t* out = d.Row(0, y);
    std::memcpy(out, s.Row(0, std::min(y, s.height - 1)), static_cast<size_t>(s.width));
    if (evenWidth > s.width) out[s.width] = out[s.width - 1];
  }
  for (int64_t y = 0; y < d.chromaRows; ++y) {
    uint8_t* out = d.Row(1, y);
    const uint8_t* cb = s.Row(1, y);
    const uint8_t* cr = s.Row(2, y);
    for (int64_t x = 0; x < d.chromaWidth; ++x) {
      out[2 * x] = cb[x];
      out[2 * x + 1] = cr[x];
    }
  }
  return true;
}

bool CopyNv12CenteredToI420(LImageBuffer& dst, const LImageBuffer& src) {
  if (src.format != kPixelNv12 || !IsI420PixelFormat(dst.format)) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  // At most one of the two offsets is nonzero. They are rounded up to even so that half of each is
  // a whole chroma position: 1910 columns in 1920 give 5, rounded to 6, which still leaves room
  // for all 1910.
  auto offsets = [](int64_t dstSize, int64_t srcSize, int64_t& dstOff, int64_t& srcOff) {
    dstOff = dstSize > srcSize ? (dstSize - srcSize) / 2 : 0;
    srcOff = dstSize > srcSize ? 0 : (srcSize - dstSize) / 2;
    dstOff = (dstOff + 1) & ~int64_t{1};
    srcOff = (srcOff + 1) & ~int64_t{1};
  };
  int64_t dx, sx, dy, sy;
  offsets(d.width, s.width, dx, sx);
  offsets(d.height, s.height, dy, sy);
  // Counts are bounded by what lies inside both pictures after the offsets.
  int64_t cols = std::min(s.width - sx, d.width - dx);
  int64_t rows = std::min(s.height - sy, d.height - dy);
  // cols is tested before any copy because a negative count would become a huge size_t.
  for (int64_t y = 0; cols > 0 && y < rows; ++y) {
    std::memcpy(d.Row(0, dy + y) + dx, s.Row(0, sy + y) + sx, static_cast<size_t>(cols));
  }
  int64_t chromaCols = std::min(s.chromaWidth - sx / 2, d.chromaWidth - dx / 2);
  int64_t chromaRows = std::min(s.chromaRows - sy / 2, d.chromaRows - dy / 2);
  if (chromaCols <= 0 || chromaRows <= 0) return true;
  // The source column is sx and not sx / 2, because pair sx / 2 begins at byte sx of an
  // interleaved row; the planar destinations use dx / 2.
  SplitChromaPairsBest(s.Row(1, sy / 2) + sx, d.Row(1, dy / 2) + dx / 2, d.Row(2, dy / 2) + dx / 2,
                       static_cast<uint32_t>(chromaRows), static_cast<uint64_t>(chromaCols), s.stride[1],
                       d.stride[1], d.stride[2]);
  return true;
}
