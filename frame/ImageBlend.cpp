/*
 * Blends pixels onto other pixels by several formulas, from whole images down to single rows. The
 * image functions check validity, cut the rectangle to both images with ClipImageRect, then walk
 * BGRA32 pairs in CPU memory directly and other pairs through pixel cursors. The functions on raw
 * pointers do no clipping and rely on the caller's sizes and strides. The formulas differ in how
 * they treat the destination's alpha and in where they round down, so one cannot replace another
 * without changing results. Each SSE2 loop must give the same bytes as the scalar function that
 * finishes its row.
 */
#include "frame/ImageBlend.h"

#include <algorithm>
#include <cstring>

#include "frame/ColourModels.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"
#include "frame/X86Simd.h"

// Works in source coordinates: the requested span, the source's extent and the destination's
// extent shifted by srcX - dstX are intersected on each axis. With srcX 0, dstX -10, width 50, a
// source 100 wide and a destination 30 wide, the span is 10..40, so clip gets sx 10, dx 0 and
// width 30.
bool ClipImageRect(LClippedRect& clip, int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                   int32_t destinationHeight, int32_t dstX, int32_t dstY, int32_t srcX, int32_t srcY, int32_t width,
                   int32_t height) {
  clip = {};
  // 64-bit sums: a rectangle near the int32 limits must not wrap into view.
  const int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
  // An early exit for rectangles wholly outside. One that merely touches an edge passes here and
  // is turned away below as empty, as is a width or height of 0.
  if (sx + w < 0 || sx > sourceWidth || sy + h < 0 || sy > sourceHeight) return false;
  if (dx + w < 0 || dx > destinationWidth || dy + h < 0 || dy > destinationHeight) return false;
  const int64_t x0 = std::max({sx, int64_t{0}, sx - dx});
  const int64_t x1 = std::min({sx + w, int64_t{sourceWidth}, sx - dx + destinationWidth});
  const int64_t y0 = std::max({sy, int64_t{0}, sy - dy});
  const int64_t y1 = std::min({sy + h, int64_t{sourceHeight}, sy - dy + destinationHeight});
  if (x1 <= x0 || y1 <= y0) return false;
  // The casts cannot overflow, since the intersection has brought every value within the two
  // images' sizes.
  clip.sx = int32_t(x0);
  clip.sy = int32_t(y0);
  clip.dx = int32_t(x0 + dx - sx);
  clip.dy = int32_t(y0 + dy - sy);
  clip.width = int32_t(x1 - x0);
  clip.height = int32_t(y1 - y0);
  return true;
}

namespace {

// The floor of x / 255 without a division, exact for x up to 255 x 255; it truncates rather than
// rounds to nearest. For 254 it gives 255 x 257 >> 16 = 0, and for 255 it gives 256 x 257 >> 16 =
// 1.
inline uint8_t Div255Rounded(uint32_t x) { return uint8_t(((x + 1) * 257) >> 16); }

// Rows of plane 0 at a clipped rectangle, for the BGRA32-to-BGRA32 paths.
struct LRectRows {
  // Both pointers stand at the rectangle's first pixel, and the strides count bytes.
  const uint8_t* source;
  uint8_t* destination;
  int64_t sourceStride;
  int64_t destinationStride;
};

// Decides whether the direct path can be used and prepares it. On false rows is left unset, so it
// may be read only after true; the caller then goes through cursors.
bool BgraRows(LRectRows& rows, const LImageBuffer& source, LImageBuffer& destination, const LClippedRect& c) {
  if (source.format != kPixelBgra32 || destination.format != kPixelBgra32) return false;
  if (source.IsOnGpu() || destination.IsOnGpu() || &source == &destination) return false;
  const uint8_t* s = ImagePlane(source, 0);
  uint8_t* d = destination.GetBits();
  if (!s || !d) return false;
  rows.sourceStride = int64_t(source.stride0);
  rows.destinationStride = int64_t(destination.stride0);
  rows.source = s + int64_t(c.sx) * 4 + int64_t(c.sy) * rows.sourceStride;
  rows.destination = d + int64_t(c.dx) * 4 + int64_t(c.dy) * rows.destinationStride;
  return true;
}

// Runs pixel(d, s) over the clipped rectangle: BGRA32 pairs row by row,
// every other packed pair through cursors.
template <typename Pixel>
void BlendRect(const LImageBuffer& source, LImageBuffer& destination, const LClippedRect& c, Pixel pixel) {
  // Only the premultiplied blend reaches this branch with a BGRA32 pair: the other two callers try
  // BgraRows themselves first and run their own row loops.
  LRectRows rows;
  if (BgraRows(rows, source, destination, c)) {
    for (int32_t y = 0; y < c.height; ++y) {
      const uint8_t* s = rows.source + y * rows.sourceStride;
      uint8_t* d = rows.destination + y * rows.destinationStride;
      // The pixel function edits the destination in place, so its result is not needed here.
      for (int32_t x = 0; x < c.width; ++x, s += 4, d += 4) pixel(d, s);
    }
    return;
  }
  LPixelCursor from;
  InitPixelCursorRect(from, const_cast<LImageBuffer&>(source), c.sx, c.sy, c.width, c.height, 0);
  LPixelCursor to;
  InitPixelCursorRect(to, destination, c.dx, c.dy, c.width, c.height, 0);
  to.SetWriter(destination.format);
  if (from.count == 0 || to.count == 0) return;
  uint8_t s[4], d[4];
  // Both cursors cover rectangles of the same clipped size and must advance together, or source
  // and destination pixels would no longer match.
  for (; !from.Done() && !to.Done(); from.Next(), to.Next()) {
    from.Read(s);
    to.Read(d);
    // Here d is a copy, so a changed pixel has to be written back. False means it was left alone,
    // as CompositePixel does for source alpha 0, and the write is skipped.
    if (pixel(d, s)) to.Write(d);
  }
}

// Mixes the colours by the source's alpha alone, as if the destination were opaque, and adds the
// two alphas up to 255. Source 200 with alpha 128 over 100 gives (100 x 127 + 200 x 128) / 255 =
// 150.
bool AlphaBlendPixel(uint8_t* d, const uint8_t* s) {
  const uint32_t a = s[3];
  for (int i = 0; i < 3; ++i) d[i] = uint8_t((d[i] * (255 - a) + s[i] * a) / 255);
  d[3] = uint8_t(std::min<uint32_t>(255, a + d[3]));
  return true;
}

bool PremultipliedPixel(uint8_t* d, const uint8_t* s) {
  const uint32_t a = s[3];
  const uint32_t da = d[3];
  for (int i = 0; i < 3; ++i) {
    // The source colour already contains its alpha, so only the destination is scaled down.
    // Dividing by 256 leaves 1 of a nonzero destination even under alpha 255, so the sum can reach
    // 256 and needs the clamp below.
    const int32_t v = int32_t(s[i]) + d[i] - int32_t(d[i] * a / 256);
    d[i] = uint8_t(std::min(255, v));
  }
  // Cannot exceed 255: alphas 128 and 128 give 256 - 64 = 192.
  d[3] = uint8_t(da + a - da * a / 255);
  return true;
}

// ceil(2^32 / A) for A = 1..255: n x it >> 32 is floor(n / A) exactly for
// every n below 2^32 / 255, which holds for the composite's numerators.
struct LReciprocals {
  // Entry 0 stays 0 and is not used: CompositePixel returns early for source alpha 0, so its
  // result alpha is at least 1.
  uint64_t of[256] = {};
  constexpr LReciprocals() {
    for (uint64_t a = 1; a < 256; ++a) of[a] = ((uint64_t{1} << 32) + a - 1) / a;
  }
};
constexpr LReciprocals kReciprocals;

// Source over destination with unmultiplied colours and both alphas counted. Colour 200 over 100,
// each with alpha 128, gives outA 128 + 63 = 191, under 24, a source share of 100, and 124 x 255 /
// 191 = 165.
bool CompositePixel(uint8_t* d, const uint8_t* s) {
  const uint32_t a = s[3];
  if (a == 0) return false;
  if (a == 255) {
    std::memcpy(d, s, 4);
    return true;
  }
  const uint32_t da = d[3];
  const uint32_t outA = a + (255 - a) * da / 255;
  for (int i = 0; i < 3; ++i) {
    // Every product is rounded down on its own. CompositeRow does so at the same places, and a
    // change to one has to be made in the other.
    const uint32_t under = (255 - a) * (d[i] * da / 255) / 255;
    const uint64_t n = uint64_t(under + s[i] * a / 255) * 255;
    d[i] = uint8_t(std::min<uint64_t>(255, (n * kReciprocals.of[outA]) >> 32));
  }
  d[3] = uint8_t(outA);
  return true;
}

// AlphaBlendPixel over a BGRA32 row, four pixels at a time where SSE2 is
// there: floor(x / 255) of the 16-bit sums is (x + 1 + (x >> 8)) >> 8,
// exact up to 255 x 255, and the saturating byte add is min(255, a + d.A).
void AlphaBlendRow(uint8_t* d, const uint8_t* s, int32_t count) {
  int32_t x = 0;
#ifdef RODUVIDO_X86_SIMD
  const __m128i zero = _mm_setzero_si128();
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  auto half = [&](__m128i sw, __m128i dw) {
    // Each pixel's alpha into its four words.
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, 0xFF), 0xFF);
    // A weighted sum of two bytes is at most 255 x 255 = 65025, so it fits an unsigned 16-bit lane
    // without wrapping.
    __m128i r = _mm_add_epi16(_mm_mullo_epi16(dw, _mm_sub_epi16(all255, a)), _mm_mullo_epi16(sw, a));
    r = _mm_add_epi16(_mm_add_epi16(r, one), _mm_srli_epi16(r, 8));
    return _mm_srli_epi16(r, 8);
  };
  for (; x + 4 <= count; x += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
    const __m128i lo = half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero));
    const __m128i colour = _mm_packus_epi16(lo, hi);
    // Adds all four bytes of each pixel, but only the alpha byte is kept; the masks below take the
    // colours from the blend.
    const __m128i alpha = _mm_adds_epu8(sp, dp);
    const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaMask, colour), _mm_and_si128(alphaMask, alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), out);
  }
#endif
  // Finishes the last one to three pixels, or the whole row where SSE2 is not compiled in.
  for (; x < count; ++x) AlphaBlendPixel(d + 4 * x, s + 4 * x);
}

// CompositePixel over a BGRA32 row, four pixels at a time where SSE2 is
// there. The floors of 8-bit products by 255 are taken in 16-bit lanes as
// in AlphaBlendRow; the division by the result's alpha is a float division
// truncated, exact here: a quotient that is not whole lies at least 1/255
// from the next whole number, far beyond the float's rounding. Sources of
// alpha 0 leave their destination pixels as they were.
void CompositeRow(uint8_t* d, const uint8_t* s, int32_t count) {
  int32_t x = 0;
#ifdef RODUVIDO_X86_SIMD
  const __m128i zero = _mm_setzero_si128();
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i one = _mm_set1_epi16(1);
  // Selects words 3 and 7, the alpha words of the two pixels.
  const __m128i alphaWord = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto div255 = [&](__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
  };
  // Words of two pixels: colour words, and the alpha words replaced by the
  // result's alpha; the 32-bit quotients of the colours come back as words.
  auto half = [&](__m128i sw, __m128i dw) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, 0xFF), 0xFF);
    const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dw, 0xFF), 0xFF);
    const __m128i inv = _mm_sub_epi16(all255, a);
    // Alpha 255 needs no case of its own: inv is 0, outA is 255 and under is 0, so the division
    // returns the source colour exactly, as the copy in CompositePixel does.
    const __m128i outA = _mm_add_epi16(a, div255(_mm_mullo_epi16(inv, da)));
    const __m128i under = div255(_mm_mullo_epi16(inv, div255(_mm_mullo_epi16(dw, da))));
    const __m128i sum = _mm_add_epi16(under, div255(_mm_mullo_epi16(sw, a)));  // at most 510
    // sum x 255 needs 32 bits: low and high pixel apart.
    const __m128 n0 = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpacklo_epi16(sum, zero), _mm_set1_epi32(255)));
    const __m128 n1 = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpackhi_epi16(sum, zero), _mm_set1_epi32(255)));
    const __m128 a0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(outA, zero));
    const __m128 a1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(outA, zero));
    // Where both alphas are 0 this divides 0 by 0. The result does not matter, because the loop
    // below puts the destination back for every pixel whose source alpha is 0.
    const __m128i q = _mm_packs_epi32(_mm_cvttps_epi32(_mm_div_ps(n0, a0)), _mm_cvttps_epi32(_mm_div_ps(n1, a1)));
    const __m128i colour = _mm_min_epi16(q, all255);
    return _mm_or_si128(_mm_andnot_si128(alphaWord, colour), _mm_and_si128(alphaWord, outA));
  };
  const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= count; x += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
    // All ones for each pixel with source alpha 0, the case in which CompositePixel changes
    // nothing.
    const __m128i transparent = _mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), zero);
    if (_mm_movemask_epi8(transparent) == 0xFFFF) continue;
    const __m128i mixed = _mm_packus_epi16(half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero)),
                                           half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero)));
    // Transparent pixels keep their destination bytes, colours included, even when their
    // neighbours in the group of four are blended.
    const __m128i out = _mm_or_si128(_mm_and_si128(transparent, dp), _mm_andnot_si128(transparent, mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), out);
  }
#endif
  for (; x < count; ++x) CompositePixel(d + 4 * x, s + 4 * x);
}

}  // namespace

void AlphaBlendImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                         int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
  // The clipped rectangle lies inside both images, so the loops below need no bounds tests of
  // their own.
  LClippedRect c;
  if (!source.IsValid() || !destination.IsValid()) return;
  if (!ClipImageRect(c, source.width, source.height, destination.width, destination.height, dstX, dstY, srcX, srcY,
                     width, height))
    return;
  LRectRows rows;
  if (BgraRows(rows, source, destination, c)) {
    for (int32_t y = 0; y < c.height; ++y)
      AlphaBlendRow(rows.destination + y * rows.destinationStride, rows.source + y * rows.sourceStride, c.width);
    return;
  }
  BlendRect(source, destination, c, AlphaBlendPixel);
}

// The two unnamed arguments have no effect: the blend starts at the source's top left corner, and
// width and height are cut to the source's size.
void BlendPremultipliedImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                                 int32_t, int32_t, int32_t width, int32_t height) {
  LClippedRect c;
  if (!source.IsValid() || !destination.IsValid()) return;
  const int32_t w = std::min(width, source.width);
  const int32_t h = std::min(height, source.height);
  if (!ClipImageRect(c, source.width, source.height, destination.width, destination.height, dstX, dstY, 0, 0, w, h))
    return;
  BlendRect(source, destination, c, PremultipliedPixel);
}

// Unlike AlphaBlendImageRect, this lets a destination pixel count only as far as its own alpha, so
// a fully transparent destination adds nothing to the colour.
void CompositeImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                        int32_t srcX, int32_t srcY, int32_t width, int32_t height) {
  LClippedRect c;
  if (!source.IsValid() || !destination.IsValid()) return;
  if (!ClipImageRect(c, source.width, source.height, destination.width, destination.height, dstX, dstY, srcX, srcY,
                     width, height))
    return;
  LRectRows rows;
  if (BgraRows(rows, source, destination, c)) {
    for (int32_t y = 0; y < c.height; ++y)
      CompositeRow(rows.destination + y * rows.destinationStride, rows.source + y * rows.sourceStride, c.width);
    return;
  }
  BlendRect(source, destination, c, CompositePixel);
}

void CopyImageWithOpacity(int32_t opacity, const LImageBuffer& source, LImageBuffer& destination) {
  // The destination is allocated anew below, so the source cannot be the same image.
  if (!source.IsValid() || &source == &destination) return;
  destination.Allocate(LImageFormat(kPixelBgra32, source.width, source.height));
  if (!destination.IsValid()) return;
  const uint32_t o = uint32_t(std::clamp(opacity, 0, 255));
  LPixelCursor from;
  InitPixelCursor(from, const_cast<LImageBuffer&>(source), 0);
  LPixelCursor to;
  InitPixelReadWriteCursor(to, destination, 0);
  uint8_t colour[4];
  for (; !from.Done() && !to.Done(); from.Next(), to.Next()) {
    from.Read(colour);
    // The floor of opacity x alpha / 255: 128 and 128 give 64, and opacity 255 keeps the alpha as
    // it was. The colours are not scaled, so they stay unmultiplied.
    colour[3] = uint8_t((o * colour[3] * 257 + 257) >> 16);
    to.Write(colour);
  }
}

// Needs two images of equal size, since the cursors pair their pixels one to one; otherwise the
// image stays unchanged.
void ApplyTextureBlend(LImageBuffer& image, const LImageBuffer& texture, uint8_t strength) {
  if (!image.IsValid() || !texture.IsValid() || image.width != texture.width || image.height != texture.height)
    return;
  LPixelCursor base;
  InitPixelReadWriteCursor(base, image, 0);
  LPixelCursor over;
  InitPixelCursor(over, const_cast<LImageBuffer&>(texture), 0);
  uint8_t b[4], t[4];
  for (; !base.Done() && !over.Done(); base.Next(), over.Next()) {
    base.Read(b);
    over.Read(t);
    // Packs the bytes with b[0] lowest; the unpacking after the blend has to use the same order.
    const uint32_t bp = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
    const uint32_t tp = t[0] | (t[1] << 8) | (t[2] << 16) | (uint32_t(t[3]) << 24);
    // Two stages: the texture is first combined with the base at a fixed 255, then that result is
    // combined with the untouched base, and only this second stage uses strength.
    const uint32_t mixed = BlendLinearLight(bp, BlendOverlay(bp, tp, 255), strength);
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(mixed >> (8 * k));
    base.Write(b);
  }
}

// Source over destination for unmultiplied colours, with a single division at the end. Colour 200
// over 100, each with alpha 128, gives n = 48896, alpha 191 and colour 8153600 / 48896 = 166,
// where CompositePixel gives 165.
void BlendPixelOver(uint8_t d[4], const uint8_t s[4]) {
  const uint32_t a = s[3];
  if (a == 255) {
    std::memcpy(d, s, 4);
    return;
  }
  if (a == 0) return;
  // Over an opaque destination the result stays opaque, so the division by the result's alpha
  // falls away and d[3] is left at 255.
  if (d[3] == 255) {
    for (int i = 0; i < 3; ++i) d[i] = Div255Rounded(d[i] * (255 - a) + s[i] * a);
    return;
  }
  const uint32_t da = d[3];
  // The result's alpha scaled by 255, at most 65025. It also divides the colours below, which
  // keeps the precision that dividing by outA would lose.
  const uint32_t n = a * 255 + da * (255 - a);
  const uint8_t outA = Div255Rounded(n);
  if (outA == 0) {
    std::memset(d, 0, 4);
    return;
  }
  for (int i = 0; i < 3; ++i) d[i] = uint8_t((s[i] * a * 255 + d[i] * da * (255 - a)) / n);
  d[3] = outA;
}

// Sorts each group of four pixels by alpha: all opaque is copied, all transparent is skipped, an
// all-opaque destination is blended in lanes, and other mixtures go to BlendPixelOver.
void BlendRowOver(uint8_t* destination, const uint8_t* source, uint64_t count) {
  uint64_t i = 0;
#ifdef RODUVIDO_X86_SIMD
  const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i m257 = _mm_set1_epi16(257);
  for (; i + 4 <= count; i += 4) {
    uint8_t* d = destination + i * 4;
    const uint8_t* s = source + i * 4;
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i sa = _mm_and_si128(sv, alphaMask);
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask));
    if (opaque == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
      continue;
    }
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
    if (clear == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const int destinationOpaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, alphaMask), alphaMask));
    // The lane formula leaves out the destination's alpha, so one pixel that is not opaque sends
    // the whole group to the scalar code.
    if (destinationOpaque != 0xFFFF) {
      for (int k = 0; k < 4; ++k) BlendPixelOver(d + 4 * k, s + 4 * k);
      continue;
    }
    // Every destination opaque: (d x (255 - a) + s x a + 1) x 257 >> 16 in
    // 16-bit lanes; the sum stays below 65536. Pixels of alpha 255 and 0
    // come out as s and d exactly, and alpha stays 255.
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i s16 = half ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
      const __m128i d16 = half ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
      __m128i a16 = _mm_shufflelo_epi16(s16, 0xFF);
      a16 = _mm_shufflehi_epi16(a16, 0xFF);
      const __m128i inv = _mm_sub_epi16(all255, a16);
      __m128i sum = _mm_add_epi16(_mm_mullo_epi16(d16, inv), _mm_mullo_epi16(s16, a16));
      sum = _mm_add_epi16(sum, one);
      // The high half of the 16-bit product is the shift by 16 of Div255Rounded, so lanes and
      // scalar code agree.
      result[half] = _mm_mulhi_epu16(sum, m257);
    }
    __m128i out = _mm_packus_epi16(result[0], result[1]);
    // The alpha lanes went through the colour formula too and came out too low, 191 for source
    // alpha 128, so 255 is put back.
    out = _mm_or_si128(out, alphaMask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
  }
#endif
  for (; i < count; ++i) BlendPixelOver(destination + i * 4, source + i * 4);
}

// Strides count bytes, while x and y count destination pixels. Nothing is clipped: x + width and y
// + height must lie inside the destination, and false is returned only for a null pointer.
bool BlendImageOver(uint8_t* destination, const uint8_t* source, uint64_t width, uint64_t height,
                    uint64_t destinationStride, uint64_t sourceStride, uint32_t x, uint32_t y) {
  if (!destination || !source) return false;
  uint8_t* d = destination + uint64_t(x) * 4 + uint64_t(y) * destinationStride;
  for (uint64_t row = 0; row < height; ++row) BlendRowOver(d + row * destinationStride, source + row * sourceStride, width);
  return true;
}

// BGR24 has no alpha, so the destination counts as opaque and only three bytes per pixel are
// written. The rectangle must already fit the destination.
void BlendBgraOverBgr24(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height,
                        uint64_t destinationStride, uint64_t sourceStride, uint32_t x, uint32_t y) {
  if (!destination || !source) return;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* d = destination + uint64_t(x) * 3 + (uint64_t(y) + row) * destinationStride;
    const uint8_t* s = source + row * sourceStride;
    for (uint32_t i = 0; i < width; ++i, d += 3, s += 4) {
      const uint32_t a = s[3];
      if (a == 0) continue;
      if (a == 255) {
        std::memcpy(d, s, 3);
        continue;
      }
      for (int k = 0; k < 3; ++k) d[k] = Div255Rounded(d[k] * (255 - a) + s[k] * a);
    }
  }
}

// Lays a over b with a's alpha scaled by t. The second picture is not faded out itself: where a is
// transparent, b shows at its full alpha whatever t is.
void CrossfadeBgraRows(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                       uint64_t destinationStride, uint64_t aStride, uint64_t bStride, uint32_t x, uint32_t y,
                       float t) {
  if (!destination || !a || !b) return;
  // t belongs in 0..1, as the mask wraps instead of clamping: 0.5 gives 127 and 1 gives 255, but
  // 1.01 gives 257 and so 1.
  const uint32_t k = uint32_t(int32_t(t * 255.0f)) & 0xFF;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* d = destination + uint64_t(x) * 4 + (uint64_t(y) + row) * destinationStride;
    const uint8_t* p = a + row * aStride;
    const uint8_t* q = b + row * bStride;
    for (uint32_t i = 0; i < width; ++i, d += 4, p += 4, q += 4) {
      // The effective alpha of a, scaled by 255. It reaches 65025 only when both factors are 255,
      // and then b is hidden completely.
      const uint32_t f = k * p[3];
      if (f == 65025) {
        std::memcpy(d, p, 3);
        d[3] = 255;
        continue;
      }
      if (f == 0) {
        std::memcpy(d, q, 4);
        continue;
      }
      const uint32_t h = (f * 257 + 257) >> 16;
      const uint32_t u = 255 - h;
      if (q[3] == 255) {
        for (int c = 0; c < 3; ++c) d[c] = Div255Rounded(q[c] * u + p[c] * h);
        d[3] = 255;
        continue;
      }
      // The result's alpha scaled by 255. It is above 0 here because f is, so it can divide the
      // colours below.
      const uint32_t n = f + u * q[3];
      const uint8_t outA = uint8_t((n * 257 + 257) >> 16);
      // Happens when little of a lies over a transparent b: f = 100 with q[3] = 0 gives n = 100,
      // which rounds down to 0.
      if (outA == 0) {
        std::memset(d, 0, 4);
        continue;
      }
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min<uint32_t>(255, (p[c] * h * 255 + q[c] * q[3] * (255 - h)) / n));
      d[3] = outA;
    }
  }
}

// Without alpha one weight holds for every byte, so the two ends of the fade copy whole rows. As
// above, t must lie in 0..1 and the rectangle inside the destination.
void CrossfadeBgr24Rows(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                        uint64_t destinationStride, uint64_t aStride, uint64_t bStride, uint32_t x, uint32_t y,
                        float t) {
  if (!destination || !a || !b) return;
  const uint32_t k = uint32_t(int32_t(t * 255.0f)) & 0xFF;
  const uint64_t bytes = uint64_t(width) * 3;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* d = destination + uint64_t(x) * 3 + (uint64_t(y) + row) * destinationStride;
    const uint8_t* p = a + row * aStride;
    const uint8_t* q = b + row * bStride;
    if (k == 255) {
      std::memcpy(d, p, bytes);
    } else if (k == 0) {
      std::memcpy(d, q, bytes);
    } else {
      // At t = 0.5 the weight is 127, so 200 over 100 gives 38200 / 255 = 149.
      for (uint64_t i = 0; i < bytes; ++i) d[i] = Div255Rounded(q[i] * (255 - k) + p[i] * k);
    }
  }
}
