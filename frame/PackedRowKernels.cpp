/*
 * Stretches, shrinks and blends rows of packed pixels with integer arithmetic. The row templates
 * take a pixel family that supplies the unit type, the units per pixel and the blend, so one
 * algorithm serves the byte layouts and the 16-bit ones. Enlarge and Reduce step through the row
 * with an integer error term instead of dividing, and count the pixels between two hits to choose
 * a weight from the caller's table. Enlarge hands over to Reduce when the destination is the
 * shorter row.
 */
#include "frame/PackedRowKernels.h"

#include <cstring>

namespace {

// Returns the blend scaled by 256, so callers shift right by 8 for a byte. x 200, y 100, w 128
// gives 51200 - 12800 = 38400, which is 150. The sum stays between 0 and 65280 for byte inputs,
// though the difference may be negative.
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t w) { return x * 256 + (int32_t(y) - int32_t(x)) * int32_t(w); }

struct LRgb565Parts {
  uint32_t r, g, b;
};

// Each channel's own bits land at the top of its byte. The blend narrows by taking those top bits
// back, so weight 0 returns the first pixel's channels exactly.
inline LRgb565Parts Widen565(uint32_t p) {
  return {((p >> 8) | (p >> 13)) & 0xFF, ((p >> 3) & 0xFF) | ((p >> 9) & 3), ((p << 3) | ((p >> 2) & 7)) & 0xFF};
}

inline LRgb565Parts Widen555(uint32_t p) {
  return {((p >> 12) & 7) | ((p >> 7) & 0xFF), ((p >> 7) & 7) | ((p >> 2) & 0xFF), ((p << 3) | ((p >> 2) & 7)) & 0xFF};
}

inline uint32_t Alpha1555(uint32_t p) { return (p & 0x8000) ? 255 : 0; }

uint16_t Colour555(uint32_t p, uint32_t q, uint32_t w) {
  const LRgb565Parts a = Widen555(p), b = Widen555(q);
  const uint32_t r = Mix(a.r, b.r, w) & 0xFFFF, g = Mix(a.g, b.g, w) & 0xFFFF, bl = Mix(a.b, b.b, w) & 0xFFFF;
  return uint16_t(((r >> 11) << 10) | ((g >> 11) << 5) | (((bl >> 8) & 0xFF) >> 3));
}

// Pixel families of the row kernels: a size and the blend of two pixels.
struct LPixel32 {
  using Unit = uint8_t;
  static constexpr int kUnits = 4;
  static void Blend(Unit* d, const Unit* x, const Unit* y, uint32_t w) {
    for (int i = 0; i < 4; ++i) d[i] = uint8_t(Mix(x[i], y[i], w) >> 8);
  }
  // Adds the shifted difference to x instead of shifting the whole sum. With x 200, y 100, w 85
  // the step is -8500 >> 8 = -34, giving 166, the same as Blend; this relies on the right shift
  // rounding down for negatives.
  static void BlendAtEnd(Unit* d, const Unit* x, const Unit* y, uint32_t w) {
    for (int i = 0; i < 4; ++i) d[i] = uint8_t(int32_t(x[i]) + ((int32_t(w) * (int32_t(y[i]) - int32_t(x[i]))) >> 8));
  }
};

struct LPixel24 {
  using Unit = uint8_t;
  static constexpr int kUnits = 3;
  static void Blend(Unit* d, const Unit* x, const Unit* y, uint32_t w) {
    for (int i = 0; i < 3; ++i) d[i] = uint8_t(Mix(x[i], y[i], w) >> 8);
  }
  static void BlendAtEnd(Unit* d, const Unit* x, const Unit* y, uint32_t w) {
    for (int i = 0; i < 3; ++i) d[i] = uint8_t(int32_t(x[i]) + ((int32_t(w) * (int32_t(y[i]) - int32_t(x[i]))) >> 8));
  }
};

struct LPixel565 {
  using Unit = uint16_t;
  static constexpr int kUnits = 1;
  static void Blend(Unit* d, const Unit* x, const Unit* y, uint32_t w) { *d = BlendRgb565(*x, *y, uint8_t(w)); }
  static void BlendAtEnd(Unit* d, const Unit* x, const Unit* y, uint32_t w) { Blend(d, x, y, w); }
};

struct LPixel555 {
  using Unit = uint16_t;
  static constexpr int kUnits = 1;
  static void Blend(Unit* d, const Unit* x, const Unit* y, uint32_t w) { *d = BlendRgb555(*x, *y, uint8_t(w)); }
  static void BlendAtEnd(Unit* d, const Unit* x, const Unit* y, uint32_t w) { Blend(d, x, y, w); }
};

struct LPixel1555 {
  using Unit = uint16_t;
  static constexpr int kUnits = 1;
  static void Blend(Unit* d, const Unit* x, const Unit* y, uint32_t w) { *d = BlendArgb1555(*x, *y, uint8_t(w)); }
  static void BlendAtEnd(Unit* d, const Unit* x, const Unit* y, uint32_t w) { Blend(d, x, y, w); }
};

template <typename P>
void Copy(typename P::Unit* d, const typename P::Unit* s) {
  std::memcpy(d, s, sizeof(typename P::Unit) * P::kUnits);
}

// Writes m + 1 pixels from n + 1. The error term decides at each source step whether to emit, and
// run counts the steps skipped since the last output. For m 2, n 4 the result is source 0, source
// 1, then a blend of sources 2 and 3 with weights[2].
template <typename P>
void Reduce(typename P::Unit* dst, const typename P::Unit* src, uint32_t m, uint32_t n, const uint8_t* weights) {
  constexpr int k = P::kUnits;
  Copy<P>(dst, src);
  uint32_t run = 0;
  int64_t e = 2 * int64_t(m) - n;
  uint64_t out = 0;  // index of the last pixel written
  for (uint32_t j = 0; j < n; ++j) {
    if (e < 0) {
      e += 2 * int64_t(m);
      ++run;
      continue;
    }
    e += 2 * int64_t(m) - 2 * int64_t(n);
    ++out;
    if (run > 0)
      P::Blend(dst + out * k, src + uint64_t(j) * k, src + uint64_t(j + 1) * k, weights[run + 1]);
    else
      Copy<P>(dst + out * k, src + uint64_t(j + 1) * k);
    run = 0;
  }
  // Skipped source pixels remain after the last output, so that output is written again from the
  // end of the row. For m 1, n 4 pixel 1 is first a blend of sources 1 and 2, then replaced by
  // sources 3 and 4 with weights[3].
  if (e < 0) {
    if (run == 0)
      Copy<P>(dst + out * k, src + uint64_t(n) * k);
    else
      P::BlendAtEnd(dst + out * k, src + uint64_t(n - 1) * k, src + uint64_t(n) * k, weights[run + 1]);
  }
}

// Writes m + 1 pixels from n + 1 by placing source pixels and filling the gaps behind them. For m
// 4, n 2 the result is source 0, source 1, their successor blend of 1 and 2 at weights[2], source
// 2, and source 2 again. Equal m and n give a plain copy.
template <typename P>
void Enlarge(typename P::Unit* dst, const typename P::Unit* src, uint32_t m, uint32_t n, const uint8_t* weights) {
  if (m < n) {
    Reduce<P>(dst, src, m, n, weights);
    return;
  }
  constexpr int k = P::kUnits;
  Copy<P>(dst, src);
  uint32_t run = 0;
  int64_t e = 2 * int64_t(n) - m;
  uint64_t j = 0;
  // A 64-bit counter, so the loop still ends when m is the largest uint32_t.
  for (uint64_t position = 1; position <= m; ++position) {
    if (e < 0) {
      e += 2 * int64_t(n);
      ++run;
      continue;
    }
    Copy<P>(dst + position * k, src + (j + 1) * k);
    // Read even when run is 0, so the table needs entry 1 as well as entries up to the longest run
    // plus 1.
    const uint8_t step = weights[run + 1];
    for (uint32_t i = 1; i <= run; ++i) {
      // With a step of 85 for a gap of two, the weights are 85 and 170.
      const uint8_t w = uint8_t(step * i);  // 8-bit, as the weights wrap
      P::Blend(dst + (position - run - 1 + i) * k, src + j * k, src + (j + 1) * k, w);
    }
    e += 2 * int64_t(n) - 2 * int64_t(m);
    run = 0;
    ++j;
  }
  // No later source pixel is left to blend towards, so the tail repeats the last one reached.
  for (uint32_t i = 0; i < run; ++i) Copy<P>(dst + (uint64_t(m) - i) * k, src + j * k);
}

template <typename P>
void BlendRows(typename P::Unit* dst, const typename P::Unit* a, const typename P::Unit* b, uint8_t w, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) P::Blend(dst + i * P::kUnits, a + i * P::kUnits, b + i * P::kUnits, w);
}

}  // namespace

// White against black at weight 128 gives 32640 in each channel, which narrows to 15, 31 and 15,
// or 0x7BEF.
uint16_t BlendRgb565(uint16_t p, uint16_t q, uint8_t w) {
  const LRgb565Parts a = Widen565(p), b = Widen565(q);
  const uint32_t r = Mix(a.r, b.r, w) & 0xFFFF, g = Mix(a.g, b.g, w) & 0xFFFF, bl = Mix(a.b, b.b, w) & 0xFFFF;
  return uint16_t(((r >> 11) << 11) | (((g >> 10) & 0x3F) << 5) | (((bl >> 8) & 0xFF) >> 3));
}

uint16_t BlendRgb555(uint16_t p, uint16_t q, uint8_t w) { return uint16_t(0x8000 | Colour555(p, q, w)); }

uint16_t BlendArgb1555(uint16_t p, uint16_t q, uint8_t w) {
  // A set bit blended towards a clear one survives up to weight 127; a clear one blended towards a
  // set one turns on from weight 129.
  const uint32_t alpha = (Mix(Alpha1555(p), Alpha1555(q), w) >> 8) & 0x80;
  return uint16_t((alpha << 8) | Colour555(p, q, w));
}

void EnlargeRow32(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) { Enlarge<LPixel32>(d, s, m, n, w); }
void EnlargeRow24(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) { Enlarge<LPixel24>(d, s, m, n, w); }
void EnlargeRowRgb565(uint16_t* d, const uint16_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  Enlarge<LPixel565>(d, s, m, n, w);
}
void EnlargeRowArgb1555(uint16_t* d, const uint16_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  Enlarge<LPixel1555>(d, s, m, n, w);
}
void ReduceRow32(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) { Reduce<LPixel32>(d, s, m, n, w); }
void ReduceRow24(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) { Reduce<LPixel24>(d, s, m, n, w); }
void ReduceRowRgb565(uint16_t* d, const uint16_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  Reduce<LPixel565>(d, s, m, n, w);
}
// Blended pixels come out with bit 15 set, while pixels copied straight across keep the bit they
// had.
void ReduceRowRgb555(uint16_t* d, const uint16_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  Reduce<LPixel555>(d, s, m, n, w);
}

void BlendRows32(uint8_t* d, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t n) { BlendRows<LPixel32>(d, a, b, w, n); }
void BlendRows24(uint8_t* d, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t n) { BlendRows<LPixel24>(d, a, b, w, n); }
void BlendRowsRgb565(uint16_t* d, const uint16_t* a, const uint16_t* b, uint8_t w, uint64_t n) {
  BlendRows<LPixel565>(d, a, b, w, n);
}
void BlendRowsArgb1555(uint16_t* d, const uint16_t* a, const uint16_t* b, uint8_t w, uint64_t n) {
  BlendRows<LPixel1555>(d, a, b, w, n);
}
