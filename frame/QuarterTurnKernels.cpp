#include "frame/QuarterTurnKernels.h"

#include <cstring>

#include "frame/X86Simd.h"
#include "platform/CpuFeatures.h"

namespace {

// Pixel (r, c) of the block sits at source + r x rowStep + c x columnStep.
void TransposePlain(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t rowStep, int64_t columnStep,
                    int64_t rows, int64_t columns, int bpp) {
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* out = dst + r * dstStride;
    const uint8_t* in = src + r * rowStep;
    switch (bpp) {
      case 1:
        for (int64_t c = 0; c < columns; ++c) out[c] = in[c * columnStep];
        break;
      case 2:
        for (int64_t c = 0; c < columns; ++c) std::memcpy(out + 2 * c, in + c * columnStep, 2);
        break;
      case 3:
        for (int64_t c = 0; c < columns; ++c) std::memcpy(out + 3 * c, in + c * columnStep, 3);
        break;
      default:
        for (int64_t c = 0; c < columns; ++c) std::memcpy(out + 4 * c, in + c * columnStep, 4);
        break;
    }
  }
}

#ifdef RODUVIDO_X86_SIMD

// Interleaves the low or high halves of two rows by elements of B bytes.
template <int B>
inline __m128i UnpackLow(__m128i a, __m128i b) {
  if constexpr (B == 1) return _mm_unpacklo_epi8(a, b);
  if constexpr (B == 2) return _mm_unpacklo_epi16(a, b);
  return _mm_unpacklo_epi32(a, b);
}
template <int B>
inline __m128i UnpackHigh(__m128i a, __m128i b) {
  if constexpr (B == 1) return _mm_unpackhi_epi8(a, b);
  if constexpr (B == 2) return _mm_unpackhi_epi16(a, b);
  return _mm_unpackhi_epi32(a, b);
}

// One tile of E x E pixels (E = 16 / B, a 16-byte row each): log2(E) rounds
// of interleaving row k with row k + E/2 transpose it. For a reversed walk
// (rowStep < 0) each source row is loaded ending at its first pixel and the
// rows come out in reverse order.
template <int B, bool Reversed>
inline void TransposeTile(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t columnStep) {
  constexpr int E = 16 / B;
  __m128i a[E], t[E];
  for (int j = 0; j < E; ++j) {
    const uint8_t* p = src + j * columnStep - (Reversed ? 16 - B : 0);
    a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  for (int round = E; round > 1; round >>= 1) {
    for (int k = 0; k < E / 2; ++k) {
      t[2 * k] = UnpackLow<B>(a[k], a[k + E / 2]);
      t[2 * k + 1] = UnpackHigh<B>(a[k], a[k + E / 2]);
    }
    for (int k = 0; k < E; ++k) a[k] = t[k];
  }
  for (int i = 0; i < E; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * dstStride), a[Reversed ? E - 1 - i : i]);
  }
}

template <int B, bool Reversed>
void TransposeTiles(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t columnStep, int64_t rows,
                    int64_t columns) {
  constexpr int E = 16 / B;
  constexpr int64_t rowStep = Reversed ? -B : B;
  int64_t fullRows = rows - rows % E, fullColumns = columns - columns % E;
  for (int64_t r = 0; r < fullRows; r += E) {
    for (int64_t c = 0; c < fullColumns; c += E) {
      TransposeTile<B, Reversed>(dst + r * dstStride + c * B, dstStride, src + r * rowStep + c * columnStep,
                                 columnStep);
    }
  }
  // The right strip of the tiled rows, then the rows below the tiles.
  TransposePlain(dst + fullColumns * B, dstStride, src + fullColumns * columnStep, rowStep, columnStep, fullRows,
                 columns - fullColumns, B);
  TransposePlain(dst + fullRows * dstStride, dstStride, src + fullRows * rowStep, rowStep, columnStep,
                 rows - fullRows, columns, B);
}

template <bool Reversed>
bool TransposeSse2(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t columnStep, int64_t rows,
                   int64_t columns, int bpp) {
  if (!GetCpuFeatures().sse2) return false;
  switch (bpp) {
    case 1:
      TransposeTiles<1, Reversed>(dst, dstStride, src, columnStep, rows, columns);
      return true;
    case 2:
      TransposeTiles<2, Reversed>(dst, dstStride, src, columnStep, rows, columns);
      return true;
    case 4:
      TransposeTiles<4, Reversed>(dst, dstStride, src, columnStep, rows, columns);
      return true;
    default:
      return false;
  }
}

// The byte order that reverses the pixels of 16 bytes (byte i takes byte
// 16 - B (i / B + 1) + i % B), for B = 1, 2 and 4.
struct LReverseOrders {
  alignas(16) uint8_t order[3][16];
  constexpr LReverseOrders() : order{} {
    for (int k = 0; k < 3; ++k) {
      int b = 1 << k;
      for (int i = 0; i < 16; ++i) order[k][i] = static_cast<uint8_t>(16 - b * (i / b + 1) + i % b);
    }
  }
};
constexpr LReverseOrders kReverseOrders;

// Thirty-two bytes a step, reversed by whole pixels; the caller finishes the rest.
__attribute__((target("ssse3"))) int64_t ReverseSsse3(uint8_t* dst, const uint8_t* src, int64_t count, int bpp) {
  const __m128i mask =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kReverseOrders.order[bpp == 1 ? 0 : bpp == 2 ? 1 : 2]));
  int64_t perStep = 32 / bpp, done = 0;
  for (; count - done >= perStep; done += perStep) {
    const uint8_t* in = src + (count - done - perStep) * bpp;
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done * bpp), _mm_shuffle_epi8(high, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done * bpp + 16), _mm_shuffle_epi8(low, mask));
  }
  return done;
}

#endif

}  // namespace

void TransposeTurn90(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t srcStride, int64_t rows,
                     int64_t columns, int bpp) {
#ifdef RODUVIDO_X86_SIMD
  if (TransposeSse2<false>(dst, dstStride, src, -srcStride, rows, columns, bpp)) return;
#endif
  TransposePlain(dst, dstStride, src, bpp, -srcStride, rows, columns, bpp);
}

void TransposeTurn270(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t srcStride, int64_t rows,
                      int64_t columns, int bpp) {
#ifdef RODUVIDO_X86_SIMD
  if (TransposeSse2<true>(dst, dstStride, src, srcStride, rows, columns, bpp)) return;
#endif
  TransposePlain(dst, dstStride, src, -bpp, srcStride, rows, columns, bpp);
}

void ReversePixels(uint8_t* dst, const uint8_t* src, int64_t count, int bpp) {
  int64_t done = 0;
#ifdef RODUVIDO_X86_SIMD
  if (bpp != 3 && GetCpuFeatures().ssse3) done = ReverseSsse3(dst, src, count, bpp);
#endif
  if (bpp == 1) {
    // Eight bytes a step through a byte swap, then byte by byte.
    for (; count - done >= 8; done += 8) {
      uint64_t v;
      std::memcpy(&v, src + count - done - 8, 8);
      v = __builtin_bswap64(v);
      std::memcpy(dst + done, &v, 8);
    }
  }
  for (; done < count; ++done) std::memcpy(dst + done * bpp, src + (count - 1 - done) * bpp, static_cast<size_t>(bpp));
}

void FillPixels(uint8_t* dst, int64_t count, int bpp, const uint8_t pattern[4]) {
  if (count <= 0) return;
  bool uniform = true;
  for (int i = 1; i < bpp; ++i) uniform = uniform && pattern[i] == pattern[0];
  if (uniform) {
    std::memset(dst, pattern[0], static_cast<size_t>(count * bpp));
    return;
  }
  std::memcpy(dst, pattern, static_cast<size_t>(bpp));
  // Doubling copies of what is already written.
  int64_t filled = bpp, total = count * bpp;
  while (filled < total) {
    int64_t n = filled < total - filled ? filled : total - filled;
    std::memcpy(dst + filled, dst, static_cast<size_t>(n));
    filled += n;
  }
}

void TurnRowsClockwise(int32_t sourceStride, int32_t destinationStride, uint8_t* destination, int32_t rows,
                       int32_t columns, const uint8_t* start, int32_t bpp) {
  if (!destination || !start || bpp < 1 || bpp > 4 || rows <= 0 || columns <= 0) return;
  TransposeTurn90(destination, destinationStride, start, sourceStride, rows, columns, bpp);
}

void TurnRowsCounterClockwise(int32_t sourceStride, int32_t destinationStride, uint8_t* destination, int32_t rows,
                              int32_t columns, const uint8_t* start, int32_t bpp) {
  if (!destination || !start || bpp < 1 || bpp > 4 || rows <= 0 || columns <= 0) return;
  TransposeTurn270(destination, destinationStride, start, sourceStride, rows, columns, bpp);
}
