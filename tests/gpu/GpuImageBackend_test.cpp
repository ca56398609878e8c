/*
 * Tests how image buffers move between CPU memory and the device: converting, uploading, clearing,
 * filling and downloading. Device results are compared with an independent reference, such as the
 * CPU converter from the conversion table, the uploaded bytes, or ffmpeg's reading of the same
 * data. DownloadFromGpu brings a buffer itself back to CPU memory, while DownloadGpuTexture writes
 * into a second buffer and leaves the texture usable. The declining cases check that a call
 * returns false when there is no usable adapter or the buffer does not suit.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Utf.h"

#include "GpuImageSupport.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGpuConvert.h"
#include "frame/PixelConversionTable.h"
#include "gpu/GpuHooks.h"
#include "gpu/GpuTexture.h"

namespace {

LImageFormat MakeFormat(int32_t format, int32_t width, int32_t height) {
  LImageFormat f;
  f.Set(format, width, height);
  return f;
}

using ImageBackendTest = GpuImageTest;

// Compares NV12 images row by row over the visible bytes, so the two strides may differ and
// padding is ignored. Both images must be in CPU memory and of equal size, as only a's size is
// consulted. Odd sizes round up: 37 x 23 has 12 chroma rows of 38 bytes.
bool SamePlanes(LImageBuffer& a, LImageBuffer& b) {
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.GetBits() + y * a.stride0, b.GetBits() + y * b.stride0, a.width) != 0) return false;
  for (int32_t y = 0; y < (a.height + 1) / 2; ++y)
    if (std::memcmp(a.GetPlane1Bits() + y * a.stride1, b.GetPlane1Bits() + y * b.stride1, (a.width + 1) & ~1) != 0)
      return false;
  return true;
}

TEST_F(ImageBackendTest, I420ToNv12OnTheDeviceEqualsTheCpuConversion) {
  // The odd size exercises the rounding of the chroma planes, which an even size cannot show.
  struct { int32_t w, h; } sizes[] = {{64, 48}, {37, 23}};
  for (auto s : sizes) {
    LImageBuffer source;
    source.Allocate(MakeFormat(kPixelI420, s.w, s.h));
    FillPattern(source);
    LImageBuffer onGpu;
    // Set gives format and size without allocating pixels, which leaves the conversion to create
    // the storage on the device.
    onGpu.Set(kPixelNv12, s.w, s.h);
    ASSERT_TRUE(onGpu.ConvertFrom(source));
    EXPECT_TRUE(onGpu.IsOnGpu());
    LImageBuffer expected;
    expected.Allocate(MakeFormat(kPixelNv12, s.w, s.h));
    ASSERT_TRUE(FindPixelConverter(kPixelI420, kPixelNv12)(expected, source));
    ASSERT_TRUE(onGpu.DownloadFromGpu());
    EXPECT_FALSE(onGpu.IsOnGpu());
    EXPECT_TRUE(SamePlanes(onGpu, expected)) << s.w << "x" << s.h;
  }
}

TEST_F(ImageBackendTest, UploadClearAndDownloadBgra) {
  LImageBuffer cpu;
  cpu.Allocate(MakeFormat(kPixelBgra32, 5, 3));
  FillPattern(cpu);
  LImageBuffer texture;
  ASSERT_TRUE(texture.UploadCopyOf(cpu));
  ASSERT_TRUE(texture.IsOnGpu());
  LImageBuffer back;
  ASSERT_TRUE(DownloadGpuTexture(back, texture));
  // Five pixels of 4 bytes make 20; the rest of each row is padding and may differ.
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(back.GetBits() + y * back.stride0, cpu.GetBits() + y * cpu.stride0, 20), 0);
  const uint8_t colour[4] = {1, 2, 3, 4};
  ASSERT_TRUE(ClearGpu(texture, colour));
  ASSERT_TRUE(texture.DownloadFromGpu());
  // Byte 16 of row 2 is pixel (4, 2), the last of the 5 x 3 image, so a clear that stops short is
  // caught.
  EXPECT_EQ(std::memcmp(texture.GetBits() + 2 * texture.stride0 + 16, colour, 4), 0);
}

TEST_F(ImageBackendTest, WithoutUsableAdapterEverythingDeclines) {
  // Swapped in before the first query, so the probe judges this basic adapter and not the
  // fixture's card.
  list.adapters = {MakeAdapter(u"Basic", kBasicRenderVendor, kBasicRenderDevice, 1ull << 30)};
  EXPECT_FALSE(IsGpuUsable());
  LImageBuffer cpu;
  cpu.Allocate(MakeFormat(kPixelBgra32, 4, 4));
  LImageBuffer texture;
  EXPECT_FALSE(texture.UploadCopyOf(cpu));
}

}  // namespace

namespace {

// ffmpeg reading our NV12 as raw video gets back the source's I420 planes.
TEST_F(ImageBackendTest, FfmpegReadsOurNv12AsTheSourcePlanes) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  const int32_t w = 64, h = 48;
  LImageBuffer source;
  source.Allocate(MakeFormat(kPixelI420, w, h));
  FillPattern(source);
  LImageBuffer nv12;
  nv12.Set(kPixelNv12, w, h);
  ASSERT_TRUE(nv12.ConvertFrom(source));
  ASSERT_TRUE(nv12.DownloadFromGpu());
  ScratchFolder folder;
  std::string in = folder.Native("ours.nv12"), out = folder.Native("back.yuv");
  {
    std::FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_TRUE(f);
    // Raw video has no row padding, so each row is written by its width and not by its stride.
    for (int32_t y = 0; y < h; ++y) std::fwrite(nv12.GetBits() + y * nv12.stride0, 1, w, f);
    // An NV12 chroma row holds w / 2 pairs of U and V, again w bytes, and there are half as many
    // rows as in luma.
    for (int32_t y = 0; y < h / 2; ++y) std::fwrite(nv12.GetPlane1Bits() + y * nv12.stride1, 1, w, f);
    std::fclose(f);
  }
  // The size is spelled out in the command because a raw file carries none; it has to match w and
  // h above.
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt nv12 -s 64x48 -i '" + in +
                        "' -f rawvideo -pix_fmt yuv420p '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // 64 x 48 luma bytes plus two chroma planes of 32 x 24 make 3072 + 768 + 768 = 4608.
  std::vector<uint8_t> back(w * h * 3 / 2);
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fread(back.data(), 1, back.size(), f), back.size());
  std::fclose(f);
  const uint8_t* planes[3] = {source.GetBits(), source.GetPlane1Bits(), source.GetPlane2Bits()};
  uint64_t strides[3] = {source.stride0, source.stride1, source.stride2};
  size_t at = 0;
  // The offset runs on from plane to plane, as the planes follow each other without gaps: Y at 0,
  // U at 3072, V at 3840.
  for (int plane = 0; plane < 3; ++plane) {
    int32_t pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
    for (int32_t y = 0; y < ph; ++y, at += pw)
      ASSERT_EQ(std::memcmp(&back[at], planes[plane] + y * strides[plane], pw), 0) << plane << " row " << y;
  }
}

}  // namespace

namespace {

TEST_F(ImageBackendTest, FilledNv12TexturesHoldLimitedRangeYuv) {
  // Limited range maps 0..255 to 16..235: for 0x80, 16 + 219 * 128 / 255 = 125.9, rounded to 126.
  // Greys have no colour difference, so U and V stay at the midpoint 128.
  struct { uint32_t colour; uint8_t y, u, v; } cases[] = {
      {0x000000, 16, 128, 128}, {0x808080, 126, 128, 128}, {0xFFFFFF, 235, 128, 128}};
  for (auto c : cases) {
    LImageBuffer image;
    image.Set(kPixelNv12, 1919, 1079);
    LColorAlpha colour;
    colour.color = c.colour;
    ASSERT_TRUE(image.CreateFilled(colour));
    ASSERT_TRUE(image.IsOnGpu());
    LImageBuffer mapped;
    ASSERT_TRUE(DownloadGpuTexture(mapped, image));
    EXPECT_EQ(mapped.width, 1919);
    EXPECT_EQ(mapped.height, 1079);
    EXPECT_EQ(mapped.GetBits()[1078 * mapped.stride0 + 1918], c.y) << std::hex << c.colour;
    // The last chroma pair of an odd-sized image: 1919 x 1079 rounds up to 960 x 540 pairs, so row
    // 539 holds it in bytes 1918 and 1919.
    const uint8_t* chroma = mapped.GetPlane1Bits() + 539 * mapped.stride1;
    EXPECT_EQ(chroma[1918], c.u);
    EXPECT_EQ(chroma[1919], c.v);
  }
}

TEST_F(ImageBackendTest, CpuBuffersOfOtherFormatsAreNotClearedOnTheDevice) {
  LImageBuffer image;
  image.Allocate(MakeFormat(kPixelBgrx32, 4, 4));
  const uint8_t colour[4] = {9, 9, 9, 9};
  // The clear must refuse and not move the image to the device as a side effect, which the next
  // check confirms.
  EXPECT_FALSE(ClearGpu(image, colour));
  EXPECT_FALSE(image.IsOnGpu());
}

}  // namespace

namespace {

TEST_F(ImageBackendTest, StartUpSeesTheProbeAndTheDescription) {
  EXPECT_TRUE(InitGpuCapabilities().usable);
  EXPECT_TRUE(InitGpuCapabilities().featureLevel11);
  LStringW text;
  DescribeGpu(&text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the text after it is free to vary. The vendor and device numbers are those of the fixture's
  // adapter.
  EXPECT_EQ(U8(std::u16string(text.c_str())).rfind("Card, PCI_Vendor_10DE_Device_0001, Feature 11_1", 0), 0u)
      << U8(std::u16string(text.c_str()));
}

}  // namespace
