// The overlay renderer: placement with margins and scrolling, the box
// shape, opacity, shadows, the frame formats that come in and go out, and
// empty documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"
#include "frame/ImageBuffer.h"
#include "text/TextOverlaySource.h"

namespace {

LTextLook Look() {
  LTextLook look;
  look.border = false;
  look.horizontalAlign = 1;
  look.verticalAlign = 1;
  return look;
}

TEST(TextOverlayPlacement, MarginsAlignmentAndScrolling) {
  const LOverlayRect block{-10, 0, 190, 100};  // 200 x 100
  struct Case {
    int32_t hAlign, vAlign, hMargin, scroll;
    int64_t time, length;
    float left, top;  // where the block's edges land
  } cases[] = {
      {0, 0, 5, 0, 0, 10000, 96, 0},           // margin 5 on 1920: 96 px
      {2, 2, 5, 0, 0, 10000, 1920 - 96 - 200, 980},
      {1, 1, 0, 0, 0, 10000, 860, 490},         // centred
      {1, 1, 0, 2, 0, 10000, 860, 1080},        // from below the frame
      {1, 1, 0, 2, 9960, 10000, 860, -100},     // bottom edge at the top
      {1, 1, 0, 1, 0, 10000, 860, -100},        // from above
      {1, 1, 0, 7, 0, 10000, -200, -100},       // in from the top-left corner
      {1, 1, 0, 7, 9960, 10000, 860, 490},      // resting centred
      {1, 1, 0, 11, 9960, 10000, 860, 490},
      {1, 1, 0, 2, 0, 40, 860, 1080},           // one frame long: the start
      {1, 1, 0, 2, 0, 0, 860, 1080},
  };
  for (const Case& c : cases) {
    LTextLook look = Look();
    look.horizontalAlign = c.hAlign;
    look.verticalAlign = c.vAlign;
    look.horizontalMargin = c.hMargin;
    look.scrollingMode = c.scroll;
    float x = 0, y = 0;
    PlaceOverlayBlock(look, block, 1920, 1080, c.time, c.length, 25.0, &x, &y);
    ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_NEAR(x + block.left, c.left, 0.01f) << c.scroll << " at " << c.time;
    EXPECT_NEAR(y + block.top, c.top, 0.01f) << c.scroll << " at " << c.time;
  }
}

TEST(TextOverlayPlacement, RoundedBoxesGrowByTheRadius) {
  LTextLook look = Look();
  look.backgroundMode = 1;
  look.backgroundRounding = 1.0f;
  const LOverlayRect block{0, 0, 300, 100};
  EXPECT_FLOAT_EQ(GetBackgroundCornerRadius(look, block), 50.0f);
  LSurfacePath box;
  AddBackgroundShape(look, block, &box);
  LPathBounds b = box.Bounds();
  EXPECT_NEAR(b.right - b.left, 350.0f, 0.01f);
  EXPECT_NEAR(b.bottom - b.top, 100.0f, 0.01f);
  // A tip downwards reaches half the block height below it.
  look.backgroundMode = 3;
  look.backgroundRounding = 0.0f;
  LSurfacePath bubble;
  AddBackgroundShape(look, block, &bubble);
  EXPECT_NEAR(bubble.Bounds().bottom, 150.0f, 0.01f);
  EXPECT_FLOAT_EQ(GetBackgroundCornerRadius(look, block), 0.0f);
}

struct LDrawn {
  LVideoFrame frame;
  LOverlayRect block;
  float x = 0, y = 0;
};

// One frame of a width x height source of the format and colour, read
// through an overlay of the text.
void Draw(const char16_t* text, const LTextLook& look, int32_t format, uint32_t colour, uint8_t alpha, LDrawn* out,
          int32_t width = 640, int32_t height = 360) {
  LVideoFormat video;
  video.image.Set(format, width, height);
  video.frameRate = 25;
  LColorAlpha c;
  c.color = colour;
  c.alpha = alpha;
  LFrameSourcePtr background(format == kPixelBgra32
                                 ? static_cast<LFrameSource*>(new LColorAlphaFrameSource(video, c, 1000, false))
                                 : new LColorFrameSource(video, colour, 1000, false));
  LRichText document;
  document.SetFontName(0, u"Arial");
  document.SetColour(0, 0xFFFFFF);
  document.AddFormatRun(0, kRunColour, 0);
  document.text.Assign(text);
  LFrameSourcePtr overlay = CreateTextOverlaySource(background, document, look);
  ASSERT_FALSE(overlay->IsNull());
  LSilentProgressSink sink;
  ASSERT_TRUE(overlay->ReadFrame(sink, out->frame, 0));
  auto* node = static_cast<LTextOverlaySource*>(overlay.get());
  out->block = node->Block();
  PlaceOverlayBlock(look, out->block, width, height, 0, 1000, 25, &out->x, &out->y);
}

uint8_t AlphaAt(LVideoFrame& f, int x, int y) { return f.buffer.GetBits()[y * f.buffer.stride0 + x * 4 + 3]; }

TEST(TextOverlaySource, AnI420FrameLeavesAsBgraWithTheText) {
  LDrawn drawn;
  Draw(u"Title", Look(), kPixelI420, 0x000000, 255, &drawn);
  ASSERT_EQ(drawn.frame.buffer.format, kPixelBgra32);
  int white = 0, black = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = drawn.frame.buffer.GetBits() + y * drawn.frame.buffer.stride0 + x * 4;
      white += p[0] > 240 && p[1] > 240 && p[2] > 240;
      black += p[0] < 20 && p[1] < 20 && p[2] < 20;
    }
  EXPECT_GT(white, 150);
  EXPECT_GT(black, 640 * 360 / 2);
}

TEST(TextOverlaySource, AnEmptyDocumentLeavesFramesUntouched) {
  LDrawn plain, drawn;
  LVideoFormat video;
  video.image.Set(kPixelI420, 64, 32);
  LFrameSourcePtr background(new LColorFrameSource(video, 0x3366CC, 1000, false));
  LSilentProgressSink sink;
  ASSERT_TRUE(background->ReadFrame(sink, plain.frame, 0));
  Draw(u"", Look(), kPixelI420, 0x3366CC, 255, &drawn, 64, 32);
  ASSERT_EQ(drawn.frame.buffer.format, kPixelI420);
  ASSERT_EQ(drawn.frame.buffer.GetDataSize(), plain.frame.buffer.GetDataSize());
  EXPECT_EQ(std::memcmp(drawn.frame.buffer.GetBits(), plain.frame.buffer.GetBits(), plain.frame.buffer.GetDataSize()),
            0);
}

TEST(TextOverlaySource, HalfOpacityDrawsGlyphsAndBoxAtAlpha127) {
  LTextLook look = Look();
  look.textOpacity = 0.5f;
  LDrawn glyphs, boxed;
  Draw(u"IMI", look, kPixelBgra32, 0, 0, &glyphs);
  uint8_t most = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) most = std::max(most, AlphaAt(glyphs.frame, x, y));
  EXPECT_EQ(most, 127);
  // A box of opacity 255 at alpha 127 too: a corner clear of the glyphs.
  look.backgroundMode = 1;
  look.backgroundColour = 0x0000FF;
  Draw(u"IMI", look, kPixelBgra32, 0, 0, &boxed);
  int bx = static_cast<int>(boxed.block.left + boxed.x) + 2, by = static_cast<int>(boxed.block.top + boxed.y) + 2;
  EXPECT_EQ(AlphaAt(boxed.frame, bx, by), 127);
  EXPECT_EQ(boxed.frame.buffer.GetBits()[by * boxed.frame.buffer.stride0 + bx * 4 + 2], 255);  // red
}

// The extent of the pixels with alpha.
LOverlayRect Ink(LVideoFrame& f) {
  LOverlayRect r{1e9f, 1e9f, -1e9f, -1e9f};
  for (int y = 0; y < f.buffer.height; ++y)
    for (int x = 0; x < f.buffer.width; ++x)
      if (AlphaAt(f, x, y) > 0) {
        r.left = std::min(r.left, static_cast<float>(x));
        r.top = std::min(r.top, static_cast<float>(y));
        r.right = std::max(r.right, static_cast<float>(x));
        r.bottom = std::max(r.bottom, static_cast<float>(y));
      }
  return r;
}

TEST(TextOverlaySource, ASharpShadowFallsDownAndRight) {
  LTextLook look = Look();
  LDrawn plain, shadowed, soft;
  Draw(u"Shadow", look, kPixelBgra32, 0, 0, &plain);
  look.shadow = true;
  look.shadowColour = 0x00FF00;
  look.shadowOpacity = 255;
  look.shadowOrientation = 315.0f;
  Draw(u"Shadow", look, kPixelBgra32, 0, 0, &shadowed);
  LOverlayRect a = Ink(plain.frame), b = Ink(shadowed.frame);
  // Offset 0 still moves it by min(0.1 x size, 3) pixels, along 315 degrees.
  const float d = 3.0f * std::cos(0.7853982f);
  EXPECT_NEAR(b.left, a.left, 0.5f);
  EXPECT_NEAR(b.top, a.top, 0.5f);
  EXPECT_NEAR(b.right - a.right, d, 1.01f);
  EXPECT_NEAR(b.bottom - a.bottom, d, 1.01f);
  // A soft shadow spreads further, keeping its green.
  look.shadowRadius = 50;
  Draw(u"Shadow", look, kPixelBgra32, 0, 0, &soft);
  LOverlayRect c = Ink(soft.frame);
  EXPECT_GT(c.right, b.right + 1);
  EXPECT_LT(c.left, b.left - 1);
  const uint8_t* p = soft.frame.buffer.GetBits() + static_cast<int>(c.top + 1) * soft.frame.buffer.stride0 +
                     static_cast<int>((c.left + c.right) / 2) * 4;
  if (p[3] > 0) EXPECT_GT(p[1], 200);
}

TEST(TextOverlaySource, RotationTurnsTheBlockAboutItsCentre) {
  LTextLook look = Look();
  LDrawn flat, turned;
  Draw(u"Wide line", look, kPixelBgra32, 0, 0, &flat);
  look.rotation = 90.0f;
  Draw(u"Wide line", look, kPixelBgra32, 0, 0, &turned);
  LOverlayRect a = Ink(flat.frame), b = Ink(turned.frame);
  EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 3.0f);
  EXPECT_NEAR((b.left + b.right) / 2, (a.left + a.right) / 2, 4.0f);
  EXPECT_NEAR((b.top + b.bottom) / 2, (a.top + a.bottom) / 2, 4.0f);
}

TEST(TextOverlaySource, PicturesDrawOpaqueInTheirRectangleAndShadowsReachTheFrameEdge) {
  // A red picture of 500 x 250 goals (100 x 50 px) after a letter, at half
  // opacity: the picture stays opaque.
  LRichText document;
  document.SetFontName(0, u"Arial");
  document.text.Assign(u"a\uFFFC");
  document.AddFormatRun(1, kRunPicture, 0);
  LImageBuffer red;
  red.Allocate(LImageFormat(kPixelBgra32, 8, 4));
  const uint8_t colour[4] = {0, 0, 255, 255};
  red.FillColor(colour);
  LRichTextPicture picture;
  picture.goalWidth = 500;
  picture.goalHeight = 250;
  ASSERT_TRUE(picture.SetImage(red));
  document.SetPicture(0, picture);
  LTextLook look = Look();
  look.textOpacity = 0.5f;
  LVideoFormat video;
  video.image.Set(kPixelBgra32, 640, 360);
  LColorAlpha clear;
  clear.alpha = 0;
  LFrameSourcePtr overlay =
      CreateTextOverlaySource(LFrameSourcePtr(new LColorAlphaFrameSource(video, clear, 1000, false)), document, look);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(overlay->ReadFrame(sink, frame, 0));
  auto* node = static_cast<LTextOverlaySource*>(overlay.get());
  ASSERT_EQ(node->Layout().items.size(), 2u);
  float x = 0, y = 0;
  PlaceOverlayBlock(look, node->Block(), 640, 360, 0, 1000, 25, &x, &y);
  const LOverlayRect& r = node->Layout().items[1].pictureRect;
  const uint8_t* p = frame.buffer.GetBits() + static_cast<int>(y + (r.top + r.bottom) / 2) * frame.buffer.stride0 +
                     static_cast<int>(x + (r.left + r.right) / 2) * 4;
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 255);

  // Text hanging over the left edge with a soft shadow: the shadow is drawn
  // up to the edge, from a picture cut to the frame.
  LTextLook edge = Look();
  edge.horizontalAlign = 0;
  edge.offsetX = -0.1f;
  edge.shadow = true;
  edge.shadowRadius = 50;
  edge.shadowOpacity = 255;
  for (float rotation : {0.0f, 20.0f, -20.0f}) {
    edge.rotation = rotation;
    LDrawn drawn, sharp;
    Draw(u"MMMM", edge, kPixelBgra32, 0, 0, &drawn);
    int shadowAtEdge = 0;
    for (int row = 0; row < 360; ++row) shadowAtEdge += AlphaAt(drawn.frame, 0, row) > 0;
    EXPECT_GT(shadowAtEdge, 10) << rotation;
    // The soft shadow spreads around the sharp one's ink on the visible sides.
    LTextLook hard = edge;
    hard.shadowRadius = 0;
    Draw(u"MMMM", hard, kPixelBgra32, 0, 0, &sharp);
    LOverlayRect soft = Ink(drawn.frame), crisp = Ink(sharp.frame);
    EXPECT_GT(soft.right, crisp.right + 2) << rotation;
    EXPECT_LT(soft.top, crisp.top - 2) << rotation;
    EXPECT_GT(soft.bottom, crisp.bottom + 2) << rotation;
  }
}

}  // namespace

namespace {

TEST(TextOverlaySource, DrawingOnlyWhereTheTextReachesChangesNoPixel) {
  // A full-frame background of alpha 0 over transparent black changes
  // nothing itself but makes the whole frame the drawing area: every other
  // look must give the same pixels from its own smaller area.
  struct Case {
    float rotation, offsetX, radius;
    bool border;
  } cases[] = {{0, 0, 0, true}, {30, 0, 40, true}, {-75, -0.2f, 50, false}, {180, 0.3f, 10, true}};
  for (const Case& c : cases) {
    LTextLook look = Look();
    look.rotation = c.rotation;
    look.offsetX = c.offsetX;
    look.border = c.border;
    look.borderColour = 0x00FF00;
    look.shadow = true;
    look.shadowRadius = c.radius;
    look.shadowOpacity = 255;
    look.shadowOffset = 10;
    LDrawn region, whole;
    Draw(u"Reach\r\nout", look, kPixelBgra32, 0, 0, &region);
    look.backgroundMode = 2;
    look.backgroundOpacity = 0;
    Draw(u"Reach\r\nout", look, kPixelBgra32, 0, 0, &whole);
    // Turned paths land on other pixel positions of the smaller area, so
    // their smoothed edges may round one step apart.
    LImageBuffer& a = region.frame.buffer;
    LImageBuffer& b = whole.frame.buffer;
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width * 4; ++x)
        worst = std::max(worst, std::abs(a.GetBits()[y * a.stride0 + x] - b.GetBits()[y * b.stride0 + x]));
    EXPECT_LE(worst, c.rotation == 0 ? 0 : 2) << "rotation " << c.rotation;
  }
}

}  // namespace
