/*
 * Covers the custom mask transition from its parameter text to the blended pixels. The text is
 * parsed into LCustomMaskParams, the renderer prepares a mask of the frame's size from a preset or
 * a picture file, and BlendThroughMask uses that mask to choose between two images. Rendering is
 * checked through type 54, and the parser, mask preparation, blending and colour inversion are
 * also called directly, so a failure points to one stage.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "Utf.h"
#include "effects/InvertImageColours.h"
#include "transitions/CustomMaskRenderer.h"
#include "transitions/MaskImageFiles.h"
#include "transitions/TransitionTypes.h"

namespace {

bool Render(const char16_t* text, LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  // A new renderer is made for each call, so no mask prepared for one text can carry over to the
  // next.
  LTransitionRendererPtr r = CreateTransitionRenderer(54, text);
  return RenderTransition(r.get(), out, a, b, p);
}

}  // namespace

TEST(CustomMask, ParameterTexts) {
  // The fields are zoom, centre x, centre y, zoom in, invert and mask. The mask is the rest of the
  // text, spaces included, as the path "/tmp/a mask.png" below shows.
  LCustomMaskParams p = ParseCustomMaskParams(u"7 0.5 0.5 1 0 ?PRESETMASK0");
  EXPECT_EQ(p.zoom, 7.0);
  EXPECT_TRUE(p.zoomIn);
  EXPECT_FALSE(p.invert);
  EXPECT_EQ(std::u16string(p.mask), u"?PRESETMASK0");
  p = ParseCustomMaskParams(u"2 0.25 0.75 0 1 /tmp/a mask.png");
  EXPECT_EQ(p.centreX, 0.25);
  EXPECT_EQ(p.centreY, 0.75);
  EXPECT_TRUE(p.invert);
  EXPECT_EQ(std::u16string(p.mask), u"/tmp/a mask.png");
  // Values that are not finite keep their defaults; others are clamped.
  p = ParseCustomMaskParams(u"nan inf 1e300 2");
  EXPECT_EQ(p.zoom, 1.0);
  EXPECT_EQ(p.centreX, 0.5);
  EXPECT_EQ(p.centreY, 1.0 + kCustomCentreReach);
  // The fourth field is 2 here, and it does not count as true.
  EXPECT_FALSE(p.zoomIn);
  // A preset name without a number means preset 0; -1 tells the caller that the text is not a
  // preset name.
  EXPECT_EQ(PresetMaskIndexOf(u"?PRESETMASK"), 0);
  EXPECT_EQ(PresetMaskIndexOf(u"?PRESETMASK5"), 5);
  EXPECT_EQ(PresetMaskIndexOf(u"/x.png"), -1);
}

TEST(CustomMask, EndsAndZeroZoom) {
  LImageBuffer a, b, out;
  MakePattern(a, 64, 48, 1);
  MakePattern(b, 64, 48, 2);
  MakeImage(out, kPixelBgra32, 64, 48);
  ASSERT_TRUE(Render(u"7 0.5 0.5 1 0 ?PRESETMASK0", out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
  ASSERT_TRUE(Render(u"7 0.5 0.5 0 0 ?PRESETMASK0", out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));
  // With zoom 0 the mask lets nothing of the second clip through, even at progress 0.6.
  ASSERT_TRUE(Render(u"0 0.5 0.5 1 0 ?PRESETMASK1", out, a, b, 0.6));
  EXPECT_TRUE(SamePixels(out, a));
  // The default grows the target's centre disc over the whole frame.
  ASSERT_TRUE(Render(u"7 0.5 0.5 1 0 ?PRESETMASK0", out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));
}

TEST(CustomMask, FittedPictureAndMissingFile) {
  ScratchFolder folder;
  LImageBuffer picture;
  // A 640 x 360 picture fitted into 640 x 480 leaves 480 - 360 = 120 rows, 60 above and 60 below.
  // Rows 30 and 470 therefore lie in the bands and row 240 in the picture. The picture is black so
  // that it stands out from the white bands.
  MakeSolid(picture, kPixelBgra32, 640, 360, {0, 0, 0, 255});
  const std::u16string path = folder.Path("black.png");
  ASSERT_TRUE(SaveMaskPng(picture, path.c_str()));
  LCustomMaskParams params = ParseCustomMaskParams((u"1 0.5 0.5 1 0 " + path).c_str());
  LCustomMaskRenderer r(params);
  ASSERT_TRUE(r.PrepareMask(LImageFormat(kPixelBgra32, 640, 480)));
  EXPECT_EQ(Word32(r.Mask(), 10, 30) & 0xFFFFFF, 0xFFFFFFu);   // white band
  EXPECT_EQ(Word32(r.Mask(), 10, 240) & 0xFFFFFF, 0u);          // the picture
  EXPECT_EQ(Word32(r.Mask(), 10, 470) & 0xFFFFFF, 0xFFFFFFu);

  // A file that cannot be loaded does not make PrepareMask fail; the mask is then the same as
  // preset 7.
  LCustomMaskRenderer missing(ParseCustomMaskParams(u"1 0.5 0.5 1 0 /no/such/file.png"));
  LCustomMaskRenderer target(ParseCustomMaskParams(u"1 0.5 0.5 1 0 ?PRESETMASK7"));
  ASSERT_TRUE(missing.PrepareMask(LImageFormat(kPixelBgra32, 96, 72)));
  ASSERT_TRUE(target.PrepareMask(LImageFormat(kPixelBgra32, 96, 72)));
  EXPECT_TRUE(SamePixels(missing.Mask(), target.Mask()));
  // A folder is not a mask picture.
  LImageBuffer none;
  EXPECT_FALSE(LoadMaskPicture(none, folder.Path().c_str()));
}

TEST(CustomMask, BlendPerFormat) {
  // A black mask at scale 1 gives other, a white one base; grey mixes.
  struct Case {
    int32_t format;
    int bytes;
  } cases[] = {{kPixelBgra32, 4}, {kPixelBgr24, 3}, {kPixelRgb24, 3}, {kPixelRgbx32, 4}, {kPixelRgb565, 2},
               {kPixelArgb1555, 2}};
  for (const Case& c : cases) {
    LImageBuffer other, base, out, mask;
    MakeImage(other, c.format, 4, 2);
    MakeImage(base, c.format, 4, 2);
    MakeImage(out, c.format, 4, 2);
    MakeImage(mask, c.format, 4, 2);
    // Bytes of 0x00 and 0xFF are black and white in each of these layouts, so one byte of the
    // result tells which image was taken, whatever the channel order.
    std::memset(other.GetBits(), 0x00, other.GetDataSize());
    std::memset(base.GetBits(), 0xFF, base.GetDataSize());
    std::memset(mask.GetBits(), 0x00, mask.GetDataSize());
    ASSERT_TRUE(BlendThroughMask(out, other, base, mask, 0.5, 0.5, 1.0)) << c.format;
    EXPECT_EQ(PixelAt(out, 1, 1, c.bytes)[0], 0) << c.format;
    std::memset(mask.GetBits(), 0xFF, mask.GetDataSize());
    ASSERT_TRUE(BlendThroughMask(out, other, base, mask, 0.5, 0.5, 1.0));
    EXPECT_EQ(PixelAt(out, 1, 1, c.bytes)[0], 0xFF) << c.format;
  }
  LImageBuffer o7, b7, out7, m7;
  MakeImage(o7, kPixelOpaque32, 4, 2);
  MakeImage(b7, kPixelOpaque32, 4, 2);
  MakeImage(out7, kPixelOpaque32, 4, 2);
  MakeImage(m7, kPixelOpaque32, 4, 2);
  // This 32-bit format is refused, although its images are made like the others.
  EXPECT_FALSE(BlendThroughMask(out7, o7, b7, m7, 0.5, 0.5, 1.0));
}

TEST(InvertImageColours, Layouts) {
  // Only colour bits are inverted. The alpha byte 4 stays 4, 0x8000 in ARGB1555 becomes 0xFFFF
  // with its alpha bit kept, and 0x0000 in RGB555 becomes 0x7FFF because its top bit holds no
  // colour. The two-byte values are listed low byte first.
  struct Case {
    int32_t format;
    std::initializer_list<uint8_t> in, want;
  } cases[] = {{kPixelBgra32, {1, 2, 3, 4}, {254, 253, 252, 4}},
               {kPixelBgr24, {1, 2, 3}, {254, 253, 252}},
               {kPixelRgb565, {0x00, 0x00}, {0xFF, 0xFF}},
               {kPixelArgb1555, {0x00, 0x80}, {0xFF, 0xFF}},
               {kPixelRgb555, {0x00, 0x00}, {0xFF, 0x7F}}};
  for (const Case& c : cases) {
    LImageBuffer image;
    MakeSolid(image, c.format, 3, 2, c.in);
    // Starts at 2, the value used for a refusal, so the 0 checked below must have been written by
    // the call.
    int result = 2;
    InvertImageColours(&result, image);
    ASSERT_EQ(result, 0);
    const uint8_t* p = PixelAt(image, 2, 1, static_cast<int>(c.in.size()));
    size_t i = 0;
    for (uint8_t w : c.want) EXPECT_EQ(p[i++], w) << c.format;
  }
  LImageBuffer seven, empty;
  MakeImage(seven, kPixelOpaque32, 2, 2);
  int result = 0;
  InvertImageColours(&result, seven);
  EXPECT_EQ(result, 2);
  InvertImageColours(&result, empty);
  EXPECT_EQ(result, 2);
}
