// Colour generators: frame counts and time stamps at the length, single
// frames, the pixels they make, and the GPU fill when a GPU is usable.
#include <gtest/gtest.h>

#include <vector>

#include "FakeGpuBackend.h"
#include "FrameTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"

namespace {

using Times = std::vector<int64_t>;

// One sink serves every test here; it is only passed to the reads.
LSilentProgressSink g_sink;

LVideoFormat VideoFormat(int32_t pixelFormat, double rate, int32_t width = 4, int32_t height = 2) {
  LVideoFormat f;
  f.image = MakeFormat(pixelFormat, width, height);
  f.frameRate = rate;
  return f;
}

TEST(ColorFrameSource, OpaqueEndsAtTheLengthAlphaPassesIt) {
  LColorFrameSource opaque(VideoFormat(kPixelBgr24, 30.0), 0x0000FF, 100, false);
  // At 30 frames a second the third frame is due at 66.67 ms. The opaque source cuts this to 66
  // and gives no frame at the length itself.
  EXPECT_EQ(ReadTimes(opaque, g_sink), (Times{0, 33, 66}));
  LColorAlphaFrameSource alpha(VideoFormat(kPixelBgr24, 30.0), {0x0000FF, 128}, 100, false);
  EXPECT_EQ(alpha.format.image.format, kPixelBgra32);
  // The request was for BGR24, but the row is sized for the format really made: 4 pixels of 4
  // bytes.
  EXPECT_EQ(alpha.format.image.rowBytes0, 16u);
  // The alpha source rounds 66.67 to 67 and also gives the frame that falls on the length, so the
  // same format and length make four frames here and three above.
  EXPECT_EQ(ReadTimes(alpha, g_sink), (Times{0, 33, 67, 100}));

  // Seeks move the time; a negative time counts as the start.
  EXPECT_TRUE(opaque.Seek(50));
  // Times count on from the seek point: 50 and then 83.33 cut to 83. The next would be 116, beyond
  // the length.
  EXPECT_EQ(ReadTimes(opaque, g_sink), (Times{50, 83}));
  EXPECT_TRUE(alpha.Seek(-40));
  EXPECT_EQ(ReadTimes(alpha, g_sink), (Times{0, 33, 67, 100}));
}

TEST(ColorFrameSource, SingleFrameModeGivesOneFramePerSeek) {
  LColorFrameSource opaque(VideoFormat(kPixelBgra32, 30.0), 0, 1000, true);
  LColorAlphaFrameSource alpha(VideoFormat(kPixelBgra32, 30.0), {0, 0}, 1000, true);
  EXPECT_EQ(ReadTimes(opaque, g_sink), (Times{0}));
  EXPECT_EQ(ReadTimes(alpha, g_sink), (Times{0}));
  opaque.Seek(500);
  alpha.Seek(500);
  // After a seek to 500 the opaque source stamps its single frame with that time, while the alpha
  // source stamps 0.
  EXPECT_EQ(ReadTimes(opaque, g_sink), (Times{500}));
  EXPECT_EQ(ReadTimes(alpha, g_sink), (Times{0}));
}

TEST(ColorFrameSource, ARateOfZeroRunsAtTheDefaultRate) {
  LColorFrameSource opaque(VideoFormat(kPixelBgra32, 0.0), 0, 100, false);
  // A rate of 0 must not reach a division; the times come out the same as for 30 frames a second.
  EXPECT_EQ(ReadTimes(opaque, g_sink), (Times{0, 33, 66}));
  LColorAlphaFrameSource alpha(VideoFormat(kPixelBgra32, 0.0), {0, 255}, 100, false);
  EXPECT_EQ(ReadTimes(alpha, g_sink), (Times{0, 33, 67, 100}));
}

TEST(ColorFrameSource, PixelsOfTheColourAndAlpha) {
  struct Case {
    const char* name;
    LFrameSource* source;
    uint8_t bgra[4];
  };
  // Colours carry red in the low byte, so 0x0000FF ends up in byte 2 of a BGRA pixel. The colour
  // is not multiplied by its alpha: the transparent case keeps its green of 255.
  const Case cases[] = {
      {"red low byte", new LColorFrameSource(VideoFormat(kPixelBgra32, 30.0), 0x0000FF, 100, false), {0, 0, 255, 255}},
      {"transparent", new LColorAlphaFrameSource(VideoFormat(kPixelBgr24, 30.0), {0x00FF00, 0}, 100, false), {0, 255, 0, 0}},
      {"half", new LColorAlphaFrameSource(VideoFormat(kPixelBgra32, 30.0), {0xFF0000, 128}, 100, true), {255, 0, 0, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle takes over the raw pointer from the table and deletes the source at the end of
    // each pass.
    LFrameSourcePtr source(c.source);
    LVideoFrame frame;
    ASSERT_TRUE(source->ReadFrame(g_sink, frame, 0));
    ASSERT_EQ(frame.buffer.format, kPixelBgra32);
    const uint8_t* bits = frame.buffer.GetBits();
    for (int i = 0; i < 4 * 2 * 4; ++i) ASSERT_EQ(bits[i], c.bgra[i % 4]) << i;
  }
  // A packed format without alpha gets the colour's channels.
  LColorFrameSource rgb(VideoFormat(kPixelBgr24, 30.0), 0x336699, 100, false);
  LVideoFrame frame;
  ASSERT_TRUE(rgb.ReadFrame(g_sink, frame, 0));
  // 0x336699 has its high byte, 0x33, as blue, which BGR24 stores first.
  EXPECT_EQ(frame.buffer.GetBits()[0], 0x33);
  EXPECT_EQ(frame.buffer.GetBits()[1], 0x66);
  EXPECT_EQ(frame.buffer.GetBits()[2], 0x99);
}

TEST(ColorFrameSource, FactoryAndEmptySizes) {
  LFrameSourcePtr handle;
  const uint32_t colour = 0x123456;
  CreateColorFrameSource(&handle, VideoFormat(kPixelBgra32, 25.0), &colour, 80, false);
  EXPECT_FALSE(handle->IsNull());
  // At 25 frames a second frames are 40 ms apart; the one due at 80 falls on the length and is
  // left out.
  EXPECT_EQ(ReadTimes(*handle, g_sink), (Times{0, 40}));

  CreateColorFrameSource(&handle, VideoFormat(kPixelBgra32, 25.0, 0, 10), &colour, 80, false);
  // One zero side is enough to make a source null: here the width is 0 and the height 10, and for
  // the alpha source below it is the other way round.
  EXPECT_EQ(handle->GetNullKind(), kFrameNullEmptySize);
  LVideoFrame frame;
  EXPECT_FALSE(handle->ReadFrame(g_sink, frame, 0));
  LColorAlphaFrameSource alpha(VideoFormat(kPixelBgra32, 25.0, 10, 0), {0, 0}, 80, false);
  EXPECT_EQ(alpha.GetNullKind(), kFrameNullEmptySize);
}

class ColorFrameSourceOnGpu : public testing::Test {
 protected:
  void SetUp() override { SetImageGpuBackend(&gpu_); }
  // The registered backend is a plain pointer to a member of this fixture, so it has to be
  // withdrawn before the fixture is destroyed.
  void TearDown() override { SetImageGpuBackend(nullptr); }
  FakeGpu gpu_;
};

TEST_F(ColorFrameSourceOnGpu, TextureFormatsAreClearedOnTheDevice) {
  LColorFrameSource onGpu(VideoFormat(kPixelBgra32, 30.0), 0x0000FF, 100, false);
  LVideoFrame frame;
  ASSERT_TRUE(onGpu.ReadFrame(g_sink, frame, 0));
  EXPECT_TRUE(frame.buffer.IsOnGpu());
  EXPECT_EQ(gpu_.clears, 1);
  // The next frame reuses the texture.
  LImageStore* texture = frame.buffer.store;
  ASSERT_TRUE(onGpu.ReadFrame(g_sink, frame, 0));
  // Comparing store pointers shows that the texture itself was reused, not just that an equal one
  // was made.
  EXPECT_EQ(frame.buffer.store, texture);
  const uint8_t* bits = frame.buffer.GetBits();  // downloaded
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[2], 255);
  EXPECT_EQ(bits[3], 255);

  // A clear that fails falls back to CPU memory, with the right pixels.
  gpu_.clearWorks = false;
  // The frame still holds the texture from the reads above, so the fallback also has to replace
  // that buffer.
  ASSERT_TRUE(onGpu.ReadFrame(g_sink, frame, 0));
  EXPECT_FALSE(frame.buffer.IsOnGpu());
  EXPECT_EQ(frame.buffer.GetBits()[2], 255);

  // Formats that cannot be textures stay in CPU memory.
  gpu_.clearWorks = true;
  LColorFrameSource onCpu(VideoFormat(kPixelBgr24, 30.0), 0x0000FF, 100, false);
  ASSERT_TRUE(onCpu.ReadFrame(g_sink, frame, 0));
  EXPECT_FALSE(frame.buffer.IsOnGpu());
}

}  // namespace
