// Mirrors and flips, judged by libyuv where it has the operation, and the
// EXIF orientations on top of them.
#include <gtest/gtest.h>
#include <libyuv.h>

#include "ConversionTestSupport.h"
#include "FakeGpuBackend.h"
#include "frame/ImageFlip.h"
#include "frame/ImageGpu.h"

using namespace conversion_test;

TEST(ImageFlip, MirrorsAndFlipsEqualLibyuv) {
  for (int32_t format : {kPixelBgra32, kPixelI420}) {
    for (uint32_t mode : {kFlipMirror, kFlipVertical, kFlipBoth}) {
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(testing::Message() << "format " << format << " mode " << mode << " in place " << inPlace);
        LImageBuffer source, ours, theirs;
        // Both sides are odd, so the middle column and middle row have no partner, and the I420
        // chroma planes of 23 x 14 samples mix an odd width with an even height.
        Allocate(source, format, 45, 27);
        FillRandom(source, 6);
        if (inPlace) {
          // The in-place run works on a copy, because the untouched source is still needed as
          // libyuv's input below.
          ASSERT_TRUE(ours.CopyFrom(source));
          ASSERT_EQ(LImageFlip{mode}.ApplyInPlace(ours), 0);
        } else {
          ASSERT_EQ(LImageFlip{mode}.Apply(ours, source), 0);
        }
        Allocate(theirs, format, 45, 27);
        LImagePlanes s, t;
        ASSERT_TRUE(GetImagePlanes(s, source));
        ASSERT_TRUE(GetImagePlanes(t, theirs));
        // libyuv flips vertically through a negative height.
        int h = mode == kFlipVertical ? -27 : 27;
        if (format == kPixelBgra32) {
          if (mode == kFlipMirror) libyuv::ARGBMirror(s.plane[0], int(s.stride[0]), t.plane[0], int(t.stride[0]), 45, 27);
          if (mode == kFlipVertical) libyuv::ARGBCopy(s.plane[0], int(s.stride[0]), t.plane[0], int(t.stride[0]), 45, h);
          // Mirroring and flipping together is the same as a half turn, which is why libyuv's 180
          // degree rotation serves as the reference.
          if (mode == kFlipBoth)
            libyuv::ARGBRotate(s.plane[0], int(s.stride[0]), t.plane[0], int(t.stride[0]), 45, 27, libyuv::kRotate180);
        } else {
          const uint8_t* sp[3] = {s.plane[0], s.plane[1], s.plane[2]};
          int ss[3] = {int(s.stride[0]), int(s.stride[1]), int(s.stride[2])};
          int ts[3] = {int(t.stride[0]), int(t.stride[1]), int(t.stride[2])};
          if (mode == kFlipMirror)
            libyuv::I420Mirror(sp[0], ss[0], sp[1], ss[1], sp[2], ss[2], t.plane[0], ts[0], t.plane[1], ts[1],
                               t.plane[2], ts[2], 45, 27);
          if (mode == kFlipVertical)
            libyuv::I420Copy(sp[0], ss[0], sp[1], ss[1], sp[2], ss[2], t.plane[0], ts[0], t.plane[1], ts[1],
                             t.plane[2], ts[2], 45, h);
          if (mode == kFlipBoth)
            libyuv::I420Rotate(sp[0], ss[0], sp[1], ss[1], sp[2], ss[2], t.plane[0], ts[0], t.plane[1], ts[1],
                               t.plane[2], ts[2], 45, 27, libyuv::kRotate180);
        }
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print the bytes of
        // both pictures.
        EXPECT_TRUE(PictureBytes(ours) == PictureBytes(theirs));
      }
    }
  }
}

TEST(ImageFlip, Yuy2MirrorSwapsTheLumaOfEachGroup) {
  LImageBuffer source, out;
  Allocate(source, kPixelYuy2, 4, 1);
  const uint8_t row[8] = {10, 20, 11, 30, 12, 21, 13, 31};  // (Y0 U0 Y1 V0)(Y2 U1 Y3 V1)
  std::memcpy(Pixel(source, 0, 0), row, 8);
  ASSERT_EQ(LImageFlip{kFlipMirror}.Apply(out, source), 0);
  // The groups change places and the two luma bytes in each swap, while U and V keep their
  // positions within the group. (12 21 13 31) thus becomes (13 21 12 31) and moves to the front.
  const uint8_t want[8] = {13, 21, 12, 31, 11, 20, 10, 30};
  EXPECT_EQ(0, std::memcmp(Pixel(out, 0, 0), want, 8));
  // Apply left source unchanged, so the same row can now be mirrored in place and must give the
  // same bytes.
  ASSERT_EQ(LImageFlip{kFlipMirror}.ApplyInPlace(source), 0);
  EXPECT_EQ(0, std::memcmp(Pixel(source, 0, 0), want, 8));
}

TEST(ImageFlip, HalfTurnInPlaceKeepsTheCentre) {
  LImageBuffer image;
  Allocate(image, kPixelBgra32, 3, 3);
  // All four bytes of pixel i hold i, so reading one byte afterwards tells where a pixel came
  // from.
  for (int i = 0; i < 9; ++i) std::memset(Pixel(image, i % 3, i / 3), i, 4);
  ASSERT_EQ(LImageFlip{kFlipBoth}.ApplyInPlace(image), 0);
  // A half turn sends pixel i to 8 - i. With three rows the middle one is its own partner: its
  // ends 3 and 5 must be swapped exactly once, and pixel 4 stays where it is.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Pixel(image, i % 3, i / 3)[0], 8 - i);
}

TEST(ImageFlip, RefusalsAndNoOps) {
  LImageBuffer nv12, out, row;
  Allocate(nv12, kPixelNv12, 4, 4);
  // NV12 is refused with 2 both into another buffer and in place.
  EXPECT_EQ(LImageFlip{kFlipMirror}.Apply(out, nv12), 2);
  EXPECT_EQ(LImageFlip{kFlipMirror}.ApplyInPlace(nv12), 2);
  // This buffer gets its memory further down, so here the call is made on an empty one.
  EXPECT_EQ(LImageFlip{7}.ApplyInPlace(row), 2);
  // Mode 0 on the same buffer, and flipping one row, change nothing.
  Allocate(row, kPixelBgra32, 5, 1);
  FillRandom(row, 2);
  std::vector<uint8_t> before = PictureBytes(row);
  EXPECT_EQ(LImageFlip{kFlipNone}.Apply(row, row), 0);
  EXPECT_EQ(LImageFlip{kFlipVertical}.ApplyInPlace(row), 0);
  EXPECT_EQ(PictureBytes(row), before);
}

TEST(ImageFlip, ExifOrientations) {
  // A 3 x 2 image of distinct pixels; each orientation's upright picture
  // as rows of source indices.
  struct Case {
    int32_t orientation;
    int w, h;
    // The source rows are 0 1 2 and 3 4 5. Orientation 6 needs a quarter turn clockwise, so the
    // left column read upwards becomes the top row: 3 0, then 4 1, then 5 2. Orientations 5 to 8
    // exchange width and height.
    std::vector<int> pixels;
  } cases[] = {
      {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}}, {4, 3, 2, {3, 4, 5, 0, 1, 2}},
      {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}}, {7, 2, 3, {5, 2, 4, 1, 3, 0}},
      {8, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    LImageBuffer image;
    Allocate(image, kPixelBgr24, 3, 2);
    for (int i = 0; i < 6; ++i) std::memset(Pixel(image, i % 3, i / 3), i, 3);
    ASSERT_TRUE(image.ApplyExifOrientation(c.orientation));
    ASSERT_EQ(image.width, c.w);
    ASSERT_EQ(image.height, c.h);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(image, i % c.w, i / c.w)[0], c.pixels[i]) << i;
  }
  LImageBuffer image;
  Allocate(image, kPixelBgr24, 3, 2);
  FillRandom(image, 3);
  std::vector<uint8_t> before = PictureBytes(image);
  // Orientation 1 is already upright and succeeds with nothing to do, whereas 9 lies outside the
  // EXIF range of 1 to 8 and fails. Neither may touch the pixels.
  EXPECT_TRUE(image.ApplyExifOrientation(1));
  EXPECT_FALSE(image.ApplyExifOrientation(9));
  EXPECT_EQ(PictureBytes(image), before);
}

TEST(ImageFlip, TexturesTheGpuCannotFlipAreFlippedOnTheirPixels) {
  // The stand-in device has no quad pass: the flip falls back to the CPU
  // kernels on the downloaded pixels and gives the same picture.
  FakeGpu gpu;
  SetImageGpuBackend(&gpu);
  LImageBuffer cpu, texture, flipped;
  Allocate(cpu, kPixelBgra32, 6, 4);
  FillRandom(cpu, 12);
  for (int y = 0; y < 4; ++y) Pixel(cpu, 0, y)[3] = 255;
  ASSERT_TRUE(CopyImageToGpu(texture, cpu));
  ASSERT_TRUE(texture.IsOnGpu());
  ASSERT_EQ(LImageFlip{kFlipBoth}.Apply(flipped, texture), 0);
  // The CPU picture is flipped after its upload, so it turns from the source of the texture into
  // the expected result.
  ASSERT_EQ(LImageFlip{kFlipBoth}.ApplyInPlace(cpu), 0);
  // The backend was registered by address, so it is withdrawn before gpu goes out of scope.
  SetImageGpuBackend(nullptr);
  EXPECT_TRUE(PictureBytes(flipped) == PictureBytes(cpu));
}
