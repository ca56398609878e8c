// Buffers over the GPU seam, with a CPU stand-in for the GPU device: textures
// are downloaded on CPU access, released textures go back to the device, and
// without a usable backend buffers stay in CPU memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeGpuBackend.h"
#include "ImageTestSupport.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"

namespace {

class ImageGpu : public testing::Test {
 protected:
  void SetUp() override { SetImageGpuBackend(&gpu_); }
  void TearDown() override { SetImageGpuBackend(nullptr); }

  // A BGRA buffer on the stand-in GPU whose byte i holds i.
  void MakeGpuBuffer(LImageBuffer& b, int32_t w, int32_t h) {
    LImageBuffer cpu;
    cpu.Allocate(MakeFormat(kPixelBgra32, w, h));
    for (uint64_t i = 0; i < cpu.GetDataSize(); ++i) cpu.GetBits()[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(b.UploadCopyOf(cpu));
  }

  FakeGpu gpu_;
};

TEST_F(ImageGpu, CpuAccessDownloadsTheTextureAndRecyclesIt) {
  LImageBuffer b;
  MakeGpuBuffer(b, 3, 2);
  EXPECT_TRUE(b.IsOnGpu());
  EXPECT_EQ(b.stride0, 0u);
  const uint8_t* bits = b.GetBits();
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(b.store->kind, kImageStoreHeld);
  EXPECT_EQ(gpu_.recycled, 1);
  EXPECT_EQ(b.stride0, 12u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bits[i], i);
}

TEST_F(ImageGpu, AllocatingOverATextureAlwaysGetsNewCpuMemory) {
  LImageBuffer b;
  MakeGpuBuffer(b, 100, 100);
  b.Allocate(MakeFormat(kPixelBgra32, 100, 60));
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.store->kind, kImageStoreHeap);
  EXPECT_EQ(gpu_.recycled, 1);
}

TEST_F(ImageGpu, FillClearsOnTheDeviceAndFallsBackToCpuMemory) {
  const uint8_t colour[4] = {1, 2, 3, 4};
  LImageBuffer b;
  MakeGpuBuffer(b, 2, 2);
  EXPECT_EQ(b.FillColor(colour), 0);
  EXPECT_TRUE(b.IsOnGpu());
  EXPECT_EQ(gpu_.clears, 1);

  gpu_.clearWorks = false;
  EXPECT_EQ(b.FillColor(colour), 0);
  EXPECT_FALSE(b.IsOnGpu());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.GetBits()[i], colour[i % 4]);
}

TEST_F(ImageGpu, CopiesFollowTheSourceOntoTheDevice) {
  LImageBuffer source, copy;
  MakeGpuBuffer(source, 2, 2);
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_TRUE(copy.IsOnGpu());
  EXPECT_NE(copy.store, source.store);
  EXPECT_EQ(static_cast<LImageTextureStore*>(copy.store)->device, FakeGpu::Device());

  LImageBuffer cpu;
  cpu.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  ASSERT_TRUE(cpu.CopyPixels(source));  // a download into this buffer
  EXPECT_EQ(cpu.GetBits()[5], 5);
}

TEST_F(ImageGpu, WithoutAUsableGpuBuffersStayInCpuMemory) {
  gpu_.usable = false;
  LImageBuffer cpu, b;
  cpu.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  EXPECT_FALSE(IsGpuUsable());
  EXPECT_FALSE(b.UploadCopyOf(cpu));
  SetImageGpuBackend(nullptr);
  EXPECT_FALSE(IsGpuUsable());
  EXPECT_FALSE(b.UploadCopyOf(cpu));
  EXPECT_EQ(b.store, nullptr);
}

}  // namespace
