// The rectangle-zoom node of Pan & Zoom: the view's course over the clip,
// the node's size, and the picture against FFmpeg's crop and scale.
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/PanZoomEffect.h"
#include "effects/RectZoomNode.h"
#include "effects/TransformNodes.h"

namespace {

// The node's picture of the frame at the time (one frame at that time).
Pixels RenderPanZoom(const LPanZoomEffect& effect, int32_t w, int32_t h, const Pixels& in, int64_t time,
                     int32_t* gotW = nullptr, int32_t* gotH = nullptr) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {time}, 1000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildTransformNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, kWaitInfinite)) return {};
  if (gotW) *gotW = frame.buffer.width;
  if (gotH) *gotH = frame.buffer.height;
  return ReadPixels(frame.buffer);
}

}  // namespace

TEST(PanZoomNode, WholeFrameAndCentreEnlargedTwice) {
  const int32_t w = 96, h = 64;
  const Pixels in = PatternPixels(w, h);
  LPanZoomEffect whole;
  for (int i = 0; i < 4; ++i) whole.end[i] = whole.start[i];
  EXPECT_GE(Psnr(RenderPanZoom(whole, w, h, in, 500), in), 45.0);

  LPanZoomEffect centre;
  const double window[4] = {0.25, 0.25, 0.75, 0.75};
  std::copy_n(window, 4, centre.start);
  std::copy_n(window, 4, centre.end);
  Pixels ours = RenderPanZoom(centre, w, h, in, 0);
  ASSERT_EQ(ours.size(), in.size());
  // The centre pixel of the output is the centre of the picture.
  EXPECT_NEAR(ours[(size_t(h / 2) * w + w / 2) * 4], in[(size_t(h / 2) * w + w / 2) * 4], 6);
  std::string messages;
  Pixels judged =
      RunFfmpegFilter(in, w, h, "crop=iw/2:ih/2:iw/4:ih/4,scale=iw*2:ih*2:flags=bilinear", &messages);
  ASSERT_EQ(judged.size(), in.size()) << messages;
  EXPECT_GE(Psnr(ours, judged), 30.0);
}

TEST(PanZoomNode, CourseOfTheView) {
  LFrameSourcePtr source(new PictureSource(40, 30, PatternPixels(40, 30), {0}, 1000));
  LPanZoomEffect effect;  // the whole frame to its centre half
  LPanZoomNode node(source, effect);
  double view[4];
  node.ViewAt(node.ProgressAt(500), view);
  EXPECT_DOUBLE_EQ(view[0], 0.125);
  EXPECT_DOUBLE_EQ(view[2], 0.875);
  // Smooth: a quarter of the time is 15.625 % of the way.
  node.smooth = true;
  node.ViewAt(0.25, view);
  EXPECT_DOUBLE_EQ(view[0], 0.25 * 0.15625);
  node.smooth = false;
  // Motion over the middle half: at the start until 0.25, at the end from 0.75.
  node.motionStart = 0.25;
  node.motionLength = 0.5;
  EXPECT_DOUBLE_EQ(node.ProgressAt(200), 0.0);
  EXPECT_DOUBLE_EQ(node.ProgressAt(500), 0.5);
  EXPECT_DOUBLE_EQ(node.ProgressAt(750), 1.0);
  EXPECT_DOUBLE_EQ(node.ProgressAt(900), 1.0);
  node.motionLength = 0;
  EXPECT_DOUBLE_EQ(node.ProgressAt(900), 0.0);
}

TEST(PanZoomNode, AspectSizesAndEmptyWindows) {
  LPanZoomEffect wide;
  wide.aspectWidth = 16;
  wide.aspectHeight = 9;
  int32_t gotW = 0, gotH = 0;
  Pixels out = RenderPanZoom(wide, 144, 108, PatternPixels(144, 108), 0, &gotW, &gotH);
  EXPECT_EQ(gotW, 192);
  EXPECT_EQ(gotH, 108);
  LFrameSourcePtr big(new PictureSource(1440, 1080, Pixels(1440 * 1080 * 4, 0), {0}, 1000));
  LPanZoomNode node(big, wide);
  EXPECT_EQ(node.format.image.width, 1920);
  EXPECT_EQ(node.format.image.height, 1080);
  // A window of no width draws black, not a quad of infinite size.
  LPanZoomEffect empty;
  const double line[4] = {0.5, 0.2, 0.5, 0.8};
  std::copy_n(line, 4, empty.start);
  std::copy_n(line, 4, empty.end);
  Pixels black = RenderPanZoom(empty, 40, 30, PatternPixels(40, 30), 0);
  ASSERT_EQ(black.size(), size_t(40 * 30 * 4));
  for (size_t i = 0; i < black.size(); i += 4) {
    ASSERT_EQ(black[i], 0);
    ASSERT_EQ(black[i + 3], 255);
  }
}
