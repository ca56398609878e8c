// The layer compositor: union timing of layers, seeks, gaps and the layers
// hidden under an opaque full-size one.
#include <gtest/gtest.h>

#include <set>

#include "RenderTestSources.h"
#include "render/LayerCompositor.h"

namespace {

// Runs the compositor over scripted sources whose frame times, size, pixel format and alpha are
// chosen per test. A compositor is built from its output format, layers are added bottom first,
// and then frames are pulled through ReadFrame and judged by time stamp and pixel values. The
// small 4 x 4 output made here is BGRA unless a test asks for another format.
LVideoFormat Output(int32_t format = kPixelBgra32) {
  LVideoFormat f;
  f.image.Set(format, 4, 4);
  return f;
}

// An alpha below 255 keeps a layer from hiding those beneath it, so both layers count in the
// timing tests.
ScriptSpec Alpha(uint8_t a = 128) {
  ScriptSpec s;
  s.alpha = a;
  return s;
}

}  // namespace

TEST(LayerCompositor, PicturesComeAtTheUnionOfTheLayersFrameTimes) {
  LLayerCompositor compositor(Output());
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource(EveryMs(40, 400), 400, Alpha())), false);
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0, 33, 67, 100, 133, 167, 200, 233, 267, 300, 333, 367},
                                                         400, Alpha())),
                      false);
  // The set sorts the times and keeps one that both layers share only once, so a shared time must
  // give one composed frame and not two.
  std::set<int64_t> expected;
  for (int64_t t : EveryMs(40, 400)) expected.insert(t);
  for (int64_t t : {0, 33, 67, 100, 133, 167, 200, 233, 267, 300, 333, 367}) expected.insert(t);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> got;
  while (got.size() < 40 && compositor.ReadFrame(sink, frame, 0)) got.push_back(frame.time);
  std::vector<int64_t> want(expected.begin(), expected.end());
  // The last time of the union is left out of the comparison. This assertion also guards the
  // iterator range below, which would run past the end of a shorter list.
  ASSERT_GE(got.size(), want.size() - 1);
  EXPECT_EQ(std::vector<int64_t>(got.begin(), got.begin() + static_cast<long>(want.size() - 1)),
            std::vector<int64_t>(want.begin(), want.end() - 1));
}

TEST(LayerCompositor, ReadAfterSeekIsStampedWithTheEarlierLayerFrame) {
  LLayerCompositor compositor(Output());
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0, 990, 2000}, 3000, Alpha())), false);
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0, 1010, 2000}, 3000, Alpha())), false);
  // The seek lands between 990 and 1010. The frame must carry 990, the time of a real layer frame,
  // and neither the requested 1000 nor the later 1010.
  ASSERT_TRUE(compositor.Seek(1000));
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 990);
}

TEST(LayerCompositor, GapFramesGiveOpaqueBlackOneMillisecondOn) {
  ScriptSpec gap;
  gap.lazy = true;
  LLayerCompositor compositor(Output());
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0, 40, 80}, 120, gap)), false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[0], 0);
  EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[3], 255);
  EXPECT_EQ(frame.time, compositor.currentTime);
  int64_t previous = frame.time;
  ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  // A gap has to move the time forward, or a loop reading to the end would stay in it.
  EXPECT_GT(frame.time, previous);
}

TEST(LayerCompositor, OnlyTheTopOfTwoOpaqueFullLayersIsRead) {
  ScriptSpec opaque;
  opaque.pixelFormat = kPixelBgr24;
  // The raw pointers stay only to look at the counters; the LFrameSourcePtr given to AddLayer owns
  // each source, so nothing is deleted here.
  auto* bottom = new ScriptedSource(EveryMs(40, 400), 400, opaque);
  auto* top = new ScriptedSource(EveryMs(40, 200), 200, opaque);
  LLayerCompositor compositor(Output());
  compositor.AddLayer(LFrameSourcePtr(bottom), false);
  compositor.AddLayer(LFrameSourcePtr(top), false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  // Four frames 40 ms apart end before the top layer does at 200, so the bottom must still be
  // unread.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  EXPECT_EQ(bottom->reads.load(), 0) << "the hidden layer is not read";
  EXPECT_EQ(frame.buffer.format, kPixelBgr24) << "a single full-size layer is copied as it is";
  // Once the top ends, the bottom is sought to where the top stopped and shows.
  std::vector<int64_t> times;
  while (compositor.ReadFrame(sink, frame, 0) && times.size() < 20) times.push_back(frame.time);
  EXPECT_GT(bottom->reads.load(), 0);
  ASSERT_FALSE(bottom->seeks.empty());
  // A seek further back would show pictures from a time already played under the top layer.
  EXPECT_GE(bottom->seeks.back(), 160);
}

TEST(LayerCompositor, LayerOfAnotherAspectIsFittedAndCentred) {
  LVideoFormat wide;
  wide.image.Set(kPixelBgra32, 32, 18);
  LLayerCompositor compositor(wide);
  ScriptSpec square{kPixelBgr24, 8, 8};
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0}, 40, square)), false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, 32);
  // The scale is the smaller of 32 / 8 and 18 / 8, so 2.25 makes 8 x 8 into 18 x 18. The left edge
  // is (32 - 18) / 2 = 7, which puts column 16 inside and column 2 in the bar.
  EXPECT_EQ(PixelAt(frame.buffer, 16, 9)[3], 255) << "the fitted 18 x 18 layer in the middle";
  EXPECT_EQ(PixelAt(frame.buffer, 16, 9)[0], 1);
  EXPECT_EQ(PixelAt(frame.buffer, 2, 9)[3], 0) << "transparent bars at the sides";
}

TEST(LayerCompositor, I420OutputBlendsAnAlphaLayerOverAVideoLayer) {
  LVideoFormat output;
  output.image.Set(kPixelI420, 8, 8);
  LLayerCompositor compositor(output);
  ScriptSpec video{kPixelI420, 8, 8};
  // Centred in 8 x 8, the 4 x 4 logo covers luma 2 to 5 and chroma 1 to 2 both ways, so the
  // samples at luma (4, 4) and chroma (2, 2) are inside it.
  ScriptSpec logo{kPixelBgra32, 4, 4, 255};
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0}, 40, video)), false);
  compositor.AddLayer(LFrameSourcePtr(new ScriptedSource({0}, 40, logo)), false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(compositor.ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.format, kPixelI420);
  const uint8_t* luma = ImagePlane(frame.buffer, 0);
  EXPECT_EQ(luma[0], 1) << "the video layer's luma outside the logo";
  // The opaque logo of colour (1, 1, 1) is limited-range black-ish in the middle.
  EXPECT_NEAR(luma[4 * frame.buffer.stride0 + 4], 17, 1);
  // A grey has neutral chroma, 128; the tolerance of 1 allows for rounding in the conversion.
  EXPECT_NEAR(ImagePlane(frame.buffer, 1)[2 * frame.buffer.stride1 + 2], 128, 1);
}
