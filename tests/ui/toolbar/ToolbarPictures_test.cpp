// The toolbar's own pictures: drawn into the resources once, loaded at the
// help button's size, with a transparent surround and a light ring; the
// expand and collapse arrows point opposite ways (a screenshot of the bar
// is kept when RODUVIDO_TOOLBAR_PICTURES_PNG names a file).
#include "ui/toolbar/ToolbarPictures.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ToolbarFixture.h"
#include "frame/ImageBuffer.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "ui/control/RecordButtonFace.h"

namespace {

using namespace toolbar_test;

void Decode(int32_t id, LImageBuffer& image) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (PlatformFindResource(RT_RCDATA, id, &data, &size)) LoadImageFromMemory(image, data, size, kMemoryImagePng);
}

uint8_t AlphaAt(LImageBuffer& image, int32_t x, int32_t y) {
  return image.GetBits()[image.stride0 * static_cast<uint64_t>(y) + 4u * static_cast<uint64_t>(x) + 3];
}

TEST(ToolbarPictures, TheResourcesHoldTheDrawnPictures) {
  ASSERT_TRUE(RegisterToolbarPictures());
  EXPECT_TRUE(RegisterToolbarPictures()) << "a second registration keeps the first pictures";
  for (int32_t id : {kToolbarHelpPicture, kToolbarHelpHotPicture, kToolbarExpandPicture, kToolbarCollapsePicture,
                     kRecordCirclePicture, kRecordCircleRedPicture}) {
    LImageBuffer image;
    Decode(id, image);
    ASSERT_TRUE(image.IsValid()) << id;
    EXPECT_EQ(image.width, image.height) << id;
    EXPECT_EQ(AlphaAt(image, 0, 0), 0) << id << ": the corners stay transparent";
  }
  // The help ring crosses the middle row near the left edge; the arrows
  // differ: expand has ink low in the middle column where collapse has it high.
  LImageBuffer help, expand, collapse;
  Decode(kToolbarHelpPicture, help);
  Decode(kToolbarExpandPicture, expand);
  Decode(kToolbarCollapsePicture, collapse);
  EXPECT_GT(AlphaAt(help, 4, 32), 200);
  EXPECT_GT(AlphaAt(expand, 32, 42), 200);
  EXPECT_EQ(AlphaAt(expand, 32, 22), 0);
  EXPECT_GT(AlphaAt(collapse, 32, 22), 200);
  EXPECT_EQ(AlphaAt(collapse, 32, 42), 0);
  LToolbarPictures pictures;
  EXPECT_TRUE(pictures.Ensure(15));
  EXPECT_FALSE(pictures.Ensure(0));
}

TEST_F(LBareToolbar, TheHelpButtonAndTheArrowShowTheirPictures) {
  ASSERT_TRUE(RegisterToolbarPictures());
  bar.compactForm = true;
  bar.width = 900;
  bar.height = bar.GetHeight();
  LCanvas canvas(bar.width, bar.height);
  bar.Draw(canvas.context);
  const LRect help = bar.helpRect;
  ASSERT_GT(help.right - help.left, 4);
  int32_t light = 0;
  for (int32_t y = help.top; y < help.bottom; ++y)
    for (int32_t x = help.left; x < help.right; ++x)
      if ((canvas.At(x, y) & 0xFF) > 0xA0) ++light;
  EXPECT_GT(light, (help.right - help.left) * 2) << "the ring and the question mark";
  EXPECT_EQ(canvas.At(help.left, help.top), canvas.At(help.left - 1, help.top)) << "the corner shows what is behind";
  EXPECT_TRUE(bar.pictures.loaded);
  if (const char* path = std::getenv("RODUVIDO_TOOLBAR_PICTURES_PNG")) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(canvas.Pixels().data())), CAIRO_FORMAT_RGB24,
        bar.width, bar.height, bar.width * 4);
    cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
  }
}

}  // namespace
