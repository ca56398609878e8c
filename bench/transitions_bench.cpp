// Per-frame cost of the transition mixes at 1080p on one thread: Cross
// Fade, the colour fade and the mask blend (compare with
// `ffmpeg -filter_threads 1 ... xfade`, docs/performance.md); Blur (with
// `ffmpeg gblur`), Tetromino (with one frame copy) and Shatter.
#include <cstring>

#include <benchmark/benchmark.h>

#include "frame/ImageBuffer.h"
#include "transitions/MaskWipeRenderer.h"
#include "transitions/TransitionTypes.h"
#include "transitions/WipeMasks.h"

namespace {

// Times single 1080p frames of several transitions. Frames supplies two source pictures and an
// output of the same BGRA format, each source filled with one byte value in all four channels,
// alpha included. RunType and RunAt build a renderer once and call RenderTransition on these
// buffers again and again, the first with moving progress, the second with a fixed one. The mask
// blend calls MaskWipeBlend directly, and a plain copy gives a yardstick.
struct Frames {
  LImageBuffer a, b, out;
  Frames() {
    for (LImageBuffer* f : {&a, &b, &out}) f->Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
    std::memset(a.GetBits(), 40, a.GetDataSize());
    std::memset(b.GetBits(), 200, b.GetDataSize());
  }
};

void RunType(benchmark::State& state, int32_t id, const char16_t* text) {
  Frames f;
  LTransitionRendererPtr r = CreateTransitionRenderer(id, text);
  double p = 0.1;
  for (auto _ : state) {
    RenderTransition(r.get(), f.out, f.a, f.b, p);
    // Progress climbs from 0.1 in steps of 0.01 and returns to 0.1 once it has passed 0.9, so the
    // average covers the middle of the transition and leaves out both ends.
    p = p > 0.9 ? 0.1 : p + 0.01;
    benchmark::DoNotOptimize(f.out.GetBits()[0]);
  }
}

void BM_CrossFade(benchmark::State& state) { RunType(state, 2, nullptr); }

// One progress only: the blur's cost does not depend on its radius.
void RunAt(benchmark::State& state, int32_t id, const char16_t* text, double p) {
  Frames f;
  LTransitionRendererPtr r = CreateTransitionRenderer(id, text);
  for (auto _ : state) {
    RenderTransition(r.get(), f.out, f.a, f.b, p);
    benchmark::DoNotOptimize(f.out.GetBits()[0]);
  }
}

// Differs from the next run in progress alone, 0.5 against 0.25.
void BM_BlurMiddle(benchmark::State& state) { RunAt(state, 47, nullptr, 0.5); }
void BM_BlurOneClip(benchmark::State& state) { RunAt(state, 47, nullptr, 0.25); }
void BM_TetrominoMiddle(benchmark::State& state) { RunAt(state, 46, u"12", 0.5); }
void BM_ShatterEarly(benchmark::State& state) { RunAt(state, 29, nullptr, 0.2); }

// The cost of moving one frame's 1920 * 1080 * 4 = 8294400 bytes of pixels, without any mixing.
void BM_FrameCopy(benchmark::State& state) {
  Frames f;
  for (auto _ : state) {
    f.out.CopyPixels(f.a);
    benchmark::DoNotOptimize(f.out.GetBits()[0]);
  }
}
void BM_FadeThroughColour(benchmark::State& state) { RunType(state, 50, u"115 181 252 255"); }

void BM_MaskBlend(benchmark::State& state) {
  Frames f;
  LImageBuffer mask;
  mask.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
  // Mask and thresholds are worked out before the loop, so only the blend itself is timed, at
  // progress 0.5.
  DrawWipeMask(22, mask);
  uint32_t low = 0, high = 0;
  LMaskWipeRenderer::Thresholds(0.5, 0x0A0A0A, &low, &high);
  for (auto _ : state) {
    MaskWipeBlend(f.out, f.a, f.b, mask, low, high);
    benchmark::DoNotOptimize(f.out.GetBits()[0]);
  }
}

}  // namespace

BENCHMARK(BM_CrossFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeThroughColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurOneClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TetrominoMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShatterEarly)->Unit(benchmark::kMillisecond);
