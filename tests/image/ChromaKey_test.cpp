// The chroma keyer: mode choice, thresholds, and the alpha between them.
#include <gtest/gtest.h>

#include "image/kernels/ChromaKey.h"

namespace {

LChromaKey Key(uint8_t r, uint8_t g, uint8_t b, int32_t mode, uint8_t lo, uint8_t hi) {
  LChromaKey k;
  k.keyRed = r, k.keyGreen = g, k.keyBlue = b;
  k.SetMode(mode);
  k.SetThresholds(lo, hi);
  return k;
}

TEST(ChromaKeyTest, AutomaticModeAndThresholds) {
  EXPECT_EQ(Key(0, 255, 0, 2, 20, 21).rgbDistance, 0);
  EXPECT_EQ(Key(128, 128, 130, 2, 20, 21).rgbDistance, 1);
  const LChromaKey chroma = Key(0, 255, 0, 1, 20, 21);
  EXPECT_EQ(chroma.low, 400);
  EXPECT_EQ(chroma.high, 441);
  // Low at or above high swaps; 255 and 255 give 254 and 255.
  const LChromaKey swapped = Key(0, 255, 0, 1, 30, 10);
  EXPECT_EQ(swapped.low, 100);
  EXPECT_EQ(swapped.high, 31 * 31);
  const LChromaKey top = Key(0, 255, 0, 1, 255, 255);
  EXPECT_EQ(top.low, 254 * 254);
  EXPECT_EQ(top.high, 255 * 255);
  EXPECT_EQ(Key(0, 255, 0, 0, 20, 21).low, 20 * 1152);
}

TEST(ChromaKeyTest, PixelsByDistance) {
  const LChromaKey k = Key(0, 255, 0, 1, 20, 21);
  // The key colour itself vanishes; a far colour stays.
  uint8_t green[4] = {0, 255, 0, 255}, out[4];
  k.KeyPixel(green, out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  uint8_t red[4] = {0, 0, 255, 255};
  k.KeyPixel(red, out);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[2], 255);
  // Every distance: below 400 gone, from 441 kept, linear between.
  for (int b = 0; b < 256; b += 3)
    for (int r = 0; r < 256; r += 5) {
      uint8_t px[4] = {static_cast<uint8_t>(b), 200, static_cast<uint8_t>(r), 255};
      const int64_t cb = k.keyCb - KeyChromaBlue(r, 200, b), cr = k.keyCr - KeyChromaRed(r, 200, b);
      const int64_t d = cb * cb + cr * cr;
      k.KeyPixel(px, out);
      if (d < 400) ASSERT_EQ(out[3], 0) << d;
      else if (d >= 441) ASSERT_EQ(out[3], 255) << d;
      else ASSERT_EQ(out[3], (d - 400) * 255 / 41) << d;
    }
  // A pixel already more transparent keeps its alpha.
  const LChromaKey wide = Key(0, 255, 0, 1, 0, 255);
  uint8_t faint[4] = {0, 0, 255, 3};
  wide.KeyPixel(faint, out);
  EXPECT_LE(out[3], 3);
}

}  // namespace
