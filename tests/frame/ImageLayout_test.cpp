// Strides, plane offsets and data sizes of allocated buffers, and the layout
// operations of LImageFormat.
#include <gtest/gtest.h>

#include "base/media/PixelSizes.h"
#include "ImageTestSupport.h"
#include "frame/ImageBuffer.h"

namespace {

// Checks the row bytes, plane offsets and total sizes that LImageFormat works out, in allocated
// buffers and in bare records. A table of expected numbers drives the buffer test, where each
// entry picks the plain or the aligned allocation. The planar test rewrites one record several
// times and reads it back after each step, so values left from the step before would show up. The
// last test needs no record and asks for the pixel sizes of single format codes.
struct LayoutCase {
  const char* name;
  int32_t format, width, height;
  bool aligned;
  uint64_t s0, s1, s2, dataSize;
  int64_t plane1Offset, plane2Offset;  // -1: no such plane
};

// Plain packed rows are padded to a multiple of 4 bytes: 5 BGR24 pixels take 15, stored as 16. For
// aligned I420 5x3, plane 1 starts at 16 x 3 = 48, plane 2 at 48 + 16 x 2 = 80, and the end is 80
// + 32 = 112. NV12 rounds its luma rows up to 4, so its chroma starts at 5 x 4 = 20.
const LayoutCase kLayouts[] = {
    {"BGR24 w5", kPixelBgr24, 5, 2, false, 16, 0, 0, 32, -1, -1},
    {"RGB565 w3", kPixelRgb565, 3, 2, false, 8, 0, 0, 16, -1, -1},
    {"BGRA32 w5", kPixelBgra32, 5, 2, false, 20, 0, 0, 40, -1, -1},
    {"BGRA32 w5 aligned", kPixelBgra32, 5, 2, true, 32, 0, 0, 64, -1, -1},
    {"YUY2 w3", kPixelYuy2, 3, 1, false, 8, 0, 0, 8, -1, -1},
    {"I420 5x3", kPixelI420, 5, 3, false, 5, 3, 3, 27, 15, 21},
    {"I420 5x3 aligned", kPixelI420, 5, 3, true, 16, 16, 16, 112, 48, 80},
    {"NV12 5x3", kPixelNv12, 5, 3, false, 5, 6, 0, 32, 20, -1},
    // A 4-bit row keeps its last half byte: 9 pixels need 5 bytes.
    {"4-bit w9", kPixelIndexed4, 9, 1, false, 8, 0, 0, 8, -1, -1},
    {"4-bit w1", kPixelIndexed4, 1, 1, false, 4, 0, 0, 4, -1, -1},
};

TEST(ImageLayout, AllocationsFollowTheLayoutRules) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    LImageBuffer b;
    LImageFormat f = MakeFormat(c.format, c.width, c.height);
    if (c.aligned) {
      b.AllocateAligned(f);
      EXPECT_EQ(f.GetAlignedDataSize(), c.dataSize);
    } else {
      b.Allocate(f);
    }
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.stride0, c.s0);
    EXPECT_EQ(b.stride1, c.s1);
    EXPECT_EQ(b.stride2, c.s2);
    // The row bytes include the padding: five aligned BGRA32 pixels need 20 bytes but both fields
    // say 32.
    EXPECT_EQ(b.rowBytes0, c.s0);
    EXPECT_EQ(b.GetDataSize(), c.dataSize);
    uint8_t* bits = b.GetBits();
    ASSERT_NE(bits, nullptr);
    // The 64-byte start is expected of both allocations, not only of the aligned one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bits) % 64, 0u);
    if (c.plane1Offset >= 0) {
      EXPECT_EQ(b.GetPlane1Bits() - bits, c.plane1Offset);
    }
    if (c.plane2Offset >= 0) {
      EXPECT_EQ(b.GetPlane2Bits() - bits, c.plane2Offset);
    }
  }
}

TEST(ImageLayout, PlanarRecordsFollowTheirRowBytes) {
  LImageFormat f;
  // Row bytes of 0 ask for the default: 5 luma, and 5 / 2 rounded up to 3 for chroma, so 5 x 3 + 2
  // x (3 x 2) = 27.
  f.SetWithRowBytes(kPixelI420, 5, 3, 0);
  EXPECT_EQ(f.rowBytes0, 5u);
  EXPECT_EQ(f.rowBytes1, 3u);
  EXPECT_EQ(f.plane1Height, 2);
  EXPECT_EQ(f.GetImageSize(), 27u);

  f.SetPlaneRowBytes(8, 0, 6);
  EXPECT_EQ(f.rowBytes0, 8u);
  EXPECT_EQ(f.rowBytes1, 3u);  // 0 takes the default
  EXPECT_EQ(f.rowBytes2, 6u);

  f.SetWithRowBytes(kPixelNv12, 5, 0, 7);  // no size: no planes
  EXPECT_EQ(f.rowBytes0, 0u);
  EXPECT_EQ(f.plane1Width, 0);

  f.SetWithRowBytes(kPixelNv12, 5, 3, 8);
  EXPECT_EQ(f.rowBytes1, 6u);
  EXPECT_EQ(f.rowBytes2, 0u);
  // 8 x 4 luma rows (rounded up to even) + 6 x 2 chroma rows.
  EXPECT_EQ(f.GetImageSize(), 44u);
  // A chroma stride of 0 gives 8 x 2 = 16 here, not the 6 x 2 = 12 of the record's own row bytes.
  EXPECT_EQ(f.GetDataSizeForStrides(8, 0, 0), 32u + 16u);
}

TEST(ImageLayout, SwitchingToAPackedFormatDropsTheChromaPlanes) {
  LImageFormat f = MakeFormat(kPixelI420, 6, 4);
  f.SetPlaneRowBytes(0, 0, 0);
  f.Set(kPixelBgra32, 6, 4);
  EXPECT_EQ(f.rowBytes0, 24u);
  EXPECT_EQ(f.rowBytes1, 0u);
  EXPECT_EQ(f.GetImageSize(), 96u);
}

// Half a byte counts as one whole byte, a planar format has no byte size, and codes outside the
// range give 0.
TEST(ImageLayout, PixelSizesOfEdgeCodes) {
  EXPECT_EQ(BitsPerPixel(kPixelNv12), 12);
  EXPECT_EQ(BytesPerPixel(kPixelNv12), 0);
  EXPECT_EQ(BitsPerPixel(kPixelIndexed4), 4);
  EXPECT_EQ(BytesPerPixel(kPixelIndexed4), 1);
  EXPECT_EQ(BitsPerPixel(-1), 0);
  EXPECT_EQ(BitsPerPixel(16), 0);
  EXPECT_EQ(BytesPerPixel(16), 0);
}

}  // namespace
