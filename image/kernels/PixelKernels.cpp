/*
 * Works on packed pixel bytes, either in whole buffers or in bare rows and single pixels handed
 * over by the caller. The buffer routines first check format and size, then bring the pixels into
 * CPU memory, and only then take row pointers, stepping by each buffer's own stride. Both blends
 * run through one row walker and differ only in the byte operation they pass to it. Both
 * comparisons rest on one sum of squared differences, which can be limited to a block of columns
 * and to every second row.
 */
#include "image/kernels/PixelKernels.h"

#include <algorithm>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

// The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 | 7 =
// 255, where a plain shift would stop at 248.
uint8_t Widen5(uint32_t x) { return static_cast<uint8_t>((x << 3) | (x >> 2)); }
uint8_t Widen6(uint32_t x) { return static_cast<uint8_t>((x << 2) | (x >> 4)); }

bool SameBgra(const LImageBuffer& a, const LImageBuffer& b) {
  return a.IsValid() && b.IsValid() && a.format == kPixelBgra32 && b.format == kPixelBgra32 && a.width == b.width &&
         a.height == b.height;
}

// Row y of a buffer already in CPU memory (null otherwise).
const uint8_t* RowOf(const LImageBuffer& image, int32_t y) {
  const uint8_t* bits = ImagePlane(image, 0);
  return bits ? bits + static_cast<uint64_t>(y) * image.stride0 : nullptr;
}

// Calls op(destination byte, source byte) for B, G and R and leaves the fourth byte alone. Nothing
// happens when the two are the same buffer or do not match.
template <typename Op>
void BlendRows(LImageBuffer& destination, const LImageBuffer& source, Op op) {
  if (!SameBgra(destination, source) || &destination == &source) return;
  if (!const_cast<LImageBuffer&>(source).EnsureCpuMemory() || !destination.EnsureCpuMemory()) return;
  uint8_t* dbits = destination.GetBits();
  for (int32_t y = 0; y < destination.height; ++y) {
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0;
    const uint8_t* s = RowOf(source, y);
    for (int32_t x = 0; x < destination.width; ++x, d += 4, s += 4)
      for (int c = 0; c < 3; ++c) d[c] = op(d[c], s[c]);
  }
}

uint8_t Mix(uint32_t d, uint32_t o, uint32_t a) {
  // Adding 1, multiplying by 257 and shifting by 16 divides by 255 exactly, rounding down, over
  // this range. For d = 100, o = 200, a = 128 the sum is 38300 and the result 150; a = 0 returns d
  // and a = 255 returns o.
  return static_cast<uint8_t>(((d * (255 - a) + o * a + 1) * 257) >> 16);
}

// Sum of squared byte differences over rows [y0, y1) stepping dy, columns
// [x0, x0 + w).
double SquaredSum(const LImageBuffer& a, const LImageBuffer& b, int32_t x0, int32_t w, int32_t y0, int32_t y1,
                  int32_t dy) {
  double sum = 0;
  for (int32_t y = y0; y < y1; y += dy) {
    const uint8_t* p = RowOf(a, y) + static_cast<uint64_t>(x0) * 4;
    const uint8_t* q = RowOf(b, y) + static_cast<uint64_t>(x0) * 4;
    // Each row is summed in integers, without rounding. 64 bits are needed because a 32-bit sum
    // could overflow in rows wider than about 16,500 pixels.
    uint64_t row = 0;
    for (int32_t i = 0; i < w * 4; ++i) {
      const int32_t d = static_cast<int32_t>(p[i]) - q[i];
      row += static_cast<uint64_t>(d * d);
    }
    sum += static_cast<double>(row);
  }
  return sum;
}

bool BothInCpu(const LImageBuffer& a, const LImageBuffer& b) {
  return const_cast<LImageBuffer&>(a).EnsureCpuMemory() && const_cast<LImageBuffer&>(b).EnsureCpuMemory();
}

}  // namespace

void GrayscaleInPlace(LImageBuffer& frame) {
  if (!frame.IsValid()) return;
  const int32_t f = frame.format;
  // The range test relies on the order of the format constants: those from kPixelBgra32 to
  // kPixelRgb24 are greyed where they are.
  if (f < kPixelBgra32 || f > kPixelRgb24) {
    LImageBuffer bgra;
    bgra.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
    if (!bgra.IsValid() || !bgra.ConvertFrom(frame)) return;
    frame.MoveFrom(bgra);
    // The frame is BGRA32 now, so this second call takes the direct path and goes no deeper.
    GrayscaleInPlace(frame);
    return;
  }
  if (!frame.EnsureCpuMemory()) return;
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* p = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x) {
      if (f == kPixelBgra32 || f == kPixelRgba32) {
        const uint8_t g = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
        p[0] = p[1] = p[2] = g;
        p[3] = 255;
        p += 4;
      } else if (f == kPixelBgr24 || f == kPixelRgb24) {
        const uint8_t g = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
        p[0] = p[1] = p[2] = g;
        p += 3;
      } else {
        uint16_t v;
        // memcpy reads the 16-bit pixel without asking for an aligned row pointer.
        std::memcpy(&v, p, 2);
        if (f == kPixelRgb565) {
          // Pure red, 0xF800, widens to 255, 0, 0 with mean 85, which is packed again as 10, 21,
          // 10.
          const uint32_t g = (Widen5(v >> 11) + Widen6((v >> 5) & 63) + Widen5(v & 31)) / 3;
          v = static_cast<uint16_t>(((g >> 3) << 11) | ((g >> 2) << 5) | (g >> 3));
        } else {
          // Dividing by 24 takes the mean of three and drops to 5 bits in one step: white gives
          // 765 / 24 = 31. The top bit is set on the way back.
          const uint32_t g5 = (Widen5((v >> 10) & 31) + Widen5((v >> 5) & 31) + Widen5(v & 31)) / 24;
          v = static_cast<uint16_t>(0x8000 | (g5 << 10) | (g5 << 5) | g5);
        }
        std::memcpy(p, &v, 2);
        p += 2;
      }
    }
  }
}

void LerpRowBgra32(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t position, uint32_t step) {
  for (int32_t i = 0; i < count; ++i, position += step) {
    // The upper 16 bits pick the pixel and the top 7 bits of the fraction the weight. Position
    // 0x18000 is 1.5: x = 1, w = 64, so bytes 10 and 21 give (640 + 1344 + 64) >> 7 = 16. Pixel x
    // + 1 is read even when w is 0.
    const uint32_t x = position >> 16, w = (position >> 9) & 127;
    const uint8_t* a = source + static_cast<uint64_t>(x) * 4;
    for (int c = 0; c < 4; ++c) destination[c] = static_cast<uint8_t>(((128 - w) * a[c] + w * a[c + 4] + 64) >> 7);
    destination += 4;
  }
}

void LerpRowRgb24(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t position, uint32_t step) {
  for (int32_t i = 0; i < count; ++i, position += step) {
    const uint32_t x = position >> 16, w = (position >> 9) & 127;
    // Same arithmetic as the four-byte form, but the right neighbour lies 3 bytes on.
    const uint8_t* a = source + static_cast<uint64_t>(x) * 3;
    for (int c = 0; c < 3; ++c) destination[c] = static_cast<uint8_t>(((128 - w) * a[c] + w * a[c + 3] + 64) >> 7);
    destination += 3;
  }
}

void BlendTowardImage(LImageBuffer& destination, const LImageBuffer& source, int32_t weight) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(weight, 0, 255));
  BlendRows(destination, source, [a](uint32_t d, uint32_t s) { return Mix(d, s, a); });
}

void OverlayBlendImage(LImageBuffer& destination, const LImageBuffer& source, int32_t weight) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(weight, 0, 255));
  BlendRows(destination, source, [a](uint32_t d, uint32_t s) {
    // Dark destination bytes are multiplied, bright ones screened, both doubled by shifting 7
    // instead of 8. d = 64 with s = 192 gives 96; d = 192 with s = 192 gives 255 - 31 = 224.
    // Neither branch leaves 0 to 255.
    const uint32_t o = d < 128 ? (d * s) >> 7 : 255 - (((255 - d) * (255 - s)) >> 7);
    return Mix(d, o, a);
  });
}

double ImageMeanSquaredError(const LImageBuffer& a, const LImageBuffer& b) {
  if (!SameBgra(a, b) || !BothInCpu(a, b)) return -1;
  return SquaredSum(a, b, 0, a.width, 0, a.height, 1) / (static_cast<double>(a.width) * a.height * 4);
}

bool ImagesDifferNoticeably(const LImageBuffer& a, const LImageBuffer& b) {
  if (!SameBgra(a, b) || !BothInCpu(a, b)) return false;
  const int32_t w = a.width, h = a.height;
  if (w < 32 || h < 32) return ImageMeanSquaredError(a, b) > 2025;
  // The band is roughly the middle third, in steps of 8 columns: a width of 100 gives x0 = 32 and
  // bw = 32. From width 32 up, bw is at least 8, so the division below is defined.
  const int32_t x0 = 8 * (w / 24), bw = 8 * (2 * w / 24 - w / 24);
  // Counts the even rows, rounding up: 33 rows give 17, from row 0 to row 32.
  const int32_t rows = (h + 1) / 2;
  const double band = SquaredSum(a, b, x0, bw, 0, h, 2);
  const double m = band / (static_cast<double>(rows) * bw * 4);
  // A quarter of the 2025 limit settles the answer as no, twice the limit as yes; only a band
  // between the two pays for reading the rest.
  if (m <= 506.25) return false;
  if (m >= 4050) return true;
  // The whole image: the band's sampled rows are already summed.
  double sum = band;
  for (int32_t y = 0; y < h; ++y) {
    if (y % 2 == 0) {
      // Even rows lack only the columns left and right of the band; odd rows were not sampled at
      // all.
      sum += SquaredSum(a, b, 0, x0, y, y + 1, 1);
      sum += SquaredSum(a, b, x0 + bw, w - x0 - bw, y, y + 1, 1);
    } else {
      sum += SquaredSum(a, b, 0, w, y, y + 1, 1);
    }
  }
  return sum / (static_cast<double>(w) * h * 4) > 2025;
}

void InvertRgb32(uint8_t* destination, const uint8_t* source, uint64_t byteCount) {
  // With 10 bytes two pixels are done and the last 2 bytes left. Each byte is read before its own
  // place is written, so both pointers may be the same.
  for (uint64_t i = 0; i + 4 <= byteCount; i += 4) {
    destination[i] = static_cast<uint8_t>(~source[i]);
    destination[i + 1] = static_cast<uint8_t>(~source[i + 1]);
    destination[i + 2] = static_cast<uint8_t>(~source[i + 2]);
    destination[i + 3] = source[i + 3];
  }
}

void SepiaPixel(double k, const uint8_t source[4], uint8_t destination[4]) {
  const double b = source[0], g = source[1], r = source[2];
  // The blue and green weights add up to 0.71 and 0.96, so only red, at 1.09, can reach the cap.
  // White at k = 1 becomes B 181, G 244, R 255.
  const double tb = std::min(0.079 * b + 0.394 * g + 0.237 * r, 255.0);
  const double tg = std::min(0.16 * b + 0.56 * g + 0.24 * r, 255.0);
  const double tr = std::min(0.156 * b + 0.623 * g + 0.311 * r, 255.0);
  // The casts do not clamp, so k has to stay within 0 to 1.
  destination[0] = static_cast<uint8_t>(b + (tb - b) * k);
  destination[1] = static_cast<uint8_t>(g + (tg - g) * k);
  destination[2] = static_cast<uint8_t>(r + (tr - r) * k);
  destination[3] = source[3];
}

void Adjugate3x3(const double m[9], double out[9]) {
  // These are the transposed cofactors; m times out is the determinant times the identity. Nothing
  // is divided, so a singular matrix works too. out must not be m, because entries of m are still
  // read after the first writes.
  out[0] = m[4] * m[8] - m[5] * m[7];
  out[1] = m[2] * m[7] - m[1] * m[8];
  out[2] = m[1] * m[5] - m[2] * m[4];
  out[3] = m[5] * m[6] - m[3] * m[8];
  out[4] = m[0] * m[8] - m[2] * m[6];
  out[5] = m[2] * m[3] - m[0] * m[5];
  out[6] = m[3] * m[7] - m[4] * m[6];
  out[7] = m[1] * m[6] - m[0] * m[7];
  out[8] = m[0] * m[4] - m[1] * m[3];
}

int32_t CopyWithOpaqueAlpha(LImageBuffer& destination, const LImageBuffer& source) {
  if (!destination.IsValid() || !source.IsValid()) return 2;
  if (&destination == &source) return 0;
  if (source.format != kPixelBgra32) {
    destination.CopyPixels(source);
    return 0;
  }
  // The destination is not reallocated here, so it must already have the source's size and format.
  if (destination.width != source.width || destination.height != source.height ||
      destination.format != kPixelBgra32 || !const_cast<LImageBuffer&>(source).EnsureCpuMemory() ||
      !destination.EnsureCpuMemory())
    return 2;
  uint8_t* dbits = destination.GetBits();
  for (int32_t y = 0; y < source.height; ++y) {
    uint8_t* d = dbits + static_cast<uint64_t>(y) * destination.stride0;
    const uint8_t* s = RowOf(source, y);
    for (int32_t x = 0; x < source.width; ++x) {
      d[4 * x] = s[4 * x];
      d[4 * x + 1] = s[4 * x + 1];
      d[4 * x + 2] = s[4 * x + 2];
      d[4 * x + 3] = 255;
    }
  }
  return 0;
}
