#include <cstring>

#include "FakeAdapters.h"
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

class ImageBackendTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    RegisterGpuHooks();
  }
  void TearDown() override {
    SetImageGpuBackend(nullptr);
    SetImageGpuConverter(nullptr);
    GpuTest::TearDown();
  }
};

void FillPattern(LImageBuffer& image) {
  uint8_t* p[3] = {image.GetBits(), image.GetPlane1Bits(), image.GetPlane2Bits()};
  uint64_t strides[3] = {image.stride0, image.stride1, image.stride2};
  int32_t rows[3] = {image.height, (image.height + 1) / 2, (image.height + 1) / 2};
  for (int plane = 0; plane < 3; ++plane)
    for (int32_t y = 0; p[plane] && y < rows[plane]; ++y)
      for (uint64_t x = 0; x < strides[plane]; ++x) p[plane][y * strides[plane] + x] = uint8_t(x * 7 + y * 13 + plane * 50);
}

bool SamePlanes(LImageBuffer& a, LImageBuffer& b) {
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.GetBits() + y * a.stride0, b.GetBits() + y * b.stride0, a.width) != 0) return false;
  for (int32_t y = 0; y < (a.height + 1) / 2; ++y)
    if (std::memcmp(a.GetPlane1Bits() + y * a.stride1, b.GetPlane1Bits() + y * b.stride1, (a.width + 1) & ~1) != 0)
      return false;
  return true;
}

TEST_F(ImageBackendTest, I420ToNv12OnTheDeviceEqualsTheCpuConversion) {
  struct { int32_t w, h; } sizes[] = {{64, 48}, {37, 23}};
  for (auto s : sizes) {
    LImageBuffer source;
    source.Allocate(MakeFormat(kPixelI420, s.w, s.h));
    FillPattern(source);
    LImageBuffer onGpu;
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
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(back.GetBits() + y * back.stride0, cpu.GetBits() + y * cpu.stride0, 20), 0);
  const uint8_t colour[4] = {1, 2, 3, 4};
  ASSERT_TRUE(ClearGpu(texture, colour));
  ASSERT_TRUE(texture.DownloadFromGpu());
  EXPECT_EQ(std::memcmp(texture.GetBits() + 2 * texture.stride0 + 16, colour, 4), 0);
}

TEST_F(ImageBackendTest, WithoutUsableAdapterEverythingDeclines) {
  list.adapters = {MakeAdapter(u"Basic", kBasicRenderVendor, kBasicRenderDevice, 1ull << 30)};
  EXPECT_FALSE(IsGpuUsable());
  LImageBuffer cpu;
  cpu.Allocate(MakeFormat(kPixelBgra32, 4, 4));
  LImageBuffer texture;
  EXPECT_FALSE(texture.UploadCopyOf(cpu));
}

}  // namespace
