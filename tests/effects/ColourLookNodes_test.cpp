// Auto Fix, Color Boost, Amber, Nocturnal, Local Focus and Liquid Resize,
// with seam carving judged by ImageMagick's liquid rescale.
#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "NodeTestSupport.h"
#include "effects/ColourLookNodes.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/kernels/SeamCarve.h"

namespace {

// Registration comes before MakeEffect, on each call, so a test can run alone or in any order.
// Without text the effect keeps the settings it was made with.
EffectPtr Look(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  EffectPtr e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

// Builds the node for the effect over a source holding one picture and reads one frame from it.
// The output size comes from the frame and not from w and h, because Liquid Resize changes it.
Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int32_t* outW = nullptr,
               int32_t* outH = nullptr) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {0}, 10000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  // A failed read gives an empty picture and leaves outW and outH as the caller set them.
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  if (outW) *outW = frame.buffer.width;
  if (outH) *outH = frame.buffer.height;
  return ReadPixels(frame.buffer);
}

// Bytes go in the order blue, green, red, alpha, so the arguments read b, g, r.
Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

// Each call gives the next size on the way to the target. Shrinking stops at half the current size
// (720 towards 100 gives 360), growing at half as much again (100 towards 200 gives 150, then 200
// is in reach).
TEST(SeamCarveTest, StepsAndScale) {
  EXPECT_EQ(NextSeamWidth(1920, 960), 960);
  EXPECT_EQ(NextSeamWidth(100, 200), 150);
  EXPECT_EQ(NextSeamWidth(150, 200), 200);
  EXPECT_EQ(NextSeamHeight(720, 100), 360);
  int32_t w = 0, h = 0;
  // The frame is first scaled evenly until one side fits: 720 / 1080 is 2/3, and 1920 * 2/3 is
  // 1280. Seams then take the width from 1280 to 960. With the target height at 1080 or above
  // there is nothing to scale down, and the answer is false.
  ASSERT_TRUE(SeamCarveScaleTarget(1920, 1080, 960, 720, &w, &h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(NextSeamWidth(1280, 960), 960);  // one step of 320 seams
  EXPECT_FALSE(SeamCarveScaleTarget(1920, 1080, 960, 1080, &w, &h));
  EXPECT_FALSE(SeamCarveScaleTarget(1920, 1080, 960, 1200, &w, &h));

  CancelSink sink;
  LImageBuffer image;
  FillBuffer(image, 40, 2, PatternPixels(40, 2));  // two rows: the frame is its own energy
  // 0 means done and 1 means cancelled. The image is resized in place, so it is filled again
  // before each new case.
  ASSERT_EQ(SeamCarveResize(20, 2, sink, image), 0);
  EXPECT_EQ(image.width, 20);
  FillBuffer(image, 30, 20, PatternPixels(30, 20));
  // Width 60 is beyond the 45 that NextSeamWidth allows from 30, while the height grows by just a
  // quarter.
  ASSERT_EQ(SeamCarveResize(60, 25, sink, image), 0);
  EXPECT_EQ(image.width, 60);
  EXPECT_EQ(image.height, 25);
  // The sink is shared by the whole test, so the cancelled case has to come last.
  sink.cancelled = true;
  FillBuffer(image, 30, 20, PatternPixels(30, 20));
  EXPECT_EQ(SeamCarveResize(20, 20, sink, image), 1);
}

// The columns holding dark pixels: [first, last].
std::pair<int, int> DarkColumns(const Pixels& p, int32_t w, int32_t h) {
  // With no dark pixel the result is {w, -1}. The test looks at byte 1, green, which sits at the
  // same place in BGRA and RGBA, so one function serves both our output and ImageMagick's.
  int first = w, last = -1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (p[(size_t(y) * w + x) * 4 + 1] < 64) first = std::min(first, int(x)), last = std::max(last, int(x));
  return {first, last};
}

// The object is 20 columns wide. Plain scaling to half width would leave about 10, so a span near
// 20 shows that the seams went through the background.
TEST(SeamCarveTest, KeepsAnObjectWholeAsImageMagickDoes) {
  const int32_t w = 120, h = 48;
  Pixels in = Colour(w, h, 200, 200, 200);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &in[(size_t(y) * w + x) * 4];
      // A flat background and a checkered object of strong contrast.
      q[0] = q[1] = q[2] = 200;
      // Cells are 2 by 2 pixels with values 10 and 40, both under the limit of 64 in DarkColumns,
      // while the background of 200 is well above it.
      if (x >= 50 && x < 70 && y >= 14 && y < 34) q[0] = q[1] = q[2] = ((x / 2 + y / 2) % 2) ? 10 : 40;
    }
  int32_t ow = 0, oh = 0;
  // %3D is an escaped equals sign, so the field width2 holds the nested text value=50. That is a
  // percentage: 120 columns become 60.
  const Pixels ours = Through(*Look(kEffectTypeLiquidResize, "width2=value%3D50"), w, h, in, &ow, &oh);
  ASSERT_EQ(ow, 60);
  ASSERT_EQ(oh, h);

  ScratchFolder folder;
  Pixels rgba(in.size());
  // Our pixels are BGRA and the raw file is read as RGBA, so red and blue change places.
  for (size_t i = 0; i < in.size(); i += 4) rgba[i] = in[i + 2], rgba[i + 1] = in[i + 1], rgba[i + 2] = in[i], rgba[i + 3] = 255;
  WriteBytes(folder.Native("in.rgba"), std::string(rgba.begin(), rgba.end()));
  // A raw file has no header, so its size and depth must be given on the command line. 50x100%
  // halves the width and keeps the height.
  const std::string command = "convert -size 120x48 -depth 8 'rgba:" + folder.Native("in.rgba") +
                              "' -liquid-rescale 50x100% -depth 8 'rgba:" + folder.Native("out.rgba") + "' 2>&1";
  ASSERT_EQ(system(command.c_str()), 0);
  const std::string theirs = ReadBytes(folder.Native("out.rgba"));
  // DarkColumns indexes by 60 and h without checking, so the size must be right before it runs.
  ASSERT_EQ(theirs.size(), size_t(60) * h * 4);
  const Pixels theirPixels(theirs.begin(), theirs.end());
  const auto a = DarkColumns(ours, 60, h), b = DarkColumns(theirPixels, 60, h);
  EXPECT_NEAR(a.second - a.first, b.second - b.first, 2);
  EXPECT_NEAR(a.second - a.first + 1, 20, 2);
}

TEST(ColourLookNodesTest, KernelsAndRadius) {
  LImageBuffer source, grey;
  FillBuffer(source, 2, 1, {0, 255, 0, 255, 255, 255, 255, 9});
  CancelSink sink;
  MakeLumaImage(grey, source, sink);
  Pixels out = ReadPixels(grey);
  // Pure green fits the Rec. 709 weight: 0.7152 * 255 is 182.4, stored as 182. The second pixel
  // shows that alpha 9 is carried over.
  EXPECT_EQ(out[0], 182);
  EXPECT_EQ(out[4], 255);
  EXPECT_EQ(out[7], 9);
  EXPECT_EQ(ColorBoostRadius(1920, 1080), 20);
  EXPECT_EQ(ColorBoostRadius(40, 30), 1);

  LImageBuffer flat;
  FillBuffer(flat, 4, 4, Colour(4, 4, 100, 100, 100, 7));
  ASSERT_EQ(EqualizeLightness(sink, flat), 0);
  out = ReadPixels(flat);
  EXPECT_NEAR(out[0], 60, 1);
  // Alpha goes in as 7 and comes out opaque.
  EXPECT_EQ(out[3], 255);
}

// Strength 0 must give back the exact bytes, not merely a close picture, hence the comparisons
// with EXPECT_EQ.
TEST(ColourLookNodesTest, NodesKeepWhatTheyShould) {
  const Pixels pattern = PatternPixels(32, 24);
  EXPECT_EQ(Through(*Look(kEffectTypeAmber, "str=value%3D0"), 32, 24, pattern), pattern);
  EXPECT_EQ(Through(*Look(kEffectTypeNocturnal, "str=value%3D0"), 32, 24, pattern), pattern);
  Pixels bw = Colour(2, 1, 0, 0, 0);
  bw[4] = bw[5] = bw[6] = 255;
  // At its default strength Nocturnal still leaves pure black and pure white alone.
  EXPECT_EQ(Through(*Look(kEffectTypeNocturnal), 2, 1, bw), bw);
  Pixels amber = Through(*Look(kEffectTypeAmber), 2, 1, bw);
  // The picture is empty if the read failed, so this check guards the indexing below. Bytes 4 and
  // 6 are the blue and red of the white pixel.
  ASSERT_FALSE(amber.empty());
  EXPECT_LE(amber[6], 250);
  EXPECT_GT(amber[6], amber[4]);  // white turns warm

  EXPECT_EQ(Through(*Look(kEffectTypeLocalFocus, "irad=value%3D1"), 32, 24, pattern), pattern);
  EXPECT_EQ(Through(*Look(kEffectTypeLocalFocus, "str=value%3D0"), 32, 24, pattern), pattern);
  EXPECT_NE(Through(*Look(kEffectTypeLocalFocus, "irad=value%3D0.05&orad=value%3D0.05"), 32, 24, pattern), pattern);

  // Auto Fix takes a bare number here, where the other effects take a nested value%3D.
  EXPECT_EQ(Through(*Look(kEffectTypeAutoFix, "value=0"), 32, 24, pattern), pattern);
  EXPECT_NE(Through(*Look(kEffectTypeAutoFix), 32, 24, pattern), pattern);
  EXPECT_EQ(Through(*Look(kEffectTypeColorBoost, "st=value%3D0"), 32, 24, pattern), pattern);
  EXPECT_NE(Through(*Look(kEffectTypeColorBoost), 32, 24, pattern), pattern);

  // Vintage with both switches off still runs its tone tables.
  const Pixels vintage = Through(*Look(kEffectTypeVintage, "bl=value%3D0&vin=value%3D0"), 32, 24, pattern);
  // An empty picture would also differ from the pattern, so the size is checked before the
  // inequality.
  ASSERT_EQ(vintage.size(), pattern.size());
  EXPECT_NE(vintage, pattern);
  EXPECT_NE(Through(*Look(kEffectTypeVintage), 32, 24, pattern), vintage);

  int32_t w = 1280, h = 720;
  // The output size can be asked of the effect alone, without building a node; 50 percent of 1280
  // is 640.
  Look(kEffectTypeLiquidResize, "width2=value%3D50")->AdjustOutputSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(Through(*Look(kEffectTypeLiquidResize), 32, 24, pattern), pattern);
}

}  // namespace
