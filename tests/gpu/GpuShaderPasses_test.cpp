/*
 * Runs shader passes from source images to a destination and checks the pixels that come back. A
 * template image supplies the destination's format and size; its pixels are not needed, so many
 * tests only call Set on it. Most cases use one copying shader, which lets the source serve as the
 * expected result. The rest cover refused arguments, a destination that is also a source, reuse of
 * uploads, passes from several threads, and a device without NV12 textures.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "GpuImageSupport.h"
#include "frame/PixelConversionTable.h"
#include "gpu/GpuPass.h"
#include "gpu/GpuShaderPasses.h"
#include "gpu/GpuTexture.h"

namespace {

using ShaderPassTest = GpuImageTest;

LImageFormat MakeFormat(int32_t format, int32_t width, int32_t height) {
  LImageFormat f;
  f.Set(format, width, height);
  return f;
}

// Pixel (x, y) of a BGRA image, downloaded when on the GPU.
uint32_t PixelAt(LImageBuffer& image, int32_t x, int32_t y) {
  EXPECT_TRUE(image.DownloadFromGpu());
  // Copied into a word, B, G, R, A reads as 0xAARRGGBB on a little-endian machine, so red is found
  // by a shift of 16.
  uint32_t v;
  std::memcpy(&v, image.GetBits() + y * image.stride0 + x * 4, 4);
  return v;
}

void MakeGradient(LImageBuffer& image, int32_t w, int32_t h) {
  MakeBgra(image, w, h, [](int32_t x, int32_t y, uint8_t* p) {
    // Blue tells columns apart and green rows, so a shifted or flipped copy shows. The values wrap
    // above 25, as 26 * 10 is stored as 4; the tests that compare pixels use smaller images.
    p[0] = uint8_t(x * 10);
    p[1] = uint8_t(y * 10);
    p[2] = uint8_t(x + y);
    p[3] = 255;
  });
}

// Copies its source unchanged. It is one object shared by the tests and not const, so whatever a
// pass keeps in it lasts into the next test.
LGpuShaderRef g_copy = {720, 719, -1, 0, 0, -1};

TEST_F(ShaderPassTest, I420ToNv12ThroughThePassEqualsTheCpuConversion) {
  // The second size is odd in both directions, so chroma rounds up to 12 rows of 38 bytes.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 23}}) {
    LImageBuffer source, templ, destination, expected;
    source.Allocate(MakeFormat(kPixelI420, w, h));
    FillPattern(source);
    templ.Set(kPixelNv12, w, h);
    ASSERT_TRUE(TransformColoursGpu(destination, source, kFullTargetQuad, templ)) << w;
    EXPECT_TRUE(destination.IsOnGpu());
    expected.Allocate(MakeFormat(kPixelNv12, w, h));
    ASSERT_TRUE(FindPixelConverter(kPixelI420, kPixelNv12)(expected, source));
    ASSERT_TRUE(destination.DownloadFromGpu());
    for (int32_t y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(destination.GetBits() + y * destination.stride0, expected.GetBits() + y * expected.stride0, w),
                0) << w << " luma row " << y;
    for (int32_t y = 0; y < (h + 1) / 2; ++y)
      ASSERT_EQ(std::memcmp(destination.GetPlane1Bits() + y * destination.stride1,
                            expected.GetPlane1Bits() + y * expected.stride1, (w + 1) & ~1),
                0) << w << " chroma row " << y;
  }
}

TEST_F(ShaderPassTest, CallersQuadPlacesTheSourceAndLeavesTheRest) {
  LImageBuffer source, templ, destination;
  MakeGradient(source, 8, 8);
  templ.Set(kPixelBgra32, 16, 8);
  // The left half of the target, texture 0..1: a plain 1:1 copy there.
  LGpuQuadVertex quad[4] = {{-1, 1, 0, 1, 0, 0}, {-1, -1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0}, {0, -1, 0, 1, 1, 1}};
  ASSERT_TRUE(TransformColoursGpu(destination, source, quad, templ));
  EXPECT_EQ(destination.width, 16);
  for (int32_t y = 0; y < 8; y += 3)
    for (int32_t x = 0; x < 8; x += 3) {
      uint32_t expected;
      std::memcpy(&expected, source.GetBits() + y * source.stride0 + x * 4, 4);
      EXPECT_EQ(PixelAt(destination, x, y), expected) << x << "," << y;
    }
  // A matrix that is not finite is refused before drawing.
  float bad[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bad[5] = std::numeric_limits<float>::infinity();
  LImageBuffer other;
  EXPECT_FALSE(RunGpuShaderConst(g_copy, other, source, quad, templ, nullptr, bad));
}

TEST_F(ShaderPassTest, RefusedPassesReturnFalse) {
  LImageBuffer bgra, i420full, i420, templBgra, templNv12, out;
  MakeGradient(bgra, 4, 4);
  i420full.Allocate(MakeFormat(kPixelI420Full, 4, 4));
  i420.Allocate(MakeFormat(kPixelI420, 4, 4));
  templBgra.Set(kPixelBgra32, 4, 4);
  templNv12.Set(kPixelNv12, 4, 4);
  EXPECT_FALSE(RunGpuShaderNoConst(g_copy, out, i420full, templBgra));  // full range binds nothing
  // The colour transform took BGRA to BGRA and I420 to NV12 in the tests above; these two
  // crossings between RGB and YUV are refused.
  EXPECT_FALSE(TransformColoursGpu(out, i420, kFullTargetQuad, templBgra));
  EXPECT_FALSE(TransformColoursGpu(out, bgra, kFullTargetQuad, templNv12));
  LGpuConstants big;
  big.length = 600;
  EXPECT_FALSE(RunGpuShader(g_copy, &big, out, bgra, templBgra));
  static LGpuShaderRef unknown = {999, 998, -1, 0, 0, -1};  // no kernel: the caller draws on the CPU
  EXPECT_FALSE(RunGpuShaderNoConst(unknown, out, bgra, templBgra));
  std::vector<const LImageBuffer*> nine(9, &bgra);  // more views than registers
  EXPECT_FALSE(RunGpuShaderN(g_copy, nullptr, out, nine.data(), 9, templBgra));
  // The same list with eight entries passes, which fixes the limit at exactly eight views. One
  // image may fill several of them.
  EXPECT_TRUE(RunGpuShaderN(g_copy, nullptr, out, nine.data(), 8, templBgra));
}

TEST_F(ShaderPassTest, ShaderNRefusesItsDestinationAmongTheSources) {
  LImageBuffer cpu, onGpu;
  MakeGradient(cpu, 4, 4);
  ASSERT_TRUE(onGpu.UploadCopyOf(cpu));
  const LImageBuffer* sources[] = {&cpu, &onGpu};
  // Remembered to show that the refusal comes before the destination's storage is replaced; a new
  // store would already have lost the picture.
  LImageStore* before = onGpu.store;
  EXPECT_FALSE(RunGpuShaderN(g_copy, nullptr, onGpu, sources, 2, cpu));
  EXPECT_EQ(onGpu.store, before);
  EXPECT_EQ(PixelAt(onGpu, 3, 2), PixelAt(cpu, 3, 2));
}

TEST_F(ShaderPassTest, ADestinationThatIsItsSourceKeepsItsPicture) {
  LImageBuffer image, copy;
  MakeGradient(image, 6, 5);
  MakeGradient(copy, 6, 5);
  // One buffer is source, destination and template at once. The pass has to read the old picture
  // completely before the buffer receives the new one. The in-place call then starts from that
  // result, so an error in either shows in the comparison.
  ASSERT_TRUE(RunGpuShaderNoConst(g_copy, image, image, image));
  ASSERT_TRUE(RunGpuShaderInPlaceNoConst(g_copy, image));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(PixelAt(image, x, y), PixelAt(copy, x, y)) << x << "," << y;
}

TEST_F(ShaderPassTest, Nv12TargetWithoutChromaShaderGetsNeutralChroma) {
  LImageBuffer source, templ, destination;
  MakeGradient(source, 10, 6);
  templ.Set(kPixelNv12, 10, 6);
  ASSERT_TRUE(RunGpuShaderNoConst(g_copy, destination, source, templ));
  ASSERT_TRUE(destination.DownloadFromGpu());
  // A 10 x 6 image has 3 chroma rows of 10 bytes. With no chroma shader to write them they must be
  // set to the neutral 128, or the picture would be tinted.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(destination.GetPlane1Bits()[y * destination.stride1 + x], 128);
  // Luma is the red channel the copy shader wrote.
  EXPECT_EQ(destination.GetBits()[2 * destination.stride0 + 3], uint8_t(3 + 2));
}

TEST_F(ShaderPassTest, AutoTemplateIsTheSourceForAnEmptyDestination) {
  LImageBuffer source, destination;
  MakeGradient(source, 7, 3);
  // The destination has neither format nor size yet, so both are taken from the source.
  ASSERT_TRUE(RunGpuShaderAuto(g_copy, destination, source));
  EXPECT_EQ(destination.format, kPixelBgra32);
  EXPECT_EQ(destination.width, 7);
  EXPECT_EQ(destination.height, 3);
  EXPECT_EQ(PixelAt(destination, 6, 2), PixelAt(source, 6, 2));
}

TEST_F(ShaderPassTest, RepeatedPassesReuseTheirUploads) {
  LImageBuffer source, templ;
  MakeGradient(source, 32, 16);
  templ.Set(kPixelBgra32, 32, 16);
  {
    LImageBuffer out;
    ASSERT_TRUE(RunGpuShaderNoConst(g_copy, out, source, templ));
  }
  // Counted after the first output has gone out of scope, so the total holds what the passes keep
  // for later. If each pass uploaded the unchanged source anew, or its output were not released,
  // the total would grow.
  uint64_t bytes = GpuTextureByteTotal();
  for (int i = 0; i < 5; ++i) {
    LImageBuffer out;
    ASSERT_TRUE(RunGpuShaderNoConst(g_copy, out, source, templ));
  }
  EXPECT_EQ(GpuTextureByteTotal(), bytes);
}

}  // namespace

namespace {

// Passes from several threads share the records and the device; each gets
// its own picture.
TEST_F(ShaderPassTest, PassesFromSeveralThreadsStayApart) {
  std::vector<std::thread> threads;
  // The threads only count failures here, and the one assertion runs after the join, when no
  // thread can still change the number.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      // A static local is initialised once and shared by the four threads, so they compete for the
      // same reference from their first pass on.
      static LGpuShaderRef shared = {720, 719, -1, 0, 0, -1};
      for (int round = 0; round < 5; ++round) {
        LImageBuffer source, templ, out;
        MakeBgra(source, 16, 8, [t](int32_t x, int32_t y, uint8_t* p) {
          p[0] = uint8_t(t * 40 + x);
          p[1] = uint8_t(y);
          p[2] = 7;
          p[3] = 255;
        });
        templ.Set(kPixelBgra32, 16, 8);
        // Blue at (5, 3) is t * 40 + 5, thus 5, 45, 85 or 125. The threads' ranges do not overlap,
        // so a picture taken from another thread is noticed.
        if (!RunGpuShaderNoConst(shared, out, source, templ) || !out.DownloadFromGpu() ||
            out.GetBits()[3 * out.stride0 + 5 * 4] != uint8_t(t * 40 + 5))
          ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

// A CPU device that refuses NV12 textures.
class NoNv12Device final : public LGpuBackendDevice {
 public:
  // The format query and the creation below must agree: code that asks first sees no support, and
  // code that creates at once gets 0, the value for no texture.
  bool SupportsFormat(uint32_t format) override { return format != 103 && cpu.SupportsFormat(format); }
  uint64_t CreateTexture(uint32_t format, int32_t w, int32_t h) override {
    return format == 103 ? 0 : cpu.CreateTexture(format, w, h);
  }
  void DestroyTexture(uint64_t t) override { cpu.DestroyTexture(t); }
  bool Upload(uint64_t t, const uint8_t* d, uint32_t p) override { return cpu.Upload(t, d, p); }
  bool Download(uint64_t t, uint8_t* d, uint32_t p) override { return cpu.Download(t, d, p); }
  bool Copy(uint64_t a, uint64_t b) override { return cpu.Copy(a, b); }
  bool UpdateRegion(uint64_t t, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* d, uint32_t p) override {
    return cpu.UpdateRegion(t, x, y, w, h, d, p);
  }
  bool CopyRegion(uint64_t a, int32_t x, int32_t y, uint64_t b, int32_t sx, int32_t sy, int32_t w,
                  int32_t h) override {
    return cpu.CopyRegion(a, x, y, b, sx, sy, w, h);
  }
  bool Clear(uint64_t t, const uint8_t* p) override { return cpu.Clear(t, p); }
  bool HasShader(uint32_t id) override { return cpu.HasShader(id); }
  bool RunPass(const LGpuPass& pass) override { return cpu.RunPass(pass); }
  bool ClearView(const LGpuPassView& v, const float c[4]) override { return cpu.ClearView(v, c); }

 private:
  // Owns the textures behind the handles given out; the methods that do not look at the format
  // pass straight through to it.
  LCpuGpuDevice cpu;
};

class NoNv12List final : public FakeAdapterList {
 public:
  // Each call makes a new device that the list does not keep. Other indices get null, as there is
  // a single adapter.
  LGpuBackendDevice* CreateDevice(int32_t index) override { return index == 0 ? new NoNv12Device : nullptr; }
};

TEST_F(ShaderPassTest, WithoutNv12TexturesNv12IsReadAsI420Planes) {
  // The fixture's device and the cached probe go first, so that the next pass creates its device
  // from the list registered below.
  ResetGpuForTesting();
  ResetGpuProbeForTesting();
  NoNv12List noNv12;
  // The adapters are the fixture's own, so the missing NV12 support is the only difference.
  noNv12.adapters = list.adapters;
  SetGpuAdapterList(&noNv12);
  LImageBuffer source, templBgra, templNv12, out;
  source.Allocate(MakeFormat(kPixelNv12, 8, 6));
  FillPattern(source);
  templBgra.Set(kPixelBgra32, 8, 6);
  templNv12.Set(kPixelNv12, 8, 6);
  ASSERT_TRUE(RunGpuShaderNoConst(g_copy, out, source, templBgra));
  // t0 is the Y plane: the copy puts it in red.
  EXPECT_EQ(PixelAt(out, 5, 4) >> 16 & 255, source.GetBits()[4 * source.stride0 + 5]);
  LImageBuffer nv12Out;
  EXPECT_FALSE(RunGpuShaderNoConst(g_copy, nv12Out, source, templNv12));  // no NV12 targets either
  // The device goes before its list: noNv12 is a local that ends with this test, so the fixture's
  // list must be registered again before then.
  ResetGpuForTesting();
  SetGpuAdapterList(&list);
}

}  // namespace
