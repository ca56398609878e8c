// The new formats through the still-image front: saved by extension, read
// back by the front to the same pixels, and read by ImageMagick to them too.
#include "RasterTestSupport.h"
#include "ScratchFolder.h"
#include "image/still/StillImageFront.h"

namespace {

TEST(RasterFront, SavedAndReadByExtension) {
  ScratchFolder folder;
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 37, 23);
  LImageBuffer blackWhite;
  blackWhite.Allocate(LImageFormat(kPixelBgr24, 19, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 19; ++x) SetPixel(blackWhite, x, y, (x + y) % 3 ? 0xFFFFFFFF : 0xFF000000);
  for (const char* name : {"out.ppm", "out.pnm", "out.tga", "out.pcx", "out.psd", "out.ras", "out.wbmp"}) {
    LImageBuffer& source = std::string(name) == "out.wbmp" ? blackWhite : picture;
    const std::string native = folder.Native(name);
    ASSERT_TRUE(SaveImageFile(source, U16(native).c_str())) << name;
    LImageBuffer back;
    EXPECT_NE(LoadImageFile(back, U16(native).c_str(), 3000), 0) << name;
    ASSERT_EQ(back.width, source.width) << name;
    ASSERT_EQ(back.height, source.height) << name;
    int wrong = 0;
    for (int y = 0; y < source.height; ++y)
      for (int x = 0; x < source.width; ++x) wrong += (PixelAt(back, x, y) & 0xFFFFFF) != (PixelAt(source, x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << name;
    if (std::string(name) == "out.wbmp") continue;
    // ImageMagick sees the same picture.
    ASSERT_TRUE(SaveImageFile(source, U16(native + ".png").c_str()));
    EXPECT_TRUE(RunTool("compare -metric AE '" + native + "' '" + native + ".png' null:")) << name;
  }
}

}  // namespace
