#include "ui/draw/InterfaceBitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/ImageBuffer.h"
#include "platform/Resources.h"

namespace {

// One pixel of straight BGRA.
void OnePixel(LImageBuffer& buffer, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  buffer.Allocate(LImageFormat(kPixelBgra32, 1, 1));
  uint8_t* p = buffer.GetBits();
  p[0] = b, p[1] = g, p[2] = r, p[3] = a;
}

const uint8_t* Bits(PlatformGdiObject bitmap, LBitmapFacts* facts) {
  return PlatformGetBitmapFacts(bitmap, facts) ? facts->bits : nullptr;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A 4 x 4 half-transparent red PNG as an RCDATA resource of the id.
void AddRedPng(int32_t id) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, &Append, &png);
  cairo_surface_destroy(s);
  PlatformAddResource(RT_RCDATA, id, png);
}

TEST(InterfaceBitmaps, PremultipliedOnceWithAHalfTransparentGreyCopy) {
  LStateBitmap bitmap;
  LImageBuffer pixel;
  OnePixel(pixel, 0, 0, 0xFF, 0x80);
  ASSERT_TRUE(bitmap.CreateFromImageBuffer(pixel));
  bitmap.PrepareForAlphaBlend();
  LBitmapFacts facts;
  const uint8_t* p = Bits(bitmap.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 0x80) << "red 0xFF at alpha 0x80";
  EXPECT_EQ(p[3], 0x80);
  bitmap.MakeDisabledImage();
  const uint8_t* g = Bits(bitmap.disabled(), &facts);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[3], 0x40) << "half the alpha";
  EXPECT_EQ(g[0], g[2]) << "grey";
  bitmap.Resize(1, 5);
  ASSERT_TRUE(PlatformGetBitmapFacts(bitmap.bitmap(), &facts));
  EXPECT_EQ(facts.width, 2) << "never narrower than 2";
  EXPECT_EQ(facts.height, 5);
  ASSERT_TRUE(PlatformGetBitmapFacts(bitmap.disabled(), &facts));
  EXPECT_EQ(facts.width, 2);
}

TEST(InterfaceBitmaps, ResourcePicturesAreScaledAndLoadedOnce) {
  constexpr int32_t kId = 61731;
  AddRedPng(kId);
  LStateBitmap bitmap;
  EXPECT_FALSE(bitmap.LoadResourceImage(kId, 0, 8)) << "a width of 0 loads nothing";
  EXPECT_EQ(bitmap.bitmap(), 0u);
  EXPECT_FALSE(bitmap.LoadResourceImage(kId + 1, 8, 8)) << "no such resource";
  ASSERT_TRUE(bitmap.LoadResourceImage(kId, 8, 6));
  LBitmapFacts facts;
  const uint8_t* p = Bits(bitmap.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(facts.width, 8);
  EXPECT_EQ(facts.height, 6);
  EXPECT_NEAR(p[2], 0x80, 2) << "premultiplied red";
  EXPECT_NEAR(p[3], 0x80, 2);
  EXPECT_NE(bitmap.disabled(), 0u);
  PlatformGdiObject held = bitmap.bitmap();
  EXPECT_TRUE(bitmap.LoadById(kId)) << "a held image answers at once";
  EXPECT_EQ(bitmap.bitmap(), held);
  // Blended over white with its alpha, into bits written directly.
  uint8_t* target = nullptr;
  PlatformGdiObject canvas = PlatformCreateDibSection(4, 4, &target);
  std::fill(target, target + 64, 0xFF);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, canvas);
  bitmap.AlphaBlendStretch(dc, 0, 0, 4, 4);
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  const uint8_t* px = target + 5 * 4;
  EXPECT_NEAR(px[2], 0xFF, 2);
  EXPECT_NEAR(px[0], 0x7F, 3) << "half the white shows through";
  PlatformDeleteObject(canvas);
}

TEST(InterfaceBitmaps, LightGreyIsTheTransparentKey) {
  uint8_t* source = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(2, 1, &source);
  const uint8_t pixels[8] = {0xC0, 0xC0, 0xC0, 0xFF, 0x00, 0x00, 0xFF, 0xFF};  // key grey, red
  std::copy(pixels, pixels + 8, source);
  uint8_t* target = nullptr;
  PlatformGdiObject canvas = PlatformCreateDibSection(4, 2, &target);
  for (int i = 0; i < 8; ++i) target[i * 4] = 0xFF, target[i * 4 + 3] = 0xFF;  // blue
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, canvas);
  DrawTransparentBitmap(bitmap, dc);
  EXPECT_EQ(target[0], 0xFF) << "blue stays under the key colour";
  EXPECT_EQ(target[2], 0x00);
  EXPECT_EQ(target[4 + 2], 0xFF) << "red drawn";
  EXPECT_EQ(target[4 + 0], 0x00);
  DrawTransparentBitmapStretched(bitmap, dc, 0, 4, 2);
  EXPECT_EQ(target[0], 0xFF);
  EXPECT_EQ(target[12 + 2], 0xFF) << "the red half stretched over the right";
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  PlatformDeleteObject(canvas);
  PlatformDeleteObject(bitmap);
}

}  // namespace
