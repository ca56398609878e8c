// The scene renderer on one thread: a full-screen 1080p quad on the
// rectangle fast path against libyuv's bilinear ARGBScale (720p to 1080p),
// and 10,000 shards of the shatter drawing.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <vector>

#include "gpu/GpuDrawing.h"
#include "gpu/SceneRasterizer.h"

namespace {

std::vector<uint8_t> Pixels(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  uint32_t x = 12345;
  for (auto& b : p) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return p;
}

void SceneFullScreenQuad(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1280, 720);
  LSceneTexture texture{source.data(), 1280, 720, 1280 * 4};
  LSceneRasterizer scene;
  scene.SetTarget(1920, 1080, false);
  for (auto _ : state) benchmark::DoNotOptimize(scene.DrawRect(-1, 1, 1, -1, 0, texture));
}

void LibyuvBilinearScale(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1280, 720), target(1920 * 1080 * 4);
  for (auto _ : state)
    benchmark::DoNotOptimize(libyuv::ARGBScale(source.data(), 1280 * 4, 1280, 720, target.data(), 1920 * 4, 1920,
                                               1080, libyuv::kFilterBilinear));
}

void Shatter10000(benchmark::State& state) {
  std::vector<uint8_t> source = Pixels(1920, 1080);
  LSceneTexture texture{source.data(), 1920, 1080, 1920 * 4};
  std::vector<float> depths(10000), angles(10000);
  for (int i = 0; i < 10000; ++i) {
    depths[i] = (i % 37) * 0.1f;
    angles[i] = (i % 11) * 0.3f;
  }
  LSceneRasterizer scene;
  scene.SetTarget(1920, 1080, false);
  for (auto _ : state) benchmark::DoNotOptimize(RenderShards(scene, texture, depths.data(), angles.data()));
}

BENCHMARK(SceneFullScreenQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(LibyuvBilinearScale)->Unit(benchmark::kMillisecond);
BENCHMARK(Shatter10000)->Unit(benchmark::kMillisecond);

}  // namespace
