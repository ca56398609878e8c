/*
 * Loads a small generated PNG as a splash picture, then checks that an address, a folder, a
 * missing file and an unknown resource are refused.
 */
#include "ui/draw/SplashPicture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Utf.h"

namespace {

TEST(SplashPictures, LocalRegularFilesOnly) {
  ScratchFolder folder;
  const std::string png = folder.Native("splash.png");
  // The unequal sides, 12 by 8, would reveal swapped width and height.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 8);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0.5, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, png.c_str());
  cairo_surface_destroy(s);

  LSplashPicture picture;
  ASSERT_TRUE(picture.LoadPath(U16(png).c_str()));
  LBitmapFacts facts;
  ASSERT_TRUE(PlatformGetBitmapFacts(picture.bitmap(), &facts));
  EXPECT_EQ(facts.width, 12);
  EXPECT_EQ(facts.height, 8);
  // A failed load also drops the bitmap held so far, so callers cannot count on the previous
  // picture remaining.
  EXPECT_FALSE(picture.LoadPath(u"http://example.com/splash.jpg")) << "never an address";
  EXPECT_EQ(picture.bitmap(), 0u) << "the old picture went";
  EXPECT_FALSE(picture.LoadPath(U16(folder.Native()).c_str())) << "a folder";
  EXPECT_FALSE(picture.LoadPath(folder.Path("missing.jpg").c_str()));
  EXPECT_FALSE(picture.LoadResource(31999)) << "no such resource";
}

}  // namespace
