/*
 * Turns YUY2 and I420 into packed RGB along two paths. The template path needs equal sizes and
 * uses 10-bit coefficients with a clamp table, computing the chroma terms once for the pixels that
 * share them. The path to 32-bit BGRA or BGRX from I420 uses 5-bit coefficients, runs a block
 * kernel over 8 x 2 pixels with a per-pixel loop for the rest, and centres the picture in a
 * destination that may be larger. Both check formats and sizes before they touch a row.
 */
#include "frame/ConvertYuvToRgb.h"

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PackedRgbPixels.h"
#include "frame/YuvToBgraBlock.h"

namespace {

// Coefficients in steps of 1/1024 for Cb' = Cb - 128 and Cr' = Cr - 128.
struct LYuvToRgb10Bit {
  // yOffset is taken from Y before scaling; the other coefficients are named by the output channel
  // and the chroma sample they join.
  int32_t yScale, yOffset;
  int32_t rCr, gCb, gCr, bCb;
};

// With the limited set, Y 16 gives 0 and Y 235 gives (1192 * 219 + 512) >> 10 = 255 when chroma is
// neutral. The full set scales Y by exactly 1.
constexpr LYuvToRgb10Bit kBt601Limited10Bit = {1192, 16, 1634, -401, -832, 2066};
constexpr LYuvToRgb10Bit kBt601Full10Bit = {1024, 0, 1436, -352, -731, 1815};

// The chroma terms of one sample, with the rounding folded in.
struct LChromaTerms {
  int32_t r, g, b;
};

template <const LYuvToRgb10Bit& M>
inline LChromaTerms ChromaTerms(int32_t cb, int32_t cr) {
  // At neutral chroma (128, 128) only the rounding 512 is left in each term, so the pixel comes
  // out grey.
  int32_t u = cb - 128, v = cr - 128;
  return {M.rCr * v + 512, M.gCb * u + M.gCr * v + 512, M.bCb * u + 512};
}

template <LPixelFormat D, const LYuvToRgb10Bit& M>
inline void StoreYuvPixel(uint8_t* p, int32_t y, const LChromaTerms& c) {
  // Starting 1024 entries in allows negative indices. The extremes come from blue in the limited
  // set: Y 0 with Cb 0 gives -277, Y 255 with Cb 255 gives 534. New coefficients must keep the
  // index inside the table.
  const uint8_t* clamp = YuvClampTable.data() + 1024;
  int32_t yt = M.yScale * (y - M.yOffset);
  StorePixel<D>(p, {clamp[(yt + c.r) >> 10], clamp[(yt + c.g) >> 10], clamp[(yt + c.b) >> 10], 255});
}

// Black as the YUY2 entries write it where a row lacks its last group.
template <LPixelFormat D>
inline void StoreBlack(uint8_t* p) {
  // RGB555 black is written directly with bit 15 set and all colour bits zero.
  if constexpr (D == kPixelRgb555) {
    StoreLE16(p, 0x8000);
  } else {
    StorePixel<D>(p, {0, 0, 0, 255});
  }
}

template <LPixelFormat D>
bool Yuy2ToRgb(LImageBuffer& dst, const LImageBuffer& src) {
  // YUY2 is read as limited range for every destination format.
  constexpr const LYuvToRgb10Bit& M = kBt601Limited10Bit;
  constexpr size_t db = kPackedBytes<D>;
  if (dst.width != src.width || dst.height != src.height) return false;
  if (src.format != kPixelYuy2 || dst.format != D) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  // An odd width's last pixel needs the whole last group, which a tight row lacks.
  bool lastGroupInRow = s.stride[0] >= Yuy2RowBytes(s.width);
  for (int64_t y = 0; y < s.height; ++y) {
    const uint8_t* g = s.Row(0, y);
    uint8_t* out = d.Row(0, y);
    int64_t x = 0;
    for (; x + 2 <= s.width; x += 2, g += 4, out += 2 * db) {
      // A group is Y0 Cb Y1 Cr, so g[1] and g[3] serve both pixels.
      LChromaTerms c = ChromaTerms<M>(g[1], g[3]);
      StoreYuvPixel<D, M>(out, g[0], c);
      StoreYuvPixel<D, M>(out + db, g[2], c);
    }
    if (x < s.width) {
      if (lastGroupInRow) {
        StoreYuvPixel<D, M>(out, g[0], ChromaTerms<M>(g[1], g[3]));
      } else {
        // This differs from YUY2 to I420, which keeps the last Y and borrows a Cr; here the whole
        // pixel turns black.
        StoreBlack<D>(out);
      }
    }
  }
  return true;
}

// One Y row (or two) with one chroma row: pixel pairs share a sample; an odd
// width's last pixel takes sample width / 2.
template <LPixelFormat D, const LYuvToRgb10Bit& M>
void I420RowsToRgb(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                   const uint8_t* cr, int64_t width) {
  constexpr size_t db = kPackedBytes<D>;
  for (int64_t x = 0; x < width; x += 2) {
    LChromaTerms c = ChromaTerms<M>(cb[x / 2], cr[x / 2]);
    // An odd width's last column has no right-hand neighbour, in either row.
    bool pair = x + 1 < width;
    StoreYuvPixel<D, M>(d0 + x * db, y0[x], c);
    if (pair) StoreYuvPixel<D, M>(d0 + (x + 1) * db, y0[x + 1], c);
    // A null d1, with y1 null too, means the unpaired last row of an odd height.
    if (!d1) continue;
    StoreYuvPixel<D, M>(d1 + x * db, y1[x], c);
    if (pair) StoreYuvPixel<D, M>(d1 + (x + 1) * db, y1[x + 1], c);
  }
}

template <LPixelFormat D, const LYuvToRgb10Bit& M>
bool I420ToRgb(LImageBuffer& dst, const LImageBuffer& src) {
  // The table checks sizes and codes before calling; a direct caller gets
  // the same checks here, so rows are never written past.
  if (dst.width != src.width || dst.height != src.height) return false;
  if (!IsI420PixelFormat(src.format) || dst.format != D) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  int64_t y = 0;
  for (; y + 2 <= s.height; y += 2) {
    I420RowsToRgb<D, M>(d.Row(0, y), d.Row(0, y + 1), s.Row(0, y), s.Row(0, y + 1), s.Row(1, y / 2),
                        s.Row(2, y / 2), s.width);
  }
  if (y < s.height) {
    I420RowsToRgb<D, M>(d.Row(0, y), nullptr, s.Row(0, y), nullptr, s.Row(1, y / 2), s.Row(2, y / 2), s.width);
  }
  return true;
}

// Pixels x0..x1 of one row by the 5-bit formula; the fourth byte is 255
// unless it is to be kept.
void RowTo5Bit(const LYuvToRgb5Bit& m, bool keepFourth, uint8_t* d, const uint8_t* y, const uint8_t* cb,
               const uint8_t* cr, int64_t x0, int64_t x1) {
  // x counts from the start of the picture row, not from x0, so x / 2 still finds the right chroma
  // sample when the loop begins after the blocks.
  for (int64_t x = x0; x < x1; ++x) {
    YuvToBgr5Bit(m, d + 4 * x, y[x], cb[x / 2], cr[x / 2]);
    if (!keepFourth) d[4 * x + 3] = 255;
  }
}

// The destination may be larger than the source, and pixels around the centred picture are not
// written. A smaller destination is refused, which keeps the offsets below from going negative.
bool I420ToBgraCentred(LImageBuffer& dst, const LImageBuffer& src, bool fullRange, bool keepFourth) {
  const LYuvToRgb5Bit& m = fullRange ? kBt601Full5Bit : kBt601Limited5Bit;
  if (src.format != (fullRange ? kPixelI420Full : kPixelI420)) return false;
  // BGRX32 is accepted for limited range only; full range must go to BGRA32.
  if (dst.format != kPixelBgra32 && (fullRange || dst.format != kPixelBgrx32)) return false;
  if (dst.width < src.width || dst.height < src.height) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  // A 1280-wide picture in a 1920-wide destination starts at column 320, which is byte 1280 at
  // four bytes a pixel.
  int64_t x0 = (d.width - s.width) / 2;
  int64_t y0 = (d.height - s.height) / 2;
  LYuvBlockKernel block = FindYuvBlockKernel(fullRange);
  // Width 21 gives blockEnd 16: two blocks per row pair, with pixels 16 to 20 left to RowTo5Bit.
  int64_t blockEnd = s.width & ~int64_t{7};
  int64_t y = 0;
  for (; y + 2 <= s.height; y += 2) {
    uint8_t* d0 = d.Row(0, y0 + y) + 4 * x0;
    uint8_t* d1 = d.Row(0, y0 + y + 1) + 4 * x0;
    const uint8_t* s0 = s.Row(0, y);
    const uint8_t* s1 = s.Row(0, y + 1);
    const uint8_t* cb = s.Row(1, y / 2);
    const uint8_t* cr = s.Row(2, y / 2);
    block(d0, d1, cb, cr, s0, s1, blockEnd / 8);
    RowTo5Bit(m, keepFourth, d0, s0, cb, cr, blockEnd, s.width);
    RowTo5Bit(m, keepFourth, d1, s1, cb, cr, blockEnd, s.width);
  }
  // The block kernel needs two luma rows, so the last row of an odd height goes through RowTo5Bit
  // from column 0.
  if (y < s.height) {
    RowTo5Bit(m, keepFourth, d.Row(0, y0 + y) + 4 * x0, s.Row(0, y), s.Row(1, y / 2), s.Row(2, y / 2), 0,
              s.width);
  }
  return true;
}

}  // namespace

template <LPixelFormat D>
bool ConvertYuy2ToRgb(LImageBuffer& dst, const LImageBuffer& src) {
  return Yuy2ToRgb<D>(dst, src);
}

template <LPixelFormat D>
bool ConvertI420LimitedToRgb(LImageBuffer& dst, const LImageBuffer& src) {
  return I420ToRgb<D, kBt601Limited10Bit>(dst, src);
}

template <LPixelFormat D>
bool ConvertI420FullToRgb(LImageBuffer& dst, const LImageBuffer& src) {
  return I420ToRgb<D, kBt601Full10Bit>(dst, src);
}

// The flags are fullRange, then keepFourth; BGRX32 is the one destination for which RowTo5Bit
// leaves the fourth byte as it was.
bool ConvertI420LimitedToBgra32(LImageBuffer& dst, const LImageBuffer& src) {
  return I420ToBgraCentred(dst, src, false, false);
}

bool ConvertI420LimitedToBgrx32(LImageBuffer& dst, const LImageBuffer& src) {
  return I420ToBgraCentred(dst, src, false, true);
}

bool ConvertI420FullToBgra32(LImageBuffer& dst, const LImageBuffer& src) {
  return I420ToBgraCentred(dst, src, true, false);
}

// The templates are defined in this file, so only the members instantiated here can be linked from
// elsewhere.
#define RODUVIDO_YUV_TO_RGB_MEMBERS(D)                                                              \
  template bool ConvertYuy2ToRgb<D>(LImageBuffer & destination, const LImageBuffer& source);        \
  template bool ConvertI420LimitedToRgb<D>(LImageBuffer & destination, const LImageBuffer& source); \
  template bool ConvertI420FullToRgb<D>(LImageBuffer & destination, const LImageBuffer& source);

RODUVIDO_YUV_TO_RGB_MEMBERS(kPixelBgr24)
RODUVIDO_YUV_TO_RGB_MEMBERS(kPixelRgb565)
RODUVIDO_YUV_TO_RGB_MEMBERS(kPixelArgb1555)
RODUVIDO_YUV_TO_RGB_MEMBERS(kPixelRgb555)
template bool ConvertYuy2ToRgb<kPixelBgra32>(LImageBuffer& destination, const LImageBuffer& source);
// RGBX32 gets the limited-range I420 member alone, and BGRA32 above only the YUY2 one, since its
// I420 entries are the centred functions.
template bool ConvertI420LimitedToRgb<kPixelRgbx32>(LImageBuffer& destination, const LImageBuffer& source);
