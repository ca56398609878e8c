// 16-bit blends and the row kernels of the packed scaler.
#include "frame/PackedRowKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Weights() {
  std::vector<uint8_t> w(256);
  for (int k = 1; k < 256; ++k) w[k] = uint8_t(256 / k);
  return w;
}

TEST(PackedBlends, SixteenBitCases) {
  for (uint16_t p : {uint16_t(0x1234), uint16_t(0xF81F), uint16_t(0x07E0)}) {
    EXPECT_EQ(BlendRgb565(p, 0xFFFF, 0), p);
    EXPECT_EQ(BlendRgb565(p, p, 200), p);
    EXPECT_EQ(BlendRgb555(p & 0x7FFF, 0, 0), uint16_t(p | 0x8000)) << "the top bit is always set";
  }
  // Opaque over transparent stays opaque up to w = 127.
  const uint16_t opaque = 0xFC00, clear = 0x001F;
  for (int w = 0; w < 256; ++w) EXPECT_EQ((BlendArgb1555(opaque, clear, uint8_t(w)) & 0x8000) != 0, w <= 127) << w;
}

TEST(PackedRows, EnlargeAndReduce) {
  const std::vector<uint8_t> weights = Weights();
  const uint8_t two[8] = {0, 0, 0, 0, 200, 100, 50, 250};
  uint8_t out[20];
  EnlargeRow32(out, two, 4, 1, weights.data());
  const uint8_t want5[20] = {0, 0, 0, 0, 100, 50, 25, 125, 200, 100, 50, 250, 200, 100, 50, 250, 200, 100, 50, 250};
  EXPECT_EQ(0, std::memcmp(out, want5, 20));
  EnlargeRow32(out, two, 2, 1, weights.data());
  EXPECT_EQ(0, std::memcmp(out + 4, two + 4, 4));
  EXPECT_EQ(0, std::memcmp(out + 8, two + 4, 4));

  // 4 reduced to 2: p0 and the blend of p2 and p3 (p1 p2 was replaced).
  const uint8_t four[12] = {10, 20, 30, 40, 60, 80, 100, 120, 140, 160};
  uint8_t reduced[6] = {};
  ReduceRow24(reduced, four, 1, 3, weights.data());
  EXPECT_EQ(reduced[0], 10);
  EXPECT_EQ(reduced[3], 100 + ((128 * (160 - 100)) >> 8));
  const uint16_t shorts[4] = {0, 0x7FFF, 0, 0x7FFF};
  uint16_t r555[2];
  ReduceRowRgb555(r555, shorts, 1, 3, weights.data());
  EXPECT_EQ(r555[0], 0) << "a copy of the first pixel";
  EXPECT_EQ(r555[1], BlendRgb555(0, 0x7FFF, 128));

  // Enlarging by more than a pixel a step: waiting runs get w, 2w, ...
  const uint16_t pair[2] = {0, 0xFFFF};
  uint16_t wide[5];
  EnlargeRowRgb565(wide, pair, 4, 1, weights.data());
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], BlendRgb565(0, 0xFFFF, 128));
  EXPECT_EQ(wide[4], 0xFFFF);

  uint8_t rows[8];
  const uint8_t a[8] = {0, 0, 0, 0, 255, 255, 255, 255}, b[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  BlendRows32(rows, a, b, 128, 2);
  EXPECT_EQ(rows[0], 127);
  EXPECT_EQ(rows[4], 127);
  uint16_t rows16[1];
  const uint16_t c = 0x8000, d = 0x0000;
  BlendRowsArgb1555(rows16, &c, &d, 200, 1);
  EXPECT_EQ(rows16[0] & 0x8000, 0);
}

}  // namespace
