// The FFmpeg pixel-format maps, both ways.
#include <gtest/gtest.h>

#include "frame/AvPixelFormat.h"
#include "frame/PixelFormat.h"

TEST(AvPixelFormat, RoundTrips) {
  struct Case {
    int32_t ours, av, back;
  } cases[] = {
      {kPixelBgra32, 30, kPixelBgra32}, {kPixelBgr24, 3, kPixelBgr24},   {kPixelRgb565, 44, kPixelRgb565},
      {kPixelArgb1555, 46, kPixelRgb555}, {kPixelRgb555, 46, kPixelRgb555}, {kPixelRgba32, 28, kPixelRgba32},
      {kPixelRgb24, 2, kPixelRgb24},    {kPixelYuy2, 1, kPixelYuy2},     {kPixelI420, 0, kPixelI420},
      {kPixelI420Full, 12, kPixelI420Full}, {kPixelNv12, 25, kPixelNone}, {kPixelBgrx32, -1, kPixelNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelFormatToAv(c.ours), c.av) << c.ours;
    EXPECT_EQ(AvToPixelFormat(PixelFormatToAv(c.ours)), c.back) << c.ours;
  }
}
