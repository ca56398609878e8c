/*
 * Checks the decibel tables, the peak meter that turns float samples into one signed byte, and the
 * 16-bit to float conversion.
 */
#include "base/media/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/media/SampleConversion.h"

namespace {

TEST(Decibels, TablesHoldPowersOfTenWithSilenceAtTheBottom) {
  const LDecibelTables* t = GetDecibelTables();
  ASSERT_EQ(t, GetDecibelTables());
  EXPECT_EQ(t->amplitude[0], 1.0f);
  EXPECT_EQ(t->power[0], 1.0f);
  EXPECT_FLOAT_EQ(t->amplitude[20], 10.0f);
  // The tables are indexed by the signed decibel value itself, here 10^(-20/20) = 0.1; power
  // divides by 10 instead.
  EXPECT_FLOAT_EQ(t->amplitude[-20], 0.1f);
  EXPECT_FLOAT_EQ(t->power[10], 10.0f);
  EXPECT_FLOAT_EQ(t->power[-30], 0.001f);
  EXPECT_FLOAT_EQ(t->amplitude[-6], powf(10.0f, -0.3f));
  EXPECT_FLOAT_EQ(t->amplitude[127], powf(10.0f, 6.35f));
  EXPECT_FLOAT_EQ(t->amplitude[-126], powf(10.0f, -6.3f));
  EXPECT_GT(t->power[-126], 0.0f);
  for (int d : {-128, -127}) {
    EXPECT_EQ(t->amplitude[d], 0.0f);
    EXPECT_EQ(t->power[d], 0.0f);
  }
}

// 0.7498 is -2.501 dB and gives -3, while 0.75 is -2.499 dB and gives -2. Results are held between
// -127 and 127: 1e7 would be 140 dB.
TEST(Decibels, PeaksRoundHalfAwayFromZeroAndSilenceIsMinus127) {
  struct Case {
    float peak;
    int8_t db;
  } cases[] = {
      {1.0f, 0},     {0.5f, -6},   {0.0f, -127}, {4e-7f, -127}, {4.467e-7f, -127}, {16.0f, 24},
      {0.7498f, -3}, {0.75f, -2},  {1.3336f, 3}, {1.3334f, 2},  {1e7f, 127},       {-0.5f, -6},
  };
  for (const Case& c : cases) {
    // The peak sits in the middle, so a meter that looked at just the first or last sample would
    // fail.
    float mono[3] = {0.0f, c.peak, c.peak / 2};
    int8_t out = 99;
    EXPECT_EQ(PeakToDecibelByte(&out, 0, mono, 3, 1), c.db) << c.peak;
    EXPECT_EQ(out, c.db);
  }
}

TEST(Decibels, OnlyTheRequestedChannelCounts) {
  const float stereo[] = {0.1f, -0.5f, 0.2f, 0.25f};
  int8_t out;
  // Samples are interleaved and the first 2 counts frames: channel 0 holds 0.1 and 0.2, and 0.2 is
  // -13.98 dB.
  EXPECT_EQ(PeakToDecibelByte(&out, 0, stereo, 2, 2), -14);
  EXPECT_EQ(PeakToDecibelByte(&out, 1, stereo, 2, 2), -6);
  EXPECT_EQ(PeakToDecibelByte(&out, 1, stereo, 0, 2), -127);
}

TEST(SampleConversion, FullScaleSixteenBitMapsToOneAndJustBelowMinusOne) {
  const int16_t in[] = {32767, -32768, 0, 16384};
  float out[4];
  ConvertInt16ToFloat(out, in, 4);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], -1.0000305f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 16384.0f / 32767.0f);
}

}  // namespace
