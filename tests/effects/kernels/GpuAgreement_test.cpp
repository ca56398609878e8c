// With a usable device (the CPU device behind an injected adapter) the GPU
// forms of the kernels run and agree with their CPU forms.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KernelTestSupport.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/HueToneFilters.h"
#include "effects/kernels/View360.h"
#include "tests/gpu/GpuImageSupport.h"

namespace {

using KernelGpuTest = GpuImageTest;

void Pattern(LImageBuffer& image, int32_t w, int32_t h) {
  kernel_test::MakeImage(image, kPixelBgra32, w, h, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 13 + y * 7), p[1] = uint8_t(x * x + y), p[2] = uint8_t(255 - y * 9), p[3] = uint8_t(128 + x);
  });
}

// The largest difference of any byte of two BGRA pictures (the first
// downloaded from its texture).
int32_t LargestDifference(LImageBuffer& gpu, LImageBuffer& cpu) {
  EXPECT_TRUE(gpu.IsOnGpu());
  EXPECT_TRUE(gpu.DownloadFromGpu());
  int32_t most = 0;
  for (int32_t y = 0; y < cpu.height; ++y)
    for (int32_t x = 0; x < cpu.width * 4; ++x)
      most = std::max(most, std::abs(gpu.GetBits()[y * gpu.stride0 + x] - cpu.GetBits()[y * cpu.stride0 + x]));
  return most;
}

void OnGpu(LImageBuffer& gpu, const LImageBuffer& cpu) { ASSERT_TRUE(CopyImageToGpu(gpu, cpu)); }

}  // namespace

TEST_F(KernelGpuTest, HueAndToneFormsAgree) {
  LImageBuffer cpu, gpu;
  Pattern(cpu, 24, 16);
  OnGpu(gpu, cpu);
  LHueShift shift;
  BuildHueShiftMatrix(shift, 75);
  LSilentProgressSink sink;
  ASSERT_EQ(shift.Apply(sink, gpu), 0);
  ASSERT_EQ(shift.Apply(sink, cpu), 0);
  EXPECT_LE(LargestDifference(gpu, cpu), 3);  // weights in 1/255 against 1/256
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
  ASSERT_TRUE(Render360ViewCpu(renderer, gpuView, onGpu));
  // Nearest sampling: a rounding step apart at most on a few boundary pixels.
  ASSERT_TRUE(gpuView.IsOnGpu());
  ASSERT_TRUE(gpuView.DownloadFromGpu());
  int32_t differing = 0;
  for (int32_t y = 0; y < 20; ++y)
    differing += std::memcmp(gpuView.GetBits() + y * gpuView.stride0, cpuView.GetBits() + y * cpuView.stride0, 120) != 0;
  EXPECT_LE(differing, 2);
  renderer.fieldOfView = 90;
  LImageBuffer gpuForm;
  gpuForm.Allocate(LImageFormat(kPixelBgra32, 30, 20));
  EXPECT_TRUE(Render360ViewGpu(renderer, gpuForm, onGpu));
}
