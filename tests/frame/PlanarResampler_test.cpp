// The cubic filter tables and the planar 4:2:0 resampler: table shapes,
// identity scaling, scalar and SSE2 passes agreeing byte for byte, and
// Pillow's bicubic as the judge of picture quality.
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "frame/PlanarResampler.h"

using namespace conversion_test;
using namespace geometry_test;

TEST(ResampleTable, EqualLengthsGiveOneFullTapPerOutput) {
  LResampleTable t;
  ASSERT_TRUE(BuildResampleTable(t, 7, 7, 16, false));
  for (int64_t i = 0; i < 7; ++i) {
    EXPECT_EQ(t.entries[i].tapCount, 1);
    EXPECT_EQ(t.entries[i].sourceOffset, i);
    // 16384 stands for a weight of one, so a single tap of that size passes its sample through
    // unchanged.
    EXPECT_EQ(t.entries[i].taps[0], 16384);
  }
  EXPECT_EQ(t.maxTaps, 1);
}

TEST(ResampleTable, ShapesOfShrinkingEnlargingAndPadding) {
  struct Case {
    int64_t source, destination;
    bool padding;
    int64_t outputCount;
  } cases[] = {{8, 4, false, 4}, {4, 8, false, 8}, {12, 5, true, 8}, {3, 6, true, 8}, {40, 16, true, 16}};
  // With padding the output count is rounded up to a multiple of 8, so 5 and 6 become 8 while 16
  // stays. Without padding it equals the destination length.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
    LResampleTable t;
    ASSERT_TRUE(BuildResampleTable(t, c.source, c.destination, 16, c.padding));
    EXPECT_EQ(t.outputCount, c.outputCount);
    EXPECT_EQ(t.rowBytes % 16, 0);
    for (int64_t i = 0; i < t.outputCount; ++i) {
      const LResampleContribution& e = t.entries[i];
      // For 12 -> 5 these are entries 5, 6 and 7. They have no window, so the checks below do not
      // apply to them.
      if (i >= c.destination) {
        EXPECT_EQ(e.tapCount, 0);  // padding rows
        continue;
      }
      // Windows lie inside the source; weights never negative; sums near 1.
      EXPECT_GE(e.sourceOffset, 0);
      EXPECT_LE(e.sourceOffset + e.tapCount, c.source);
      int sum = 0;
      for (int64_t k = 0; k < e.tapCount; ++k) {
        EXPECT_GE(e.taps[k], 0);
        sum += e.taps[k];
      }
      // Taps are whole numbers, so their sum may miss 16384 by rounding; 64 allows about 0.4
      // percent.
      EXPECT_NEAR(sum, 16384, 64);
      // Padded rows near the end are four taps ending at the last sample
      // (not for a three-sample source).
      if (c.padding && c.source >= 4 && e.sourceOffset + 4 > c.source) ADD_FAILURE() << "row " << i;
      // A four-tap read must not pass the last sample. With 12 samples the last permitted offset
      // is 8, and a window starting there must use four taps.
      if (c.padding && c.source >= 4 && e.sourceOffset == c.source - 4) EXPECT_EQ(e.tapCount, 4);
    }
  }
}

TEST(ResampleTable, HalvingWidensTheKernel) {
  LResampleTable t;
  ASSERT_TRUE(BuildResampleTable(t, 8, 4, 16, false));
  // The kernel spans twice the distance, but only its positive lobe is kept:
  // output 1 (centre 3) takes source samples 1 to 4.
  EXPECT_EQ(t.maxTaps, 4);
  // Output 1 is centred at (1 + 0.5) * 2 = 3. The positive lobe reaches 2 samples either way, from
  // 1 to 5, which covers the sample centres 1.5 to 4.5.
  EXPECT_EQ(t.entries[1].sourceOffset, 1);
  EXPECT_EQ(t.entries[1].tapCount, 4);
}

TEST(PlanarResampler, EqualSizeCopiesThePicture) {
  LImageBuffer source, destination;
  // Odd sizes give chroma planes of 19 x 11, so the rounded-up halves are copied too.
  Allocate(source, kPixelI420, 37, 21);
  FillRandom(source, 3);
  Allocate(destination, kPixelI420, 37, 21);
  ScaleImagePlanar(destination, source);
  EXPECT_EQ(PictureBytes(destination), PictureBytes(source));
}

TEST(PlanarResampler, ScalarAndSimdPassesWriteTheSameBytes) {
  // The sizes cover exact halving, enlarging, shrinking, and one case that enlarges the width
  // while shrinking the height.
  const int sizes[][4] = {{1920, 1080, 960, 540}, {101, 77, 722, 301}, {640, 360, 723, 97}, {64, 64, 33, 17}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
    LImageBuffer source;
    Allocate(source, kPixelI420, s[0], s[1]);
    FillRandom(source, 7);
    LImageBuffer vector, scalar;
    Allocate(vector, kPixelI420, s[2], s[3]);
    Allocate(scalar, kPixelI420, s[2], s[3]);
    ScaleImagePlanar(vector, source);
    {
      // The inner block limits the switched-off features to this one call; the image before it was
      // scaled with the features of the running CPU.
      ScopedCpuFeatures off(NoSimd());
      ScaleImagePlanar(scalar, source);
    }
    EXPECT_TRUE(PictureBytes(vector) == PictureBytes(scalar));
  }
}

TEST(PlanarResampler, RangesMustAgree) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 16, 16);
  FillRandom(source, 1);
  Allocate(destination, kPixelI420Full, 8, 8);
  // ScaleImagePlanar's result is not read here, so the refusal shows only as an unchanged
  // destination.
  std::vector<uint8_t> before = PictureBytes(destination);
  ScaleImagePlanar(destination, source);
  EXPECT_EQ(PictureBytes(destination), before);
}

TEST(PlanarResampler, CloseToPillowBicubic) {
  const int sizes[][4] = {{1280, 720, 853, 480}, {320, 180, 800, 450}, {640, 480, 320, 240}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
    LImageBuffer source, destination;
    Allocate(source, kPixelI420, s[0], s[1]);
    FillSmooth(source);
    Allocate(destination, kPixelI420, s[2], s[3]);
    ScaleImagePlanar(destination, source);
    for (int k = 0; k < 3; ++k) {
      // Chroma sizes are rounded up: a luma width of 853 gives 427. The judge must be asked for
      // the same size, or the planes could not be compared.
      int w = k ? (s[0] + 1) / 2 : s[0], h = k ? (s[1] + 1) / 2 : s[1];
      int dw = k ? (s[2] + 1) / 2 : s[2], dh = k ? (s[3] + 1) / 2 : s[3];
      std::vector<uint8_t> judge = PillowBicubic(PlaneBytes(source, k), w, h, dw, dh);
      // For 8-bit samples 45 dB is a mean squared error of about 2.
      EXPECT_GE(Psnr(PlaneBytes(destination, k), judge), 45.0) << "plane " << k;
    }
  }
}

TEST(PlanarResampler, PlannedFourTapPassEqualsTheScalarPass) {
  // Groups of every kind: close windows (gathered), spread windows, windows
  // at the row's end, and padding entries without taps.
  const int64_t width = 40;
  std::vector<uint8_t> row(width);
  for (int64_t i = 0; i < width; ++i) row[i] = static_cast<uint8_t>(i * 37 + 11);
  const int64_t count = 14;  // 16 entries, the last two padding
  std::vector<ResampleTap> taps(16 * 8, 0);
  std::vector<LResampleContribution> entries(16);
  // Offsets 0, 1, 3, 4 stay within bytes 0 to 7, while 2, 9, 17, 30 lie far apart. 36 is the last
  // offset whose four samples fit in a row of 40.
  const int64_t offsets[16] = {0, 1, 3, 4, 2, 9, 17, 30, 30, 31, 33, 36, 36, 36, 0, 0};
  for (int64_t i = 0; i < 16; ++i) {
    ResampleTap* t = taps.data() + 8 * i;
    if (i < count) {
      // Entry 0 gets -1000, 9000, 8000 and 400. The first tap stays negative up to entry 3, so
      // signed weights are covered too.
      t[0] = static_cast<ResampleTap>(-1000 + 300 * i);
      t[1] = 9000;
      t[2] = static_cast<ResampleTap>(8000 - 200 * i);
      t[3] = 400;
    }
    // Entries point into taps, so that vector must not be resized or destroyed while they are in
    // use.
    entries[i] = {t, offsets[i], i < count ? 4 : 0};
  }
  // All 16 values are compared though count is 14, so both passes must also treat the two padding
  // places alike.
  std::vector<int16_t> planned(16, -1), scalar(16, -1);
  LResampleH4Plan plan;
  // The plan is built exactly when the CPU has SSSE3. The planned pass is called either way, so it
  // must match the scalar result without a plan too.
  ASSERT_EQ(BuildResampleH4Plan(plan, entries.data(), count, width), GetCpuFeatures().ssse3);
  ResampleRowsH4Planned(row.data(), width, planned.data(), count, entries.data(), plan);
  {
    ScopedCpuFeatures off(NoSimd());
    ResampleRowsH4(row.data(), width, scalar.data(), count, entries.data());
  }
  EXPECT_EQ(planned, scalar);
}
