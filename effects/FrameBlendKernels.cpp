/*
 * Mixes two frames, or fades one, by writing weighted samples row by row into a destination. The
 * public functions check their input, have PrepareKernelDestination accept or allocate the
 * destination, and only then fetch plane pointers and run the loops. Mixes of packed and planar
 * frames go through BlendRows; RGB565 is mixed pixel by pixel. A result of 2 can come after some
 * planes are written, so the destination's pixels mean nothing then.
 */
#include "effects/FrameBlendKernels.h"

#include <cmath>

#include "frame/ImageBuffer.h"

namespace {

// Reading a lazy or GPU source materialises its pixels, which leaves the
// image it describes unchanged.
const uint8_t* SourcePlane(const LImageBuffer& b, int plane) {
  // Null when the pixels cannot be brought into CPU memory; the kernels test for it and return 2.
  if (!const_cast<LImageBuffer&>(b).EnsureCpuMemory()) return nullptr;
  return ImagePlane(b, plane);
}

uint64_t StrideOf(const LImageBuffer& b, int plane) {
  return plane == 0 ? b.stride0 : plane == 1 ? b.stride1 : b.stride2;
}

// Written as two passing tests so that NaN, which fails both, is refused.
bool WeightUsable(float w) { return w >= 0.0f && w <= 1.0f; }

// trunc(a x (1 - w) + b x w) over rows of n bytes.
void BlendRows(uint8_t* d, uint64_t ds, const uint8_t* a, uint64_t as, const uint8_t* b, uint64_t bs, int64_t rows,
               uint64_t n, float w) {
  // The weights add up to 1, so no result leaves 0 to 255. With a = 100, b = 201 and w = 0.5 the
  // sum is 50 + 100.5 = 150.5, stored as 150.
  const float x = 1.0f - w;
  for (int64_t y = 0; y < rows; ++y) {
    uint8_t* dr = d + y * ds;
    const uint8_t* ar = a + y * as;
    const uint8_t* br = b + y * bs;
    for (uint64_t i = 0; i < n; ++i) dr[i] = static_cast<uint8_t>(ar[i] * x + br[i] * w);
  }
}

int BlendPacked(LImageBuffer& d, const LImageBuffer& a, const LImageBuffer& b, float w, int32_t pixelBytes) {
  const uint8_t* pa = SourcePlane(a, 0);
  const uint8_t* pb = SourcePlane(b, 0);
  uint8_t* pd = d.GetBits();
  if (!pa || !pb || !pd) return 2;
  // Widened before multiplying so a long row does not overflow 32 bits; bytes between the row's
  // end and the stride are left alone.
  uint64_t n = static_cast<uint64_t>(d.width) * pixelBytes;
  BlendRows(pd, d.stride0, pa, a.stride0, pb, b.stride0, d.height, n, w);
  return 0;
}

int BlendRgb565(LImageBuffer& d, const LImageBuffer& a, const LImageBuffer& b, float w) {
  const uint8_t* pa = SourcePlane(a, 0);
  const uint8_t* pb = SourcePlane(b, 0);
  uint8_t* pd = d.GetBits();
  if (!pa || !pb || !pd) return 2;
  for (int32_t y = 0; y < d.height; ++y) {
    // Walks whole 16-bit pixels, since green spans both bytes and cannot be mixed bytewise.
    auto* dr = reinterpret_cast<uint16_t*>(pd + y * d.stride0);
    auto* ar = reinterpret_cast<const uint16_t*>(pa + y * a.stride0);
    auto* br = reinterpret_cast<const uint16_t*>(pb + y * b.stride0);
    for (int32_t x = 0; x < d.width; ++x) dr[x] = LerpRgb565Pixel(ar[x], br[x], w);
  }
  return 0;
}

}  // namespace

bool SameFrameShape(const LImageBuffer& a, const LImageBuffer& b) {
  return a.IsValid() && b.IsValid() && a.format == b.format && a.width == b.width && a.height == b.height;
}

bool PrepareKernelDestination(LImageBuffer& destination, const LImageBuffer& like) {
  // A destination described differently is refused, not reshaped.
  if (destination.format != like.format || destination.width != like.width || destination.height != like.height) {
    return false;
  }
  if (!destination.store) destination.Allocate(like.Format());
  return destination.IsValid() && destination.EnsureCpuMemory();
}

uint16_t LerpRgb565Pixel(uint16_t a, uint16_t b, float weight) {
  const float x = weight, y = 1.0f - weight;
  // Masking drops the bits a product spills into the field below, which would otherwise add to the
  // neighbour's value. White mixed with white at 0.5 gives green 2016 x 0.5 = 1008, masked to 992,
  // twice 1984, or 62 of 63; red and blue come out at 30 of 31.
  uint32_t g = (static_cast<uint32_t>((b & 0x07E0) * x) & 0x07E0) + (static_cast<uint32_t>((a & 0x07E0) * y) & 0x07E0);
  uint32_t r = (static_cast<uint32_t>((b & 0xF800) * x) & 0xF800) + (static_cast<uint32_t>((a & 0xF800) * y) & 0xF800);
  uint32_t bl = static_cast<uint32_t>((b & 0x001F) * x) + static_cast<uint32_t>((a & 0x001F) * y);
  return static_cast<uint16_t>(g + r + bl);
}

int BlendI420Frames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second,
                    float weight) {
  if (!SameFrameShape(first, second) || !IsI420PixelFormat(first.format)) return 2;
  if (!PrepareKernelDestination(destination, first)) return 2;
  const int64_t chromaRows = destination.ChromaRows();
  // Rounded up, so a 5-pixel row has 3 chroma samples and the last column is covered.
  const uint64_t half = (static_cast<uint64_t>(destination.width) + 1) / 2;
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* a = SourcePlane(first, plane);
    const uint8_t* b = SourcePlane(second, plane);
    uint8_t* d = const_cast<uint8_t*>(ImagePlane(destination, plane));
    if (!a || !b || !d) return 2;
    BlendRows(d, StrideOf(destination, plane), a, StrideOf(first, plane), b, StrideOf(second, plane),
              plane == 0 ? destination.height : chromaRows, plane == 0 ? destination.width : half, weight);
  }
  return 0;
}

int BlendFrames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, float weight) {
  if (!SameFrameShape(first, second) || !WeightUsable(weight)) return 2;
  if (destination.format != first.format) return 2;
  switch (first.format) {
    case kPixelBgra32:
    case kPixelBgr24:
      if (!PrepareKernelDestination(destination, first)) return 2;
      return BlendPacked(destination, first, second, weight, first.format == kPixelBgr24 ? 3 : 4);
    case kPixelRgb565:
      if (!PrepareKernelDestination(destination, first)) return 2;
      return BlendRgb565(destination, first, second, weight);
    case kPixelI420:
      return BlendI420Frames(destination, first, second, weight);
    default:
      break;
  }
  // Other formats mix as BGRA32 copies; the destination becomes BGRA32.
  LImageBuffer a, b;
  // Both copies are finished before the destination is reallocated below, because it may be the
  // same buffer as an input.
  a.Allocate(LImageFormat(kPixelBgra32, first.width, first.height));
  b.Allocate(LImageFormat(kPixelBgra32, second.width, second.height));
  if (!a.IsValid() || !b.IsValid() || !a.ConvertFrom(first) || !b.ConvertFrom(second)) return 2;
  // The destination still has the old format here, which PrepareKernelDestination would refuse
  // against a BGRA32 copy.
  destination.Allocate(LImageFormat(kPixelBgra32, destination.width, destination.height));
  if (!PrepareKernelDestination(destination, a)) return 2;
  return BlendPacked(destination, a, b, weight, 4);
}

int BlendPackedFrames(LImageBuffer& destination, const LImageBuffer& first, const LImageBuffer& second, float weight,
                      int32_t pixelBytes) {
  // pixelBytes must match the real pixel size: it sets the length of the row, so a larger value
  // would run past the pixels.
  if (!SameFrameShape(first, second) || !WeightUsable(weight) || pixelBytes < 1 || pixelBytes > 4) return 2;
  if (!PrepareKernelDestination(destination, first)) return 2;
  return BlendPacked(destination, first, second, weight, pixelBytes);
}

int FadeFrameAlpha(LImageBuffer& destination, const LImageBuffer& source, float weight) {
  if (!source.IsValid() || source.format != kPixelBgra32 || !WeightUsable(weight)) return 2;
  if (!PrepareKernelDestination(destination, source)) return 2;
  const uint8_t* s = SourcePlane(source, 0);
  uint8_t* d = destination.GetBits();
  if (!s || !d) return 2;
  const float keep = 1.0f - weight;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* sr = s + y * source.stride0;
    uint8_t* dr = d + y * destination.stride0;
    for (int32_t x = 0; x < source.width; ++x) {
      dr[4 * x] = sr[4 * x];
      dr[4 * x + 1] = sr[4 * x + 1];
      dr[4 * x + 2] = sr[4 * x + 2];
      // Alpha 200 at weight 0.25 becomes 150; weight 1 makes the pixel fully transparent.
      dr[4 * x + 3] = static_cast<uint8_t>(sr[4 * x + 3] * keep);
    }
  }
  return 0;
}

int FadeI420TowardWhite(LImageBuffer& destination, const LImageBuffer& source, float weight) {
  if (!source.IsValid() || !IsI420PixelFormat(source.format) || !WeightUsable(weight)) return 2;
  if (!PrepareKernelDestination(destination, source)) return 2;
  const float e = 1.0f - weight;
  const int64_t chromaRows = destination.ChromaRows();
  const uint64_t half = (static_cast<uint64_t>(destination.width) + 1) / 2;
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* s = SourcePlane(source, plane);
    uint8_t* d = const_cast<uint8_t*>(ImagePlane(destination, plane));
    if (!s || !d) return 2;
    // The target's share of the result, fixed for the plane: at weight 0.5 luma 100 becomes 50 +
    // 127.5, stored as 177, and chroma 60 becomes 30 + 64 = 94. Chroma 128 is colourless, so
    // weight 1 ends at pure white.
    const float target = (1.0f - e) * (plane == 0 ? 255.0f : 128.0f);
    const int64_t rows = plane == 0 ? destination.height : chromaRows;
    const uint64_t n = plane == 0 ? static_cast<uint64_t>(destination.width) : half;
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* sr = s + y * StrideOf(source, plane);
      uint8_t* dr = d + y * StrideOf(destination, plane);
      for (uint64_t i = 0; i < n; ++i) dr[i] = static_cast<uint8_t>(sr[i] * e + target);
    }
  }
  return 0;
}
