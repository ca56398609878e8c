/*
 * Draws a packed RGB picture into the three planes of an I420 frame. One template serves both
 * source formats: it checks the buffers, finds an even origin, then walks the picture in 2 x 2
 * blocks, writing luma per pixel and one chroma pair per block. Odd last columns and rows get
 * smaller blocks of two pixels or one. All writes go through the same blend step, which for opaque
 * pixels is a plain store.
 */
#include "frame/YuvDraw.h"

#include "frame/ImageBuffer.h"
#include "frame/RgbToYuvFamilies.h"

namespace {

constexpr const LRgbToYuvMatrix& kM = kBt601LimitedFromRgb;

// The blend of one value: alpha 0 keeps, 255 writes, else the 1/255 mix.
void Put(uint8_t* d, uint8_t value, uint32_t alpha) {
  // The mix divides by 255 without a division: 100 under 200 at alpha 128 gives (12700 + 25600 +
  // 1) * 257 >> 16 = 150.
  if (alpha == 0) return;
  if (alpha == 255) {
    *d = value;
    return;
  }
  *d = static_cast<uint8_t>(((*d * (255 - alpha) + value * alpha + 1) * 257) >> 16);
}

// Chroma from the sum of 2^log2n pixels, put by one alpha.
template <int log2n>
void PutChroma(uint8_t* u, uint8_t* v, const LRgba& sum, uint32_t alpha) {
  uint8_t cb, cr;
  StoreChroma<kM, log2n>(&cb, &cr, sum);
  Put(u, cb, alpha);
  Put(v, cr, alpha);
}

template <LPixelFormat S>
bool DrawInto(LImageBuffer& destination, const LImageBuffer& source) {
  if (!destination.IsValid() || !source.IsValid() || !IsI420PixelFormat(destination.format) || source.format != S)
    return false;
  if (destination.width < source.width || destination.height < source.height) return false;
  // The source pixels have to be in CPU memory before the plane pointer is taken below.
  if (!const_cast<LImageBuffer&>(source).EnsureCpuMemory()) return false;
  uint8_t* luma = destination.GetBits();
  uint8_t* planeU = destination.GetPlane1Bits();
  uint8_t* planeV = destination.GetPlane2Bits();
  const uint8_t* src = ImagePlane(source, 0);
  if (!luma || !planeU || !planeV || !src) return false;
  int32_t x0, y0;
  CentredEvenOrigin(destination.width, source.width, &x0);
  CentredEvenOrigin(destination.height, source.height, &y0);
  constexpr bool blend = S == kPixelBgra32;
  constexpr size_t pb = kPackedBytes<S>;
  const int32_t w = source.width, h = source.height;
  // BGR24 has no fourth byte to read, so its pixels count as opaque.
  auto alphaOf = [](const uint8_t* p) -> uint32_t { return blend ? p[3] : 255; };
  auto rowOf = [&](int32_t y) { return src + static_cast<size_t>(y) * source.stride0; };
  for (int32_t y = 0; y < h; y += 2) {
    const uint8_t* s0 = rowOf(y);
    uint8_t* d0 = luma + static_cast<size_t>(y0 + y) * destination.stride0 + x0;
    // The origin is even and y steps by two, so these halvings are exact and each block covers one
    // whole chroma sample.
    uint8_t* u = planeU + static_cast<size_t>((y0 + y) / 2) * destination.stride1 + x0 / 2;
    uint8_t* v = planeV + static_cast<size_t>((y0 + y) / 2) * destination.stride2 + x0 / 2;
    if (y + 1 < h) {
      const uint8_t* s1 = rowOf(y + 1);
      uint8_t* d1 = d0 + destination.stride0;
      int32_t x = 0;
      // The chroma pointers advance once per pair, so after the loop they stand at the sample of
      // an odd last column.
      for (; x + 1 < w; x += 2, ++u, ++v) {
        const uint8_t *a = s0 + x * pb, *b = a + pb, *c = s1 + x * pb, *d = c + pb;
        const LRgba pa = LoadPixel<S>(a), pbx = LoadPixel<S>(b), pc = LoadPixel<S>(c), pd = LoadPixel<S>(d);
        Put(d0 + x, LumaOf<kM>(pa), alphaOf(a));
        Put(d0 + x + 1, LumaOf<kM>(pbx), alphaOf(b));
        Put(d1 + x, LumaOf<kM>(pc), alphaOf(c));
        Put(d1 + x + 1, LumaOf<kM>(pd), alphaOf(d));
        // The chroma sum takes in all four pixels, even those with alpha 0; only the blend weight
        // comes from a single pixel.
        PutChroma<2>(u, v, SumOf(SumOf(pa, pbx), SumOf(pc, pd)), alphaOf(d));
      }
      if (x < w) {
        const uint8_t *a = s0 + x * pb, *c = s1 + x * pb;
        const LRgba pa = LoadPixel<S>(a), pc = LoadPixel<S>(c);
        Put(d0 + x, LumaOf<kM>(pa), alphaOf(a));
        Put(d1 + x, LumaOf<kM>(pc), alphaOf(c));
        PutChroma<1>(u, v, SumOf(pa, pc), alphaOf(c));
      }
    } else {
      // An odd last row has no partner below, so its chroma comes from this row alone.
      int32_t x = 0;
      for (; x + 1 < w; x += 2, ++u, ++v) {
        const uint8_t *a = s0 + x * pb, *b = a + pb;
        const LRgba pa = LoadPixel<S>(a), pbx = LoadPixel<S>(b);
        Put(d0 + x, LumaOf<kM>(pa), alphaOf(a));
        Put(d0 + x + 1, LumaOf<kM>(pbx), alphaOf(b));
        PutChroma<1>(u, v, SumOf(pa, pbx), alphaOf(b));
      }
      if (x < w) {
        const uint8_t* a = s0 + x * pb;
        const LRgba pa = LoadPixel<S>(a);
        Put(d0 + x, LumaOf<kM>(pa), alphaOf(a));
        // The corner of a picture odd in both directions: one pixel supplies the whole chroma
        // sample.
        PutChroma<0>(u, v, pa, alphaOf(a));
      }
    }
  }
  return true;
}

}  // namespace

void CentredEvenOrigin(int32_t destination, int32_t source, int32_t* origin) {
  // A margin of 2 halves to 1 and is raised to 2, which still fits; for a margin of zero or more
  // the raised origin never exceeds the margin.
  const int32_t o = (destination - source) / 2;
  *origin = o + (o & 1);
}

bool DrawBgrIntoI420(LImageBuffer& destination, const LImageBuffer& source) {
  return DrawInto<kPixelBgr24>(destination, source);
}

bool BlendBgraIntoI420(LImageBuffer& destination, const LImageBuffer& source) {
  return DrawInto<kPixelBgra32>(destination, source);
}
