// The 8 x 2 pixel block kernels of the centred I420-to-BGRA32 conversions:
// BT.601 in steps of 1/32 with 16-bit intermediates, SSE2 where the
// processor has it and a scalar twin that writes the same bytes.
#pragma once

#include <cstdint>

// Coefficients in steps of 1/32: channel = (yScale (Y - yOffset) + chroma
// terms + 16) >> 5, clamped to 0..255.
struct LYuvToRgb5Bit {
  int16_t yScale, yOffset;
  int16_t rCr, gCb, gCr, bCb;
};

inline constexpr LYuvToRgb5Bit kBt601Limited5Bit = {37, 16, 51, -13, -26, 65};
inline constexpr LYuvToRgb5Bit kBt601Full5Bit = {32, 0, 45, -11, -23, 57};

// One block writes 8 pixels of B, G, R, 255 into each of two destination
// rows from 8 Y bytes of each Y row and 4 Cb and 4 Cr bytes. A kernel runs
// over `blocks` blocks side by side (the positions advancing by 32, 8 and 4
// bytes) and reads and writes nothing else.
using LYuvBlockKernel = void (*)(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr,
                                 const uint8_t* y0, const uint8_t* y1, int64_t blocks);

// One block of each matrix.
void I420LimitedToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr,
                            const uint8_t* y0, const uint8_t* y1);
void I420FullToBgraBlock(uint8_t* dst0, uint8_t* dst1, const uint8_t* cb, const uint8_t* cr, const uint8_t* y0,
                         const uint8_t* y1);

// The kernel of a matrix: SSE2 when the processor flags allow it, else the scalar twin.
LYuvBlockKernel FindYuvBlockKernel(bool fullRange);

// One pixel by the 5-bit formula into B, G, R (no alpha).
inline void YuvToBgr5Bit(const LYuvToRgb5Bit& m, uint8_t* out, int32_t y, int32_t cb, int32_t cr) {
  int32_t yt = m.yScale * (y - m.yOffset) + 16;
  int32_t u = cb - 128, v = cr - 128;
  int32_t c[3] = {yt + m.bCb * u, yt + m.gCb * u + m.gCr * v, yt + m.rCr * v};
  for (int i = 0; i < 3; ++i) {
    int32_t s = c[i] >> 5;
    out[i] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
  }
}
