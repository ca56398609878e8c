#include "platform/gdi/PngBitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/Resources.h"

namespace {

cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                       data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A 4 x 2 PNG: the left half opaque blue, the right half half-transparent
// red, written by cairo.
std::vector<uint8_t> TwoColourPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 1, 1);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
  cairo_rectangle(cr, 2, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, &Collect, &png);
  cairo_surface_destroy(s);
  return png;
}

TEST(PngBitmaps, APngResourceBecomesAPremultipliedDibSection) {
  const std::vector<uint8_t> png = TwoColourPng();
  ASSERT_TRUE(PlatformAddResource(RT_BITMAP, 7701, png));
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(7701);
  ASSERT_NE(bitmap, 0u);
  LBitmapFacts facts;
  ASSERT_TRUE(PlatformGetBitmapFacts(bitmap, &facts));
  ASSERT_EQ(facts.width, 4);
  ASSERT_EQ(facts.height, 2);
  ASSERT_NE(facts.bits, nullptr);
  const uint8_t* left = facts.bits;
  const uint8_t* right = facts.bits + 3 * 4;
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_NEAR(right[2], 128, 1) << "premultiplied red";
  EXPECT_NEAR(right[3], 128, 1);
  PlatformDeleteObject(bitmap);
  // RCDATA is looked at when there is no BITMAP of the id.
  ASSERT_TRUE(PlatformAddResource(RT_RCDATA, 7702, png));
  bitmap = PlatformLoadBitmapResource(7702);
  EXPECT_NE(bitmap, 0u);
  PlatformDeleteObject(bitmap);
  // Bytes that are not a PNG, a cut PNG and no resource give no bitmap.
  ASSERT_TRUE(PlatformAddResource(RT_RCDATA, 7703, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(PlatformLoadBitmapResource(7703), 0u);
  EXPECT_EQ(PlatformLoadPngBitmap(png.data(), png.size() / 2), 0u);
  EXPECT_EQ(PlatformLoadBitmapResource(7704), 0u);
}

}  // namespace
