// With a usable device (the CPU device behind an injected adapter) the GPU
// forms of the kernels run and agree with their CPU forms.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "KernelTestSupport.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/kernels/AlphaFeather.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/GlitchBands.h"
#include "effects/kernels/HueToneFilters.h"
#include "effects/kernels/TilesRenderer.h"
#include "effects/kernels/IteratedBlur.h"
#include "effects/kernels/View360.h"
#include "tests/gpu/GpuImageSupport.h"

namespace {

using KernelGpuTest = GpuImageTest;

// The bytes wrap to give sharp jumps, and alpha varies by column so that a form mishandling it
// shows. The result depends only on the size, so two calls with equal sizes give equal inputs.
void Pattern(LImageBuffer& image, int32_t w, int32_t h) {
  kernel_test::MakeImage(image, kPixelBgra32, w, h, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 13 + y * 7), p[1] = uint8_t(x * x + y), p[2] = uint8_t(255 - y * 9), p[3] = uint8_t(128 + x);
  });
}

// The largest difference of any byte of two BGRA pictures (the first
// downloaded from its texture).
int32_t LargestDifference(LImageBuffer& gpu, LImageBuffer& cpu) {
  // Being on the GPU is checked before the download, since it proves that the GPU route ran and
  // did not fall back to the CPU.
  EXPECT_TRUE(gpu.IsOnGpu());
  EXPECT_TRUE(gpu.DownloadFromGpu());
  int32_t most = 0;
  // The loop follows the size of the CPU picture, so the downloaded one must be at least as large.
  // Each picture uses its own stride because row padding may differ.
  for (int32_t y = 0; y < cpu.height; ++y)
    for (int32_t x = 0; x < cpu.width * 4; ++x)
      most = std::max(most, std::abs(gpu.GetBits()[y * gpu.stride0 + x] - cpu.GetBits()[y * cpu.stride0 + x]));
  return most;
}

// The assertion leaves only this helper. A failed upload marks the test as failed, but the calling
// test carries on.
void OnGpu(LImageBuffer& gpu, const LImageBuffer& cpu) { ASSERT_TRUE(CopyImageToGpu(gpu, cpu)); }

}  // namespace

TEST_F(KernelGpuTest, HueAndToneFormsAgree) {
  LImageBuffer cpu, gpu;
  Pattern(cpu, 24, 16);
  // The upload comes before either filter, as both work in place and must start from the same
  // pixels.
  OnGpu(gpu, cpu);
  LHueShift shift;
  BuildHueShiftMatrix(shift, 75);
  LSilentProgressSink sink;
  ASSERT_EQ(shift.Apply(sink, gpu), 0);
  ASSERT_EQ(shift.Apply(sink, cpu), 0);
  EXPECT_LE(LargestDifference(gpu, cpu), 3);  // weights in 1/255 against 1/256
  // A new pair is needed because the hue shift has overwritten the first one.
  LImageBuffer cpu2, gpu2;
  Pattern(cpu2, 24, 16);
  OnGpu(gpu2, cpu2);
  LToneCurve curve;
  curve.SetExponent(1.6982436524617444);
  ASSERT_EQ(curve.Apply(gpu2, sink), 0);
  ASSERT_EQ(curve.Apply(cpu2, sink), 0);
  EXPECT_LE(LargestDifference(gpu2, cpu2), 1);
}

TEST_F(KernelGpuTest, EdgesAndVignetteFormsAgree) {
  LImageBuffer source, onGpu, cpuEdges, gpuEdges;
  Pattern(source, 19, 13);
  OnGpu(onGpu, source);
  DetectEdges(cpuEdges, source);
  // The same function serves both forms, and the texture source selects the GPU one. The gradients
  // are whole numbers, so no difference is allowed.
  DetectEdges(gpuEdges, onGpu);
  EXPECT_EQ(LargestDifference(gpuEdges, cpuEdges), 0);
  LImageBuffer cpu, gpu;
  Pattern(cpu, 40, 24);
  OnGpu(gpu, cpu);
  LVignetteSettings settings;
  settings.size = 0.25;
  settings.strength = 0.7;
  settings.red = 200;
  settings.blue = 40;
  ASSERT_EQ(ApplyVignette(settings, gpu), 0);
  ASSERT_EQ(ApplyVignette(settings, cpu), 0);
  EXPECT_LE(LargestDifference(gpu, cpu), 1);
}

TEST_F(KernelGpuTest, View360FormsAgree) {
  LImageBuffer source, onGpu, cpuView, gpuView;
  Pattern(source, 64, 32);
  OnGpu(onGpu, source);
  L360ViewRenderer renderer;
  renderer.pitch = 15;
  renderer.yaw = -40;
  cpuView.Allocate(LImageFormat(kPixelBgra32, 30, 20));
  gpuView.Allocate(LImageFormat(kPixelBgra32, 30, 20));
  ASSERT_TRUE(Render360ViewCpu(renderer, cpuView, source));
  // Despite its name this call takes the GPU route when the source is a texture, and the output
  // allocated in memory above ends up as a texture too.
  ASSERT_TRUE(Render360ViewCpu(renderer, gpuView, onGpu));
  // Nearest sampling: a rounding step apart at most on a few boundary pixels.
  ASSERT_TRUE(gpuView.IsOnGpu());
  ASSERT_TRUE(gpuView.DownloadFromGpu());
  // This counts rows, not pixels: a row of 30 pixels, 120 bytes, adds one however many of its
  // bytes differ. Up to 2 of the 20 rows may do so.
  int32_t differing = 0;
  for (int32_t y = 0; y < 20; ++y)
    differing += std::memcmp(gpuView.GetBits() + y * gpuView.stride0, cpuView.GetBits() + y * cpuView.stride0, 120) != 0;
  EXPECT_LE(differing, 2);
  renderer.fieldOfView = 90;
  LImageBuffer gpuForm;
  gpuForm.Allocate(LImageFormat(kPixelBgra32, 30, 20));
  // The direct GPU entry is checked for success only, at another field of view; its pixels are not
  // compared.
  EXPECT_TRUE(Render360ViewGpu(renderer, gpuForm, onGpu));
}

namespace {

// Peak signal-to-noise ratio in decibels over all four channels. A mean squared error of about 65,
// some 8 levels per byte, gives 30 dB, the limit used below.
double PsnrOf(LImageBuffer& gpu, LImageBuffer& cpu) {
  EXPECT_TRUE(gpu.IsOnGpu());
  EXPECT_TRUE(gpu.DownloadFromGpu());
  double squares = 0;
  for (int32_t y = 0; y < cpu.height; ++y)
    for (int32_t x = 0; x < cpu.width * 4; ++x) {
      const double d = double(gpu.GetBits()[y * gpu.stride0 + x]) - cpu.GetBits()[y * cpu.stride0 + x];
      squares += d * d;
    }
  const double mean = squares / (double(cpu.width) * cpu.height * 4);
  // Identical pictures would divide by zero, so they get a fixed high score.
  return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// Blocks of 12 x 9 pixels alternate in blue, while green and red are ramps that do not wrap at 64
// x 48. This gives the blur both hard edges and smooth areas.
void Blobs(LImageBuffer& image, int32_t w, int32_t h) {
  kernel_test::MakeImage(image, kPixelBgra32, w, h, [](int32_t x, int32_t y, uint8_t* p) {
    const bool in = (x / 12 + y / 9) % 2 == 0;
    p[0] = in ? 220 : 30, p[1] = uint8_t(x * 3), p[2] = uint8_t(y * 4), p[3] = 255;
  });
}

}  // namespace

TEST_F(KernelGpuTest, IteratedBlurPairsFollowTheCpuBlur) {
  LImageBuffer cpu, source, onGpu, blurred;
  Blobs(source, 64, 48);
  OnGpu(onGpu, source);
  LSilentProgressSink sink;
  // Radius 20 runs pairs at 20 and 5.
  ASSERT_EQ(BlurImageGpuIterated(sink, blurred, onGpu, -20), 0);
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -20, false);
  // The CPU blur uses its own kernel rather than the same box pairs, so the two are compared by
  // overall error and not byte by byte.
  ASSERT_EQ(BlurFrame32(kernel, sink, cpu, source), 0);
  EXPECT_GE(PsnrOf(blurred, cpu), 30.0);
  // The frame blur itself takes the GPU route for a texture.
  LImageBuffer viaFrameBlur;
  ASSERT_EQ(BlurFrame32(kernel, sink, viaFrameBlur, onGpu), 0);
  EXPECT_TRUE(viaFrameBlur.IsOnGpu());
  // A cancel after the first pair keeps that pair's result.
  kernel_test::CancelSink cancel;
  cancel.cancel = true;
  LImageBuffer first;
  // A result of 1 means cancelled, yet the output is still a usable texture. Callers must not take
  // every nonzero result as a sign that nothing was produced.
  EXPECT_EQ(BlurImageGpuIterated(cancel, first, onGpu, -20), 1);
  EXPECT_TRUE(first.IsOnGpu());
}

TEST_F(KernelGpuTest, FeatheringOnTheGpuFollowsTheCpuFeather) {
  LImageBuffer matte, onGpu, gpuOut, cpuOut;
  kernel_test::MakeImage(matte, kPixelBgra32, 60, 40, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 4), p[1] = 50, p[2] = uint8_t(y * 6);
    // The opaque part covers columns 12 to 47 and rows 8 to 31, which leaves a transparent margin
    // on every side for the feather to leak into if it were wrong.
    p[3] = x >= 12 && x < 48 && y >= 8 && y < 32 ? 255 : 0;
  });
  OnGpu(onGpu, matte);
  LAlphaFeather feather;
  feather.SetRadius(8);
  LSilentProgressSink sink;
  ASSERT_EQ(feather.Apply(sink, gpuOut, onGpu), 0);
  ASSERT_EQ(feather.Apply(sink, cpuOut, matte), 0);
  EXPECT_GE(PsnrOf(gpuOut, cpuOut), 30.0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const uint8_t* p = gpuOut.GetBits() + y * gpuOut.stride0 + 4 * x;
      // Blue is compared exactly, as feathering may change only alpha.
      EXPECT_EQ(p[0], uint8_t(x * 4));
      // The feather works inward: pixels that were transparent stay at 0. Only the left and top
      // margins are checked here.
      if (x < 12 || y < 8) EXPECT_EQ(p[3], 0);
    }
}

TEST_F(KernelGpuTest, FisheyeAndGlitchFormsAgree) {
  LImageBuffer source, onGpu, cpuLens, gpuLens;
  Pattern(source, 33, 21);
  OnGpu(onGpu, source);
  LFisheyeSettings settings;
  settings.strength = 1.5f;
  settings.zoom = 1.2f;
  settings.smooth = 1;  // the pass samples bilinearly
  ASSERT_EQ(ApplyFisheye(settings, gpuLens, onGpu), 0);
  // The CPU side goes through the cursor entry, so this also ties that entry to the result of the
  // ordinary one.
  ASSERT_EQ(ApplyFisheyeCursor(settings, cpuLens, source), 0);
  EXPECT_LE(LargestDifference(gpuLens, cpuLens), 1);
  LGlitchParams glitch;
  glitch.split = 0.3;
  glitch.density = 0.8;
  glitch.bandHeight = 0.2;
  glitch.shiftWidth = 0.3;
  // The band pattern follows from the counter, so sharing one parameter object gives both forms
  // the same shifts.
  glitch.frameCounter = 4321;
  LImageBuffer cpu, gpu;
  Pattern(cpu, 40, 30);
  OnGpu(gpu, cpu);
  ASSERT_TRUE(glitch.ApplyGpu(gpu));
  ASSERT_EQ(glitch.Apply(cpu), 0);
  // The glitch moves whole bytes without blending, so the forms must match exactly, with split and
  // shifted rows both switched on.
  EXPECT_EQ(LargestDifference(gpu, cpu), 0);
}

TEST_F(KernelGpuTest, ToneCurveOnAnNv12TextureChangesLumaOnly) {
  LImageBuffer cpu, gpu;
  cpu.Allocate(LImageFormat(kPixelNv12, 8, 4));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) cpu.GetBits()[y * cpu.stride0 + x] = uint8_t(x * 30 + y * 5);
  // Chroma has half the rows of luma, so a picture 4 rows high has 2. The constant 90 makes any
  // change to it visible.
  std::memset(cpu.GetPlane1Bits(), 90, cpu.stride1 * 2);
  ASSERT_TRUE(CopyImageToGpu(gpu, cpu));
  LToneCurve curve;
  curve.SetExponent(2);
  LSilentProgressSink sink;
  ASSERT_EQ(curve.ApplyToYuv(gpu, sink), 0);
  ASSERT_TRUE(gpu.IsOnGpu());
  ASSERT_EQ(curve.ApplyToYuv(cpu, sink), 0);
  ASSERT_TRUE(gpu.DownloadFromGpu());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_NEAR(gpu.GetBits()[y * gpu.stride0 + x], cpu.GetBits()[y * cpu.stride0 + x], 1) << x << "," << y;
  // Running chroma through the curve would move this byte away from 90.
  EXPECT_EQ(gpu.GetPlane1Bits()[0], 90);
}

TEST_F(KernelGpuTest, PlacementPutsTheFlatPictureInTheViewDirection) {
  LImageBuffer background, flat;
  kernel_test::MakeImage(background, kPixelBgra32, 64, 32, [](int32_t, int32_t, uint8_t* p) {
    p[0] = 200, p[1] = 0, p[2] = 0, p[3] = 255;
  });
  kernel_test::MakeImage(flat, kPixelBgra32, 16, 9, [](int32_t, int32_t, uint8_t* p) {
    p[0] = 0, p[1] = 0, p[2] = 250, p[3] = 255;
  });
  L360PlacementRenderer renderer;
  LImageBuffer out;
  ASSERT_TRUE(RenderPlaceIn360(renderer, out, background, flat));
  ASSERT_TRUE(out.DownloadFromGpu());
  ASSERT_EQ(out.format, kPixelBgra32);
  // Red tells the two pictures apart, 250 in the flat one and 0 in the background. The lambda
  // reads memory, so it is valid only after the download above.
  auto red = [&out](int32_t x, int32_t y) { return out.GetBits()[y * out.stride0 + 4 * x + 2]; };
  // The 64 columns span the full turn and the 32 rows run from pole to pole, so (32, 16) is
  // straight ahead and column 0 is directly behind.
  EXPECT_EQ(red(32, 16), 250);  // straight ahead: the picture
  EXPECT_EQ(red(0, 16), 0);     // behind: the background
  EXPECT_EQ(red(32, 1), 0);
  // Turned a quarter to the side, the picture moves a quarter of the width.
  renderer.yaw = 90;
  LImageBuffer turned;
  ASSERT_TRUE(RenderPlaceIn360(renderer, turned, background, flat));
  ASSERT_TRUE(turned.DownloadFromGpu());
  // A quarter turn is 16 of 64 columns, so the picture leaves column 32 for column 48 or 16.
  EXPECT_EQ(turned.GetBits()[16 * turned.stride0 + 4 * 32 + 2], 0);
  const bool right = turned.GetBits()[16 * turned.stride0 + 4 * 48 + 2] == 250;
  const bool left = turned.GetBits()[16 * turned.stride0 + 4 * 16 + 2] == 250;
  // Exactly one side must show the picture, but which one is left open. The CPU form below must
  // then pick the same side, which fixes the sign of yaw between the two.
  EXPECT_TRUE(right != left);
  // The CPU form turns the same way.
  LImageBuffer cpu;
  ASSERT_TRUE(RenderPlaceIn360Cpu(renderer, cpu, background, flat));
  EXPECT_EQ(cpu.GetBits()[16 * cpu.stride0 + 4 * 48 + 2] == 250, right);
  EXPECT_EQ(cpu.GetBits()[16 * cpu.stride0 + 4 * 16 + 2] == 250, left);
  // Over an NV12 background the picture's luma lands in the middle.
  LImageBuffer nv12, mixed;
  nv12.Allocate(LImageFormat(kPixelNv12, 64, 32));
  nv12.Clear();
  // A default renderer is used because the one above is still turned by 90. The output takes the
  // background's format, so the flat picture has to be converted to luma.
  ASSERT_TRUE(RenderPlaceIn360(L360PlacementRenderer{}, mixed, nv12, flat));
  ASSERT_TRUE(mixed.DownloadFromGpu());
  ASSERT_EQ(mixed.format, kPixelNv12);
  // 16896 is 16.5 x 1024: the black level of 16 plus a half for rounding. Green and blue are 0, so
  // red alone counts: 82646 >> 10 = 80.
  EXPECT_NEAR(mixed.GetBits()[16 * mixed.stride0 + 32], (263 * 250 + 16896) >> 10, 1);
  // Column 2 is outside the picture and keeps the cleared background's luma of 16.
  EXPECT_EQ(mixed.GetBits()[16 * mixed.stride0 + 2], 16);
}

TEST_F(KernelGpuTest, TilesFormsAgree) {
  for (int32_t shape : {0, 1}) {
    LImageBuffer cpu, gpu;
    Pattern(cpu, 50, 36);
    OnGpu(gpu, cpu);
    // The renderer is built anew for each shape, so the bevel checked at the end was cached by
    // this shape and not left over from the previous one.
    LTilesRenderer renderer;
    renderer.tileCount = 3;
    renderer.bevelFraction = 0.12f;
    renderer.shape = shape;
    LSilentProgressSink sink;
    ASSERT_TRUE(RenderTilesGpu(renderer, sink, gpu)) << shape;
    ASSERT_EQ(RenderTilesCpu(renderer, sink, cpu), 0);
    // Both shapes must match byte for byte, so a change to the rounding in one form has to be made
    // in the other as well.
    EXPECT_EQ(LargestDifference(gpu, cpu), 0) << shape;
    EXPECT_EQ(renderer.cachedBevel, shape ? 3 : 1);  // the relief map is kept for the next frame
  }
}
