// The Hand Drawn Overlay: its text of frames, strokes and points, the frame
// shown at a time, and the dabs its strokes paint.
#include <gtest/gtest.h>

#include <string>

#include "NodeTestSupport.h"
#include "base/text/Strings.h"
#include "effects/brush/HandDrawnOverlay.h"
#include "effects/particles/ParticleSystem.h"

namespace {

// A text that was never filled may have a null pointer, which must not reach the std::string
// constructor.
std::string Text(const LEffect& e) {
  LStringA out;
  e.WriteParams(&out);
  return out.c_str() ? std::string(out.c_str()) : std::string();
}

LBrushStroke Stroke(std::vector<std::pair<float, float>> at, uint64_t count) {
  LBrushStroke s;
  // The three coordinate pairs of a point are set to the same place, so the path between two
  // points is a straight line.
  for (auto [x, y] : at) s.points.push_back({0, x, y, x, y, x, y});
  s.brush.count = count;
  s.brush.radius = 8;
  s.brush.colour = 0x000000FF;  // red
  s.brush.tipImage = DefaultBrushTip();
  return s;
}

// The overlay's frame at the time over a black picture.
Pixels Paint(const LHandDrawnOverlayEffect& effect, int64_t time, int32_t w = 160, int32_t h = 90) {
  Pixels black(size_t(w) * h * 4, 0);
  // Alpha is made opaque so that the strokes are painted over solid black and not over a
  // transparent frame.
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  LFrameSourcePtr source(new PictureSource(w, h, black, {time}, 10000));
  LFrameSourcePtr node;
  effect.CreateRenderNode(node, source, LImageFormat(kPixelBgra32, w, h));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  return ReadPixels(frame.buffer);
}

size_t RedPixels(const Pixels& p) {
  size_t n = 0;
  // The green limit keeps white or grey pixels from counting as red.
  for (size_t i = 0; i < p.size(); i += 4) n += p[i + 2] > 128 && p[i + 1] < 60;
  return n;
}

TEST(HandDrawnOverlay, TextRoundTripsAndReadsItsForms) {
  LHandDrawnOverlayEffect effect;
  effect.GetOrAddFrame(0, false).strokes.push_back(Stroke({{0.5f, 0.25f}}, 1));
  effect.GetOrAddFrame(2000, false);
  const std::string text = Text(effect);
  EXPECT_EQ(text.rfind("f0=", 0), 0u);
  // A frame without strokes is still written, with an empty value, and fdata lists the keys with a
  // comma after the last one too.
  EXPECT_NE(text.find("&f2000=&fdata=0%2C2000%2C"), std::string::npos) << text;
  LHandDrawnOverlayEffect back;
  back.ReadParams(text.c_str());
  EXPECT_TRUE(back.Equals(effect));

  LHandDrawnOverlayEffect keys;
  // Keys 100 and 103 are so close that they fall together into one frame.
  keys.ReadParams("fdata=100%2C103%2C");
  EXPECT_EQ(keys.frames.size(), 1u);

  LDrawnStrokePoint p;
  // Twelve numbers are read as six with a decimal comma: 1,5 becomes 1.5 and the last pair 6.5.
  // Seven numbers fit neither form and are refused.
  ASSERT_TRUE(ParseStrokePoint("1,5,2,5,3,5,4,5,5,5,6,5", &p));
  EXPECT_FLOAT_EQ(p.x, 1.5f);
  EXPECT_FLOAT_EQ(p.outY, 6.5f);
  EXPECT_FALSE(ParseStrokePoint("1,2,3,4,5,6,7", &p));

  // A seven-number point is skipped, the next one read.
  const std::string stroke = "c0=1%2C2%2C3%2C4%2C5%2C6%2C7&c1=0.1%2C0.2%2C0.1%2C0.2%2C0.1%2C0.2&brush=rad%3D3";
  std::string frame = "s0=";
  // The stroke's text sits inside the frame's, which sits inside the overlay's, so it is escaped
  // once per level. A comma written %2C becomes %252C here and %25252C in the loop below.
  for (char c : stroke) frame += c == '%' ? std::string("%25") : c == '&' ? std::string("%26") : c == '=' ? std::string("%3D") : std::string(1, c);
  std::string all = "f7=";
  for (char c : frame) all += c == '%' ? std::string("%25") : c == '&' ? std::string("%26") : c == '=' ? std::string("%3D") : std::string(1, c);
  all += "&fdata=7";
  LHandDrawnOverlayEffect skipped;
  skipped.ReadParams(all.c_str());
  ASSERT_EQ(skipped.frames.size(), 1u);
  ASSERT_EQ(skipped.frames[0].strokes.size(), 1u);
  ASSERT_EQ(skipped.frames[0].strokes[0].points.size(), 1u);
  EXPECT_FLOAT_EQ(skipped.frames[0].strokes[0].points[0].x, 0.1f);
}

TEST(HandDrawnOverlay, FramesAreShownFromTheirKey) {
  LHandDrawnOverlayEffect effect;
  effect.GetOrAddFrame(0, false);
  effect.GetOrAddFrame(104, false);
  // A frame shows slightly before its key: at 100 the one at 104 counts already, at 98 it does not
  // yet.
  EXPECT_EQ(effect.FrameAt(100)->key, 104);
  EXPECT_EQ(effect.FrameAt(98)->key, 0);

  LHandDrawnOverlayEffect copying;
  copying.GetOrAddFrame(0, false).strokes.push_back(Stroke({{0.1f, 0.1f}}, 1));
  copying.GetOrAddFrame(3000, false);
  // With true, the new frame starts with a copy of the strokes shown at that time, here those of
  // key 0. Its key lies between two existing ones.
  EXPECT_EQ(copying.GetOrAddFrame(1000, true).strokes.size(), 1u);
  LHandDrawnOverlayEffect erasing;
  erasing.GetOrAddFrame(1000, false).strokes.push_back(Stroke({{0.1f, 0.1f}}, 1));
  // Clearing at 1500 does not touch the drawing that began at 1000. It adds a frame at 1500, which
  // ends the drawing there.
  EXPECT_TRUE(erasing.ClearFrameAt(1500));
  ASSERT_EQ(erasing.frames.size(), 2u);
  EXPECT_EQ(erasing.frames[1].key, 1500);
  EXPECT_FALSE(LHandDrawnOverlayEffect().IsActive());
}

TEST(HandDrawnOverlay, StrokesPaintTheirDabsAndTheSameFrameTwice) {
  LHandDrawnOverlayEffect effect;
  effect.GetOrAddFrame(0, false).strokes.push_back(Stroke({{0.2f, 0.5f}, {0.8f, 0.5f}}, 1));
  Pixels first = Paint(effect, 500);
  ASSERT_FALSE(first.empty());
  const size_t red = RedPixels(first);
  // The line runs from column 32 to 128 with a brush radius of 8, about 96 x 16 pixels, so 500
  // leaves ample room for soft edges.
  EXPECT_GT(red, 500u);  // a line of dabs across the middle
  // A second node simulates the stroke from the start, so equal pictures mean that the dabs depend
  // on nothing left over from the first run.
  EXPECT_EQ(Paint(effect, 500), first);
  // Off the line stays black.
  EXPECT_EQ(first[(size_t(5) * 160 + 80) * 4 + 2], 0);

  // One point and cnt 3 without jitter: three dabs on the point.
  LHandDrawnOverlayEffect dot;
  dot.GetOrAddFrame(0, false).strokes.push_back(Stroke({{0.5f, 0.5f}}, 3));
  Pixels d = Paint(dot, 0);
  EXPECT_GT(d[(size_t(45) * 160 + 80) * 4 + 2], 200);
  auto system = MakeBrushStrokeSystem(dot, LImageFormat(kPixelBgra32, 160, 90), 10000);
  ASSERT_TRUE(system->Simulate(0));
  // The point at half the frame is (80, 45). Three separate particles must sit there, which the
  // painted picture alone could not show.
  EXPECT_EQ(system->particles.size(), 3u);
  for (const auto& p : system->particles) {
    EXPECT_EQ(p->x0, 80);
    EXPECT_EQ(p->y0, 45);
  }
}

}  // namespace
