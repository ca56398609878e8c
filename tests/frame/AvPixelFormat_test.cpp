// The FFmpeg pixel-format maps, both ways, against the installed
// libavutil's own numbers (they differ between FFmpeg releases).
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "frame/AvPixelFormat.h"
#include "frame/PixelFormat.h"

TEST(AvPixelFormat, RoundTrips) {
  struct Case {
    int32_t ours, av, back;
  } cases[] = {
      {kPixelBgra32, AV_PIX_FMT_BGRA, kPixelBgra32},
      {kPixelBgr24, AV_PIX_FMT_BGR24, kPixelBgr24},
      {kPixelRgb565, AV_PIX_FMT_RGB565LE, kPixelRgb565},
      {kPixelArgb1555, AV_PIX_FMT_RGB555LE, kPixelRgb555},
      {kPixelRgb555, AV_PIX_FMT_RGB555LE, kPixelRgb555},
      {kPixelRgba32, AV_PIX_FMT_RGBA, kPixelRgba32},
      {kPixelRgb24, AV_PIX_FMT_RGB24, kPixelRgb24},
      {kPixelYuy2, AV_PIX_FMT_YUYV422, kPixelYuy2},
      {kPixelI420, AV_PIX_FMT_YUV420P, kPixelI420},
      {kPixelI420Full, AV_PIX_FMT_YUVJ420P, kPixelI420Full},
      {kPixelNv12, AV_PIX_FMT_NV12, kPixelNone},
      {kPixelBgrx32, -1, kPixelNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelFormatToAv(c.ours), c.av) << c.ours;
    EXPECT_EQ(AvToPixelFormat(PixelFormatToAv(c.ours)), c.back) << c.ours;
  }
  // Formats we have no exact match for stay unmapped (callers convert).
  for (int av : {AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_GRAY16LE, AV_PIX_FMT_PAL8})
    EXPECT_EQ(AvToPixelFormat(av), kPixelNone) << av;
}
