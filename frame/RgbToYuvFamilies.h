// The bodies of the RGB-to-YUV families, shared by the packed-RGB members
// and the BGRA32 members: BT.601 integer matrices scaled by 1024, chroma
// from the sums of 1, 2 or 4 pixels.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PackedRgbPixels.h"

struct LRgbToYuvMatrix {
  int32_t yr, yg, yb, yOffset;  // Y = (yr R + yg G + yb B + yOffset) >> 10
  int32_t cbr, cbg, cbb;
  int32_t crr, crg, crb;
};

// Limited range: Y 16..235, chroma 16..240; 16896 is 16.5 x 1024.
inline constexpr LRgbToYuvMatrix kBt601LimitedFromRgb = {263, 516, 100, 16896, -152, -298, 450, 450, -377, -73};
inline constexpr LRgbToYuvMatrix kBt601FullFromRgb = {306, 601, 117, 512, -173, -339, 512, 512, -429, -83};

template <const LRgbToYuvMatrix& M>
inline uint8_t LumaOf(const LRgba& c) {
  return static_cast<uint8_t>((M.yr * static_cast<int32_t>(c.r) + M.yg * static_cast<int32_t>(c.g) +
                               M.yb * static_cast<int32_t>(c.b) + M.yOffset) >> 10);
}

// Chroma of n = 1 << log2n pixels from their channel sums: one less than
// half the divisor is added before the floor shift (so that a full-range
// pure blue block stays 255 instead of wrapping to 0); the low byte is kept.
template <int log2n>
inline uint8_t ChromaOf(int32_t cr, int32_t cg, int32_t cb, const LRgba& sum) {
  int32_t t = cr * static_cast<int32_t>(sum.r) + cg * static_cast<int32_t>(sum.g) + cb * static_cast<int32_t>(sum.b);
  return static_cast<uint8_t>(((t + (512 << log2n) - 1) >> (10 + log2n)) + 128);
}

inline LRgba SumOf(const LRgba& a, const LRgba& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, 0}; }

template <const LRgbToYuvMatrix& M, int log2n>
inline void StoreChroma(uint8_t* cb, uint8_t* cr, const LRgba& sum) {
  *cb = ChromaOf<log2n>(M.cbr, M.cbg, M.cbb, sum);
  *cr = ChromaOf<log2n>(M.crr, M.crg, M.crb, sum);
}

// YUY2 row: pairs of pixels as Y0, Cb, Y1, Cr; an odd width's last pixel
// fills a group by itself, its Y in both places.
template <LPixelFormat S>
void RgbRowToYuy2(uint8_t* d, const uint8_t* s, int64_t width) {
  constexpr const LRgbToYuvMatrix& M = kBt601LimitedFromRgb;
  constexpr size_t sb = kPackedBytes<S>;
  int64_t x = 0;
  for (; x + 2 <= width; x += 2, s += 2 * sb, d += 4) {
    LRgba a = LoadPixel<S>(s), b = LoadPixel<S>(s + sb);
    d[0] = LumaOf<M>(a);
    d[2] = LumaOf<M>(b);
    StoreChroma<M, 1>(d + 1, d + 3, SumOf(a, b));
  }
  if (x < width) {
    LRgba a = LoadPixel<S>(s);
    d[0] = d[2] = LumaOf<M>(a);
    StoreChroma<M, 0>(d + 1, d + 3, a);
  }
}

template <LPixelFormat S>
bool RgbToYuy2(LImageBuffer& dst, const LImageBuffer& src) {
  if (dst.width != src.width || dst.height != src.height) return false;
  if (src.format != S || dst.format != kPixelYuy2) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  if (d.stride[0] < Yuy2RowBytes(d.width)) return false;
  for (int64_t y = 0; y < s.height; ++y) RgbRowToYuy2<S>(d.Row(0, y), s.Row(0, y), s.width);
  return true;
}

// One or two source rows into Y rows and one chroma sample per column pair;
// a single row (the odd last one) takes chroma from pairs of one row.
template <LPixelFormat S, const LRgbToYuvMatrix& M>
void RgbRowsToI420(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr,
                   int64_t width) {
  constexpr size_t sb = kPackedBytes<S>;
  int64_t x = 0;
  if (s1) {
    for (; x + 2 <= width; x += 2) {
      LRgba a = LoadPixel<S>(s0 + x * sb), b = LoadPixel<S>(s0 + (x + 1) * sb);
      LRgba c = LoadPixel<S>(s1 + x * sb), e = LoadPixel<S>(s1 + (x + 1) * sb);
      y0[x] = LumaOf<M>(a);
      y0[x + 1] = LumaOf<M>(b);
      y1[x] = LumaOf<M>(c);
      y1[x + 1] = LumaOf<M>(e);
      StoreChroma<M, 2>(cb + x / 2, cr + x / 2, SumOf(SumOf(a, b), SumOf(c, e)));
    }
    if (x < width) {
      LRgba a = LoadPixel<S>(s0 + x * sb), c = LoadPixel<S>(s1 + x * sb);
      y0[x] = LumaOf<M>(a);
      y1[x] = LumaOf<M>(c);
      StoreChroma<M, 1>(cb + x / 2, cr + x / 2, SumOf(a, c));
    }
    return;
  }
  for (; x + 2 <= width; x += 2) {
    LRgba a = LoadPixel<S>(s0 + x * sb), b = LoadPixel<S>(s0 + (x + 1) * sb);
    y0[x] = LumaOf<M>(a);
    y0[x + 1] = LumaOf<M>(b);
    StoreChroma<M, 1>(cb + x / 2, cr + x / 2, SumOf(a, b));
  }
  if (x < width) {
    LRgba a = LoadPixel<S>(s0 + x * sb);
    y0[x] = LumaOf<M>(a);
    StoreChroma<M, 0>(cb + x / 2, cr + x / 2, a);
  }
}

// The row-pair body used by RgbToI420; a member may hand in a faster twin
// that writes the same bytes.
using LRgbRowsToI420 = void (*)(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* cb,
                                uint8_t* cr, int64_t width);

template <LPixelFormat S, const LRgbToYuvMatrix& M>
bool RgbToI420(LImageBuffer& dst, const LImageBuffer& src, LRgbRowsToI420 rows = &RgbRowsToI420<S, M>) {
  if (dst.width != src.width || dst.height != src.height) return false;
  if (src.format != S || !IsI420PixelFormat(dst.format)) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  int64_t y = 0;
  for (; y + 2 <= s.height; y += 2) {
    rows(s.Row(0, y), s.Row(0, y + 1), d.Row(0, y), d.Row(0, y + 1), d.Row(1, y / 2), d.Row(2, y / 2), s.width);
  }
  if (y < s.height) rows(s.Row(0, y), nullptr, d.Row(0, y), nullptr, d.Row(1, y / 2), d.Row(2, y / 2), s.width);
  return true;
}
