/*
 * Checks a tone curve driven by a 256-entry table and a hue shift driven by a 3 x 3 byte matrix,
 * on images small enough to work out by hand. The exponent or the matrix is set first; Apply then
 * changes the image in place and may change its format too. The tests expect 0 for done, 1 for a
 * cancelled shift and 2 for a curve on an empty image. The curve takes the image before the sink,
 * the shift takes the sink first.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "effects/kernels/HueToneFilters.h"

using namespace kernel_test;

TEST(ToneCurve, TableFollowsTheExponentAndIsBuiltOnce) {
  LToneCurve curve;
  curve.SetExponent(1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve.Table()[i], i);
  curve.SetExponent(2);
  curve.SetExponent(2);
  // Three SetExponent calls have run but only two count, so repeating an exponent must keep the
  // table.
  EXPECT_EQ(curve.Builds(), 2);
  // Fits 255 * (1 - (1 - 128/255)^2) = 191.75, so exponents above 1 brighten. A plain power, 255 *
  // (128/255)^2, would give 64.
  EXPECT_EQ(curve.Table()[128], 192);
  EXPECT_EQ(curve.Table()[0], 0);
  curve.SetExponent(0.5754399373371569);
  EXPECT_EQ(curve.Table()[0], 0);
  EXPECT_LT(curve.Table()[128], 128);
}

TEST(ToneCurve, YuvChangesLumaOnly) {
  LToneCurve curve;
  curve.SetExponent(1);
  LSilentProgressSink sink;
  // Full-range I420 luma squeezed into 16..240; limited range and NV12 kept.
  for (int32_t format : {kPixelI420Full, kPixelI420, kPixelNv12}) {
    LImageBuffer image;
    image.Allocate(LImageFormat(format, 4, 2));
    uint8_t* y = image.GetBits();
    y[0] = 0, y[1] = 255, y[2] = 128, y[3] = 60;
    // Chroma treated as luma would show in the full-range case: the squeeze would turn 77 into 16
    // + 77 * 224 / 255, about 84.
    std::memset(image.GetPlane1Bits(), 77, image.stride1);
    ASSERT_EQ(curve.Apply(image, sink), 0);
    if (format == kPixelI420Full) {
      EXPECT_EQ(y[0], 16);
      EXPECT_EQ(y[1], 240);
    } else {
      EXPECT_EQ(y[0], 0);
      EXPECT_EQ(y[1], 255);
    }
    EXPECT_EQ(image.GetPlane1Bits()[0], 77);
  }
  LImageBuffer yuy2;
  yuy2.Allocate(LImageFormat(kPixelYuy2, 2, 1));
  // YUY2 stores Y0 U Y1 V, so bytes 0 and 2 go through the table while 1 and 3 must stay.
  const uint8_t bytes[4] = {100, 10, 200, 250};
  std::memcpy(yuy2.GetBits(), bytes, 4);
  curve.SetExponent(2);
  ASSERT_EQ(curve.Apply(yuy2, sink), 0);
  EXPECT_EQ(yuy2.GetBits()[1], 10);
  EXPECT_EQ(yuy2.GetBits()[3], 250);
  EXPECT_EQ(yuy2.GetBits()[0], curve.Table()[100]);
  EXPECT_EQ(yuy2.GetBits()[2], curve.Table()[200]);
}

TEST(ToneCurve, FormatsWithoutKernelComeBackBgra) {
  LToneCurve curve;
  curve.SetExponent(2);
  LSilentProgressSink sink;
  LImageBuffer image;
  MakeImage(image, kPixelBgrx32, 3, 2, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 128, p[3] = 9; });
  ASSERT_EQ(curve.Apply(image, sink), 0);
  // The caller's own image is replaced by the converted one, so its format must be read again
  // after Apply.
  EXPECT_EQ(image.format, kPixelBgra32);
  EXPECT_EQ(image.GetBits()[0], 192);
  LImageBuffer empty;
  EXPECT_EQ(curve.Apply(empty, sink), 2);
}

TEST(HueShift, MatrixFromAnAngle) {
  LHueShift shift;
  BuildHueShiftMatrix(shift, 0);
  const uint8_t identity[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_EQ(std::memcmp(shift.matrix, identity, 9), 0);
  BuildHueShiftMatrix(shift, -300);  // 60 degrees
  // -300 wraps to 60, halfway from red to green. The halves are 127 and 128 so that the row still
  // adds up to 255.
  EXPECT_EQ(shift.matrix[0], 127);
  EXPECT_EQ(shift.matrix[1], 128);
  EXPECT_EQ(shift.matrix[2], 0);
  BuildHueShiftMatrix(shift, 120);  // red into green, green into blue
  EXPECT_EQ(shift.matrix[1], 255);
  EXPECT_EQ(shift.matrix[5], 255);
  // Entry 3 * from + to holds the share one channel gives another, in red, green, blue order; blue
  // into red closes the cycle.
  EXPECT_EQ(shift.matrix[6], 255);
}

TEST(HueShift, EveryKernelMixesItsChannels) {
  LHueShift shift;  // the identity: 255 in 1/256 steps maps 255 to 254
  LSilentProgressSink sink;
  for (int32_t format : {kPixelBgra32, kPixelBgr24, kPixelRgba32, kPixelRgb24}) {
    LImageBuffer image;
    MakeImage(image, format, 2, 2, [](int32_t, int32_t, uint8_t* p) { p[0] = 255, p[1] = 255, p[2] = 255; });
    ASSERT_EQ(shift.Apply(sink, image), 0);
    EXPECT_EQ(image.GetBits()[0], 254) << format;
  }
  BuildHueShiftMatrix(shift, 120);
  // ARGB1555: red moves to green, the alpha bit stays.
  LImageBuffer argb;
  MakeImage(argb, kPixelArgb1555, 1, 1, [](int32_t, int32_t, uint8_t* p) {
    const uint16_t v = 0x8000 | (31 << 10);
    std::memcpy(p, &v, 2);
  });
  ASSERT_EQ(shift.Apply(sink, argb), 0);
  uint16_t v;
  std::memcpy(&v, argb.GetBits(), 2);
  EXPECT_EQ(v & 0x8000, 0x8000);
  EXPECT_EQ((v >> 10) & 31, 0);
  EXPECT_EQ((v >> 5) & 31, 31);
  LToneCurve curve;
  curve.SetExponent(2);
  ASSERT_EQ(curve.Apply(argb, sink), 0);
  std::memcpy(&v, argb.GetBits(), 2);
  EXPECT_EQ(v & 0x8000, 0x8000);
}

TEST(HueShift, CancelOnEntryIsReportedAndOtherFormatsComeBackBgra) {
  LHueShift shift;
  BuildHueShiftMatrix(shift, 120);
  CancelSink sink;
  sink.cancel = true;
  LImageBuffer image;
  MakeImage(image, kPixelBgr24, 2, 2, [](int32_t, int32_t, uint8_t* p) { p[0] = 0, p[1] = 0, p[2] = 200; });
  // The cancel is seen before the first pixel is written, so a cancelled shift leaves the picture
  // usable.
  EXPECT_EQ(shift.Apply(sink, image), 1);
  EXPECT_EQ(image.GetBits()[2], 200);  // untouched
  sink.cancel = false;
  LImageBuffer yuv;
  yuv.Allocate(LImageFormat(kPixelI420, 4, 4));
  yuv.Clear();
  ASSERT_EQ(shift.Apply(sink, yuv), 0);
  EXPECT_EQ(yuv.format, kPixelBgra32);
}
