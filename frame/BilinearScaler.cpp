/*
 * Resizes pictures on the CPU with integer bilinear filtering, after offering GPU pictures to a
 * GPU routine. ScaleImageBilinear chooses a routine by pixel format; that routine runs Preflight,
 * allocates the destination and walks its rows from top to bottom. For each output row VerticalRow
 * blends two source rows into a scratch row, and HorizontalPass then stretches or shrinks that row
 * to the new width. Both directions use positions from BilinearStep, whose upper 16 bits select a
 * row or pixel and whose lower bits give the blend weight. The resamplers rely on those positions
 * staying before the last source pixel, since they read the right neighbour without a bounds
 * check.
 */
#include "frame/BilinearScaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"
#include "frame/GpuScaleHooks.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/X86Simd.h"
#include "platform/CpuFeatures.h"

namespace {

bool UseSse2() {
#ifdef RODUVIDO_X86_SIMD
  return GetCpuFeatures().sse2;
#else
  return false;
#endif
}

// The weights add up to 128 and 64 rounds to nearest: a = 10, b = 20, f7 = 64 gives (640 + 1280 +
// 64) >> 7 = 15. The largest sum, 255 x 128 + 64 = 32704, also fits the 16-bit lanes of the vector
// versions.
inline uint8_t Lerp7(uint32_t a, uint32_t b, uint32_t f7) { return static_cast<uint8_t>((a * (128 - f7) + b * f7 + 64) >> 7); }

// A 16-byte aligned scratch row, freed on scope exit.
class LRowBuffer {
 public:
  // Aligning the start uses up at most 15 of the 48 spare bytes, so at least 33 remain behind the
  // row.
  explicit LRowBuffer(uint64_t bytes) : raw_(static_cast<uint8_t*>(CheckedMalloc(bytes + 32 + 16))) {}
  ~LRowBuffer() { CheckedFree(raw_); }
  LRowBuffer(const LRowBuffer&) = delete;
  LRowBuffer& operator=(const LRowBuffer&) = delete;
  // An address ending in 8 moves up by 8, and an aligned one by (16 - 0) % 16 = 0. Null means the
  // allocation failed, so callers test this before using the row.
  uint8_t* Data() const { return raw_ ? raw_ + (16 - reinterpret_cast<uintptr_t>(raw_) % 16) % 16 : nullptr; }

 private:
  uint8_t* raw_;
};

// One destination row from a source row already blended vertically: copied
// when the widths agree, a one-pixel source repeated, else resampled.
template <typename Resample>
void HorizontalPass(uint8_t* out, const uint8_t* in, int64_t sourceWidth, int64_t width, int bpp, uint32_t start,
                    uint32_t step, const Resample& resample) {
  if (sourceWidth == width) {
    std::memcpy(out, in, static_cast<size_t>(width * bpp));
  } else if (sourceWidth == 1) {
    // A single pixel has no right neighbour, and the vector resamplers load two pixels at a time,
    // so this case must not reach them.
    for (int64_t i = 0; i < width; ++i) std::memcpy(out + i * bpp, in, static_cast<size_t>(bpp));
  } else {
    resample(out, in, width, start, step);
  }
}

// The vertical position after y, never past the last source row.
inline uint32_t NextPosition(uint32_t y, uint32_t step, uint32_t sourceRows) {
  // Clamping to the exact start of the last row makes the fraction 0, which lets VerticalRow
  // return that row without touching the one after it. The sum is taken in 64 bits so it cannot
  // wrap before the comparison. sourceRows must be at least 1.
  uint64_t last = static_cast<uint64_t>(sourceRows - 1) << 16;
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(y) + step, last));
}

// Source row r blended with r + 1 by the fraction of y, or row r itself.
const uint8_t* VerticalRow(uint8_t* buffer, const uint8_t* plane, uint64_t stride, uint32_t y, uint64_t bytes) {
  // The position is cut to 8 fraction bits: y = 0x00028000 means row 2 blended half and half with
  // row 3.
  uint32_t r = y >> 16, f8 = (y >> 8) & 255;
  const uint8_t* upper = plane + stride * r;
  // Besides saving work, this keeps the last row from being blended with memory below the plane.
  // The result may therefore point into the source picture and must only be read.
  if (f8 == 0) return upper;
  BlendRows(buffer, upper, upper + stride, f8, bytes);
  return buffer;
}

// One plane of bpp-byte pixels.
template <typename Resample>
bool ScalePlane(const uint8_t* src, uint64_t srcStride, int64_t sw, int64_t sh, uint8_t* dst, uint64_t dstStride,
                int64_t dw, int64_t dh, int bpp, const Resample& resample) {
  // The scratch row has the source width, not the destination width, because the vertical blend
  // comes before the horizontal pass.
  LRowBuffer buffer(static_cast<uint64_t>(sw * bpp));
  if (!buffer.Data()) return false;
  uint32_t hStep, hStart, vStep, vStart;
  BilinearStep(static_cast<uint32_t>(sw), static_cast<uint32_t>(dw), &hStep, &hStart);
  BilinearStep(static_cast<uint32_t>(sh), static_cast<uint32_t>(dh), &vStep, &vStart);
  uint32_t y = sh == 1 ? 0 : vStart;
  for (int64_t j = 0; j < dh; ++j) {
    const uint8_t* row = VerticalRow(buffer.Data(), src, srcStride, y, static_cast<uint64_t>(sw * bpp));
    HorizontalPass(dst + dstStride * j, row, sw, dw, bpp, hStart, hStep, resample);
    if (sh > 1) y = NextPosition(y, vStep, static_cast<uint32_t>(sh));
  }
  return true;
}

bool SidesFit(int32_t a, int32_t b) { return a <= kBilinearMaxSide && b <= kBilinearMaxSide; }

// Negative sizes count by their magnitude; false when a side is too large.
bool Magnitudes(int32_t& width, int32_t& height) {
  // The lower bound is tested before std::abs, which has no defined result for the most negative
  // int.
  if (width < -kBilinearMaxSide || height < -kBilinearMaxSide) return false;
  width = std::abs(width);
  height = std::abs(height);
  return SidesFit(width, height);
}

// The destination allocated for the scaled copy; false when that failed.
bool AllocateScaled(LImageBuffer& destination, const LImageFormat& source, int32_t width, int32_t height) {
  // The allocation replaces what the destination held, so callers finish their checks of the
  // source first.
  LImageFormat f = MakeScaledFormat(source, width, height, -1);
  destination.AllocateAligned(f);
  if (!destination.IsValid()) return false;
  destination.aspectNum = f.aspectNum;
  destination.aspectDen = f.aspectDen;
  destination.xPelsPerMeter = 0;
  destination.yPelsPerMeter = 0;
  return true;
}

// The shared checks of the per-format routines: true when done already
// (empty target) or refused, with the result in *result.
bool Preflight(const LImageBuffer& source, LImageBuffer& destination, int32_t& width, int32_t& height,
               bool* result) {
  // Scaling into the source itself would free the pixels being read.
  if (&source == &destination || !Magnitudes(width, height) || !source.IsValid() ||
      !SidesFit(source.width, source.height)) {
    *result = false;
    // The return value means "stop here", not success; callers must hand back *result. When it is
    // false, width and height have been replaced by their magnitudes and are both nonzero.
    return true;
  }
  // A zero side is a successful request for an empty picture: the pixels are released and just the
  // format part is overwritten with an empty description.
  if (width == 0 || height == 0) {
    destination.Reset();
    static_cast<LImageFormat&>(destination) = MakeScaledFormat(source, 0, 0, -1);
    *result = true;
    return true;
  }
  return false;
}

template <typename Resample>
bool ScalePacked(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height, int bpp,
                 const Resample& resample) {
  bool result;
  if (Preflight(source, destination, width, height, &result)) return result;
  LImagePlanes s;
  if (!GetImagePlanesForRead(s, source)) return false;
  if (!AllocateScaled(destination, source, width, height)) return false;
  // Equal sizes are copied outright because BilinearStep has no identity case: its positions for
  // them start between two pixels and would soften the picture.
  if (width == source.width && height == source.height) return destination.CopyPixels(source);
  LImagePlanes d;
  if (!GetImagePlanes(d, destination)) return false;
  return ScalePlane(s.plane[0], s.stride[0], s.width, s.height, d.plane[0], d.stride[0], d.width, d.height, bpp,
                    resample);
}

// The 32-bit horizontal pass with its column positions worked out once per
// picture. With SSSE3 two pixels go through one multiply-add of bytes:
// pixels biased by -128 so they fit signed bytes, weights (128 - f7, f7)
// unsigned, and the bias added back, which gives the exact rounded sums.
class LColumnPlan32 {
 public:
  // Positions and weights depend on the column alone, so one table serves all rows. ready_ is set
  // last; without SSSE3, or after a failed allocation, it stays false and operator() takes the
  // general resampler, which gives the same pixels.
  LColumnPlan32(int64_t count, uint32_t start, uint32_t step) : count_(count), start_(start), step_(step) {
#ifdef RODUVIDO_X86_SIMD
    // The count test also catches zero and the out-of-range negative widths that
    // ScaleImageBilinear32 passes on before Preflight has refused them.
    if (!GetCpuFeatures().ssse3 || count < 2) return;
    offsets_ = static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * count));
    weights_ = static_cast<uint8_t*>(CheckedMalloc(8 * static_cast<uint64_t>(count)));
    if (!offsets_ || !weights_) return;
    for (int64_t i = 0; i < count; ++i) {
      uint32_t x = start + static_cast<uint32_t>(i) * step;
      uint32_t f7 = (x >> 9) & 127;
      offsets_[i] = 4 * (x >> 16);
      // The weight pair is repeated for the four channels, so 8 bytes of weights line up with 8
      // interleaved pixel bytes.
      for (int c = 0; c < 4; ++c) {
        weights_[8 * i + 2 * c] = static_cast<uint8_t>(128 - f7);
        weights_[8 * i + 2 * c + 1] = static_cast<uint8_t>(f7);
      }
    }
    ready_ = true;
#endif
  }
  ~LColumnPlan32() {
    CheckedFree(offsets_);
    CheckedFree(weights_);
  }
  LColumnPlan32(const LColumnPlan32&) = delete;
  LColumnPlan32& operator=(const LColumnPlan32&) = delete;

  void operator()(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step) const {
    int64_t i = 0;
#ifdef RODUVIDO_X86_SIMD
    // The table holds for the count, start and step it was built with; another combination must
    // not use it.
    if (ready_ && count == count_ && start == start_ && step == step_) i = RunSsse3(out, in, count);
#endif
    if (i < count) {
      // The vector loop handles groups of four, so up to three pixels are left, or the whole row
      // if it did not run. The start is advanced by the pixels already written.
      uint32_t at = static_cast<uint32_t>(i);
      ResampleRowBilinear32(out + 4 * i, in, count - i, start + at * step, step);
    }
  }

 private:
#ifdef RODUVIDO_X86_SIMD
  __attribute__((target("ssse3"))) int64_t RunSsse3(uint8_t* out, const uint8_t* in, int64_t count) const {
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(Pair(in, i), Pair(in, i + 2)));
    return i;
  }

  // Output pixels i and i + 1 as eight 16-bit values.
  __attribute__((target("ssse3"))) __m128i Pair(const uint8_t* in, int64_t i) const {
    // Flipping the top bit subtracts 128 from each byte when it is read as signed. For 10 and 20
    // with f7 = 64 the products are 64 x -118 + 64 x -108 = -14464; adding 16448 gives 1984, and
    // 1984 >> 7 = 15, as in Lerp7. The sums lie between -16384 and 16256, so the saturating
    // multiply-add does not clip.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    // Puts each channel's left and right byte side by side, the order in which the multiply-add
    // forms its pairs.
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m128i unbias = _mm_set1_epi16(128 * 128 + 64);
    // Each 8-byte load takes a left pixel together with its right neighbour.
    __m128i p = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + offsets_[i])),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + offsets_[i + 1])));
    p = _mm_shuffle_epi8(_mm_xor_si128(p, bias), interleave);
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_ + 8 * i));
    return _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(w, p), unbias), 7);
  }
#endif

  int64_t count_;
  uint32_t start_, step_;
  uint32_t* offsets_ = nullptr;
  uint8_t* weights_ = nullptr;
  bool ready_ = false;
};

// Channel order does not matter to the scaler, since the four bytes of a pixel are blended
// independently.
bool Is32Bit(int32_t f) { return f == kPixelBgra32 || f == kPixelRgba32 || f == kPixelOpaque32 || f == kPixelBgrx32 || f == kPixelRgbx32; }
bool Is24Bit(int32_t f) { return f == kPixelBgr24 || f == kPixelRgb24; }

}  // namespace

// Both branches keep the last position below s - 1, so pixel x >> 16 and its right neighbour
// exist. Enlarging 2 to 5 gives step 65535 / 4 = 16383 and a last position of 65532, still inside
// pixel 0; without the - 1 an exact division would land on the last pixel. Reducing 4 to 2 gives
// step 98304 and start 49152, so positions 0.75 and 2.25. With s up to 65535 the product fits 32
// bits. Equal sizes take the reducing branch.
void BilinearStep(uint32_t s, uint32_t d, uint32_t* step, uint32_t* start) {
  if (s <= 1 || d == 0) {
    *step = 0;
    *start = 0;
  } else if (s < d) {
    *step = ((s - 1) * 65536u - 1) / (d - 1);
    *start = 0;
  } else {
    *step = (s - 1) * 65536u / d;
    *start = *step / 2;
  }
}

LImageFormat MakeScaledFormat(const LImageFormat& source, int32_t width, int32_t height, int32_t format) {
  LImageFormat f;
  if (width == 0 || height == 0) return f;
  f.Set(format == -1 ? source.format : format, width, height);
  if (source.aspectNum > 0 && source.aspectDen > 0) {
    // Taking the remainder first is one step of Euclid's algorithm and leaves the divisor
    // unchanged: 32/24 becomes gcd(24, 8) = 8 and the aspect 4/3. A divisor of 0 keeps the aspect
    // unreduced and avoids a division by zero.
    uint32_t g = GreatestCommonDivisor(static_cast<uint32_t>(source.aspectDen),
                                       static_cast<uint32_t>(source.aspectNum % source.aspectDen));
    f.aspectNum = g ? source.aspectNum / static_cast<int32_t>(g) : source.aspectNum;
    f.aspectDen = g ? source.aspectDen / static_cast<int32_t>(g) : source.aspectDen;
  }
  return f;
}

// The vector loop takes whole blocks of 16 bytes and k carries on into the scalar loops for the
// rest, with identical rounding. With a = 100, b = 200 and f8 = 64 the result is (19200 + 12800 +
// 128) >> 8 = 125.
void BlendRows(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t f8, uint64_t length) {
  uint64_t k = 0;
#ifdef RODUVIDO_X86_SIMD
  if (UseSse2()) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - f8));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(f8));
    const __m128i round = _mm_set1_epi16(128);
    for (; k + 16 <= length; k += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
      __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
      __m128i r;
      // At one half the general formula reduces to (a + b + 1) >> 1, which is exactly what the
      // byte average instruction computes, so the shortcut changes no pixel.
      if (f8 == 128) {
        r = _mm_avg_epu8(x, y);
      } else {
        // Products stay below 2^16, so unsigned 16-bit lanes hold the sums.
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa),
                                                 _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb)), round);
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa),
                                                 _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb)), round);
        r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), r);
    }
  }
#endif
  if (f8 == 128) {
    for (; k < length; ++k) out[k] = static_cast<uint8_t>((a[k] + b[k] + 1) >> 1);
  } else {
    for (; k < length; ++k) out[k] = static_cast<uint8_t>((a[k] * (256 - f8) + b[k] * f8 + 128) >> 8);
  }
}

void ResampleRowBilinear32(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step) {
  int64_t i = 0;
#ifdef RODUVIDO_X86_SIMD
  if (UseSse2()) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(64);
    // Weights (128 - f7) for the left pixel's four bytes and f7 for the right's.
    auto weighted = [&](uint32_t x) {
      uint32_t f7 = (x >> 9) & 127;
      __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * (x >> 16))), zero);
      // The two weights are spread to four lanes of 128 - f7 followed by four of f7, matching the
      // left and right pixel in v.
      __m128i w = _mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>((128 - f7) | f7 << 16)), 0x50);
      return _mm_mullo_epi16(v, _mm_unpacklo_epi32(w, w));
    };
    uint32_t x = start;
    for (; i + 4 <= count; i += 4, x += 4 * step) {
      __m128i p0 = weighted(x), p1 = weighted(x + step), p2 = weighted(x + 2 * step), p3 = weighted(x + 3 * step);
      // The low halves hold the weighted left pixels and the high halves the right ones;
      // regrouping them lets one addition finish two output pixels.
      __m128i t01 = _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1));
      __m128i t23 = _mm_add_epi16(_mm_unpacklo_epi64(p2, p3), _mm_unpackhi_epi64(p2, p3));
      t01 = _mm_srli_epi16(_mm_add_epi16(t01, round), 7);
      t23 = _mm_srli_epi16(_mm_add_epi16(t23, round), 7);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(t01, t23));
    }
  }
#endif
  for (; i < count; ++i) {
    uint32_t x = start + static_cast<uint32_t>(i) * step;
    const uint8_t* p = in + 4 * (x >> 16);
    uint32_t f7 = (x >> 9) & 127;
    // With a zero weight the right pixel is not read at all; the result equals what Lerp7 would
    // give.
    for (int c = 0; c < 4; ++c) out[4 * i + c] = f7 ? Lerp7(p[c], p[4 + c], f7) : p[c];
  }
}

void ResampleRowBilinear24(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step) {
  for (int64_t i = 0; i < count; ++i) {
    uint32_t x = start + static_cast<uint32_t>(i) * step;
    const uint8_t* p = in + 3 * (x >> 16);
    uint32_t f7 = (x >> 9) & 127;
    for (int c = 0; c < 3; ++c) out[3 * i + c] = f7 ? Lerp7(p[c], p[3 + c], f7) : p[c];
  }
}

void ResampleRowBilinear8(uint8_t* out, const uint8_t* in, int64_t count, uint32_t start, uint32_t step) {
  for (int64_t i = 0; i < count; ++i) {
    uint32_t x = start + static_cast<uint32_t>(i) * step;
    uint32_t f7 = (x >> 9) & 127;
    out[i] = f7 ? Lerp7(in[x >> 16], in[(x >> 16) + 1], f7) : in[x >> 16];
  }
}

bool ScaleImageBilinear32(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height) {
  // An invalid source is let through here because Preflight refuses it.
  if (source.IsValid() && !Is32Bit(source.format)) return false;
  uint32_t step, start;
  // The plan needs the positive width before Preflight has produced it. Start and step must equal
  // those ScalePlane works out later, or the table goes unused.
  int32_t w = width < 0 && width >= -kBilinearMaxSide ? -width : width;
  BilinearStep(static_cast<uint32_t>(source.width), static_cast<uint32_t>(w), &step, &start);
  LColumnPlan32 plan(w, start, step);
  return ScalePacked(source, destination, width, height, 4, plan);
}

bool ScaleImageBilinear24(const LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height) {
  if (source.IsValid() && !Is24Bit(source.format)) return false;
  return ScalePacked(source, destination, width, height, 3, ResampleRowBilinear24);
}

bool ScaleImageBilinearPlanar(const LImageBuffer& source, LImageBuffer& destination, int32_t width,
                              int32_t height) {
  bool result;
  if (Preflight(source, destination, width, height, &result)) return result;
  if (!IsI420PixelFormat(source.format)) return false;
  LImagePlanes s;
  if (!GetImagePlanesForRead(s, source)) return false;
  if (!AllocateScaled(destination, source, width, height)) return false;
  if (width == source.width && height == source.height) return destination.CopyPixels(source);
  LImagePlanes d;
  if (!GetImagePlanes(d, destination)) return false;

  LRowBuffer luma1(static_cast<uint64_t>(s.width)), luma2(static_cast<uint64_t>(s.width));
  LRowBuffer u(static_cast<uint64_t>(s.chromaWidth)), v(static_cast<uint64_t>(s.chromaWidth));
  if (!luma1.Data() || !luma2.Data() || !u.Data() || !v.Data()) return false;
  uint32_t hStep, hStart, cStep, cStart, vStep, vStart;
  BilinearStep(static_cast<uint32_t>(s.width), static_cast<uint32_t>(d.width), &hStep, &hStart);
  BilinearStep(static_cast<uint32_t>(s.chromaWidth), static_cast<uint32_t>(d.chromaWidth), &cStep, &cStart);
  BilinearStep(static_cast<uint32_t>(s.height), static_cast<uint32_t>(d.height), &vStep, &vStart);
  const uint32_t rows = static_cast<uint32_t>(s.height);

  auto lumaOut = [&](int64_t j, const uint8_t* row) {
    HorizontalPass(d.Row(0, j), row, s.width, d.width, 1, hStart, hStep, ResampleRowBilinear8);
  };
  // Chroma rows follow the luma position: rows r >> 1 and (r + 1) >> 1.
  auto chromaOut = [&](int64_t k, uint32_t y) {
    uint32_t r = y >> 16, f8 = (y >> 8) & 255;
    // An even luma row r gives the same chroma row twice, so no blend is needed; an odd one lies
    // between two. For r = 2 both are row 1, while r = 3 blends rows 1 and 2. The minimum stops at
    // the last chroma row.
    uint32_t c0 = r >> 1, c1 = std::min<uint32_t>((r + 1) >> 1, static_cast<uint32_t>(s.chromaRows - 1));
    for (int p = 1; p < 3; ++p) {
      const uint8_t* a = s.Row(p, c0);
      const uint8_t* row = a;
      if (f8 != 0 && c1 != c0) {
        uint8_t* buffer = p == 1 ? u.Data() : v.Data();
        BlendRows(buffer, a, s.Row(p, c1), f8, static_cast<uint64_t>(s.chromaWidth));
        row = buffer;
      }
      HorizontalPass(d.Row(p, k), row, s.chromaWidth, d.chromaWidth, 1, cStart, cStep, ResampleRowBilinear8);
    }
  };

  if (rows == 1) {
    for (int64_t j = 0; j < d.height; ++j) lumaOut(j, s.Row(0, 0));
    for (int64_t k = 0; k < d.chromaRows; ++k) chromaOut(k, 0);
    return true;
  }
  uint32_t y = vStart;
  // Two luma rows share one chroma row, taken at the position of the first. y therefore advances
  // by two steps per round, and an odd height skips the second luma row in the last round.
  for (int64_t j = 0; j < d.height; j += 2) {
    lumaOut(j, VerticalRow(luma1.Data(), s.plane[0], s.stride[0], y, static_cast<uint64_t>(s.width)));
    chromaOut(j >> 1, y);
    uint32_t y2 = NextPosition(y, vStep, rows);
    if (j + 1 < d.height)
      lumaOut(j + 1, VerticalRow(luma2.Data(), s.plane[0], s.stride[0], y2, static_cast<uint64_t>(s.width)));
    y = NextPosition(y2, vStep, rows);
  }
  return true;
}

bool ScaleImageBilinearViaBgra(const LImageBuffer& source, LImageBuffer& destination, int32_t width,
                               int32_t height) {
  bool result;
  if (Preflight(source, destination, width, height, &result)) return result;
  // The picture is converted to BGRA32, scaled, and converted back in temporaries. The destination
  // is replaced at the very end, so a failed conversion or allocation leaves it intact.
  LImageBuffer temp;
  temp.AllocateAligned(LImageFormat(kPixelBgra32, source.width, source.height));
  if (!temp.IsValid() || !temp.ConvertFrom(source)) return false;
  LImageBuffer scaled;
  if (!ScaleImageBilinear32(temp, scaled, width, height)) return false;
  LImageBuffer back;
  back.AllocateAligned(MakeScaledFormat(source, width, height, -1));
  if (!back.IsValid() || !back.ConvertFrom(scaled)) return false;
  LImageFormat f = MakeScaledFormat(source, width, height, -1);
  destination.MoveFrom(back);
  destination.aspectNum = f.aspectNum;
  destination.aspectDen = f.aspectDen;
  return true;
}

bool ScaleImageBilinear(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  if (!source.IsValid() || &source == &destination) return false;
  // A GPU routine that returns false is not an error: the picture goes on to the CPU path below.
  // It receives the sizes with their signs, before Magnitudes removes them.
  if (source.IsOnGpu() && ScaleImageGpuFast(destination, source, width, height)) return true;
  if (!Magnitudes(width, height) || !SidesFit(source.width, source.height)) return false;
  if (Is32Bit(source.format)) return ScaleImageBilinear32(source, destination, width, height);
  if (Is24Bit(source.format)) return ScaleImageBilinear24(source, destination, width, height);
  if (IsI420PixelFormat(source.format)) return ScaleImageBilinearPlanar(source, destination, width, height);
  // Reached by the formats that are neither 32-bit, 24-bit nor I420; the two conversions make it
  // the longest route.
  return ScaleImageBilinearViaBgra(source, destination, width, height);
}
