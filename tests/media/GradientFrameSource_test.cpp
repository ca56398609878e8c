// The gradient still of blank clips: one frame per seek, the radial
// interpolation positions, the output format, and the colours along a
// linear and a radial gradient.
#include <vector>

#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/sources/GradientFrameSource.h"

namespace {

// The 25 fps set here gives a frame step of 40 ms, which the test without a still counts on; the
// callers vary just the pixel format and the size.
LVideoFormat Output(int32_t format, int32_t w, int32_t h) {
  LVideoFormat f;
  f.image.Set(format, w, h);
  f.frameRate = 25.0;
  return f;
}

// Steps 4 bytes per pixel, so it fits BGRA frames alone. In the result, byte 0 is blue, 1 green, 2
// red and 3 alpha.
const uint8_t* Pixel(LVideoFrame& frame, int x, int y) {
  return frame.buffer.GetBits() + frame.buffer.stride0 * y + 4 * x;
}

}  // namespace

TEST(GradientFrameSource, OneFramePerSeekInBgra) {
  // Red sits in the low byte of these colours and blue in bits 16 to 23, the reverse of the byte
  // order that Pixel reads.
  const uint32_t colours[2] = {0xFF0000FF, 0xFFFF0000};  // red, then blue
  const float positions[2] = {0.0f, 1.0f};
  const float from[2] = {0.0f, 0.0f};
  const float to[2] = {1.0f, 0.0f};
  // NV12 is asked for, yet the source must report and deliver BGRA: a still replaces the requested
  // format and keeps the size.
  LGradientFrameSource source(Output(kPixelNv12, 64, 16), colours, positions, 2, from, to, 5000, kGradientLinear);
  ASSERT_FALSE(source.IsNull());
  EXPECT_EQ(source.format.image.format, kPixelBgra32);
  EXPECT_EQ(source.format.image.width, 64);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  // The still is handed out once; a second read fails until Seek arms it again, even though the
  // clip lasts 5000 ms.
  EXPECT_FALSE(source.ReadFrame(sink, frame, 0));
  ASSERT_TRUE(source.Seek(1000));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  // Red on the left, blue on the right, the middle half of each.
  EXPECT_GT(Pixel(frame, 0, 8)[2], 240);
  EXPECT_LT(Pixel(frame, 0, 8)[0], 15);
  EXPECT_GT(Pixel(frame, 63, 8)[0], 240);
  // Column 32 of 64 is the middle, where both colours weigh about half: 255 / 2 is near 128.
  EXPECT_NEAR(Pixel(frame, 32, 8)[0], 128, 5);
  EXPECT_NEAR(Pixel(frame, 32, 8)[2], 128, 5);
  EXPECT_EQ(Pixel(frame, 32, 8)[3], 255);
}

TEST(GradientFrameSource, RadialPositionsAndColours) {
  const float stops[3] = {0.0f, 0.5f, 1.0f};
  float out[4];
  // The three stops are squeezed into the range 0.5 to 1 and a position 0 is put before them, so
  // the output needs one element more than the input.
  ComputeRadialGradientPositions(stops, 3, 0.5, out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.75f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);

  // White at the centre (the last stop), black from the end point out.
  const uint32_t colours[2] = {0xFF000000, 0xFFFFFFFF};
  const float positions[2] = {0.0f, 1.0f};
  const float centre[2] = {0.5f, 0.5f};
  // Points are fractions of the picture: from (0.5, 0.5) to (0.5, 0) is a radius of 20 pixels
  // here. The corner lies about 28 pixels out, past the end point, and row 10 is further from the
  // centre than row 15.
  const float edge[2] = {0.5f, 0.0f};
  LGradientFrameSource source(Output(kPixelBgra32, 40, 40), colours, positions, 2, centre, edge, 1000, 1);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_GT(Pixel(frame, 20, 20)[1], 240);
  EXPECT_LT(Pixel(frame, 0, 0)[1], 5);
  EXPECT_LT(Pixel(frame, 20, 10)[1], Pixel(frame, 20, 15)[1]);
}

TEST(GradientFrameSource, AtTheRateWhenNoStill) {
  const uint32_t colours[2] = {0xFF00FF00, 0xFF00FF00};
  const float positions[2] = {0.0f, 1.0f};
  const float from[2] = {0.0f, 0.0f};
  const float to[2] = {0.0f, 1.0f};
  // With the last argument false the requested format is kept and frames come at the frame rate.
  LGradientFrameSource source(Output(kPixelBgr24, 8, 8), colours, positions, 2, from, to, 200, kGradientLinear,
                              false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> times;
  while (source.ReadFrame(sink, frame, 0)) {
    times.push_back(frame.time);
    EXPECT_EQ(frame.buffer.format, kPixelBgr24);
    // Both stops are the same green, so the first pixel is full green wherever it falls on the
    // gradient.
    EXPECT_EQ(frame.buffer.GetBits()[1], 255);
  }
  // 200 ms at 40 ms a frame gives five frames; a frame at 200 would start at the end of the clip
  // and is left out.
  EXPECT_EQ(times, (std::vector<int64_t>{0, 40, 80, 120, 160}));
  // Seeking also revives a source that has been read to its end.
  ASSERT_TRUE(source.Seek(120));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 120);
}
