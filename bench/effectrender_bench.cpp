// The effect kernels with an FFmpeg counterpart, one thread each, on 1080p
// BGRA noise: pixelate against pixelize, the 3D ".cube" table against lut3d
// (and the parse of a 65-point file), the colour-adjust table against
// lutrgb, the directional blur against dblur, the Green Screen keyer
// against colorkey, the projective warp against perspective and non-local
// means against nlmeans.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

#include "FilterChain.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/CensorNode.h"
#include "effects/CubeLut.h"
#include "effects/GlowBlurNodes.h"
#include "effects/kernels/StyliseKernels.h"
#include "effects/PerspectiveWarp.h"
#include "frame/ImageBuffer.h"
#include "image/kernels/ChromaKey.h"
#include "image/kernels/NonLocalMeans.h"

namespace {

// Runs each kernel on a noise frame and, for most of them, an FFmpeg filter with related settings
// on a frame of the same size and format. The kernels are called directly on LImageBuffer objects,
// while the filters all go through FfmpegOneThread, which pushes one frame into a graph and pulls
// one out per pass. Both table benchmarks read the file that CubePath writes on its first call.
// Frames, tables and graphs are mostly prepared before the timed loop.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The generator restarts from seed 42 on each call, so runs are repeatable and calls of equal
// length write equal bytes.
void Noise(uint8_t* data, size_t n) {
  std::mt19937 random(42);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(random());
}

void NoiseFrame(LImageBuffer& image) {
  image.Allocate(LImageFormat(kPixelBgra32, kWidth, kHeight));
  Noise(image.GetBits(), image.GetDataSize());
}

// A 65-point 3D table text, written once.
const std::string& CubePath() {
  static const std::string path = [] {
    // The process id keeps benchmark runs going on at the same time from writing the same file.
    std::string p = "/tmp/effectrender_bench_" + std::to_string(getpid()) + ".cube";
    FILE* f = std::fopen(p.c_str(), "w");
    if (!f) return std::string();
    // Red changes fastest, the order the .cube format needs, over 65 x 65 x 65 = 274,625 lines.
    // Red is squared, green kept and blue inverted: r = 32, g = 32, b = 16 writes 0.25, 0.5, 0.75.
    std::fprintf(f, "LUT_3D_SIZE 65\n");
    for (int b = 0; b < 65; ++b)
      for (int g = 0; g < 65; ++g)
        for (int r = 0; r < 65; ++r)
          std::fprintf(f, "%.6f %.6f %.6f\n", (r / 64.0) * (r / 64.0), g / 64.0, 1 - b / 64.0);
    std::fclose(f);
    return p;
  }();
  return path;
}

void FfmpegOneThread(benchmark::State& state, const char* filter, const std::string& args) {
  AVFilterContext *source = nullptr, *sink = nullptr;
  AVFilterGraph* graph = MakeFilterChain("video_size=1920x1080:pix_fmt=bgra:time_base=1/25:pixel_aspect=1/1", filter,
                                         args, 1, &source, &sink);
  if (!graph) {
    state.SkipWithError("the FFmpeg graph could not be built");
    return;
  }
  AVFrame* in = av_frame_alloc();
  in->format = AV_PIX_FMT_BGRA;
  in->width = kWidth;
  in->height = kHeight;
  // Format, width and height must be set before this call, which sizes the buffer from them.
  av_frame_get_buffer(in, 32);
  // Filled row by row because linesize may exceed the 7680 bytes of visible pixels.
  for (int y = 0; y < kHeight; ++y) Noise(in->data[0] + y * in->linesize[0], kWidth * 4);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    in->pts = pts++;
    // KEEP_REF leaves our own reference in place, so the same frame can be sent on every pass;
    // without it the call would take the frame over and leave it empty. The extra reference also
    // marks the data as not writable, which keeps filters from changing the noise in place.
    av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_buffersink_get_frame(sink, out);
    benchmark::DoNotOptimize(out->data[0]);
    // Drops the filter's buffer so that out can receive the next frame.
    av_frame_unref(out);
  }
  av_frame_free(&out);
  av_frame_free(&in);
  avfilter_graph_free(&graph);
}

void BM_Pixelate1080p(benchmark::State& state) {
  LImageBuffer in, out;
  NoiseFrame(in);
  out.Allocate(in.Format());
  for (auto _ : state) PixelateImage(out, in, 16);
}
// UseRealTime goes by the wall clock, which also counts work done off the main thread, so kernels
// and filter graphs are measured alike.
BENCHMARK(BM_Pixelate1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegPixelize1080p(benchmark::State& state) { FfmpegOneThread(state, "pixelize", "w=16:h=16"); }
BENCHMARK(BM_FfmpegPixelize1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CubeParse65(benchmark::State& state) {
  for (auto _ : state) {
    // Widening char by char is right only because the path is plain ASCII. Each pass loads into a
    // new LCubeLut, so reading the file is part of the time.
    std::u16string wide(CubePath().begin(), CubePath().end());
    LCubeLut lut;
    benchmark::DoNotOptimize(lut.Load(wide.c_str()));
  }
}
BENCHMARK(BM_CubeParse65)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cube3d1080p(benchmark::State& state) {
  std::u16string wide(CubePath().begin(), CubePath().end());
  LCubeLut lut;
  if (!lut.Load(wide.c_str())) {
    state.SkipWithError("no table");
    return;
  }
  LImageBuffer frame;
  NoiseFrame(frame);
  LSilentProgressSink sink;
  for (auto _ : state) lut.Apply(sink, frame, 255);
}
BENCHMARK(BM_Cube3d1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegLut3d1080p(benchmark::State& state) {
  // The path holds no colon, which would end the option's value in FFmpeg's filter syntax.
  FfmpegOneThread(state, "lut3d", "file=" + CubePath() + ":interp=tetrahedral");
}
BENCHMARK(BM_FfmpegLut3d1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorAdjust1080p(benchmark::State& state) {
  LImageBuffer frame;
  NoiseFrame(frame);
  LSilentProgressSink sink;
  LColorAdjustSettings s;
  s.brightness = 10;
  s.contrast = 20;
  s.gamma = 1.2;
  for (auto _ : state) ColorAdjustImage(s, sink, frame);
}
BENCHMARK(BM_ColorAdjust1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegLutrgb1080p(benchmark::State& state) {
  // lutrgb works the expression out once per possible value and then only looks pixels up, so the
  // curve hardly affects the time. As an example, 200 becomes 190.
  FfmpegOneThread(state, "lutrgb", "r=val*0.9+10:g=val*0.9+10:b=val*0.9+10");
}
BENCHMARK(BM_FfmpegLutrgb1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectionalBlur1080p(benchmark::State& state) {
  LImageBuffer source, frame;
  NoiseFrame(source);
  LSilentProgressSink sink;
  for (auto _ : state) {
    // The blur works in place, so each pass starts again from the noise instead of blurring its
    // own result. This copy is inside the measured time, unlike those for the keyer and non-local
    // means.
    frame.CopyFrom(source);
    DirectionalBlurFrame(5, 30, sink, frame);
  }
}
BENCHMARK(BM_DirectionalBlur1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegDblur1080p(benchmark::State& state) { FfmpegOneThread(state, "dblur", "angle=30:radius=27"); }
BENCHMARK(BM_FfmpegDblur1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChromaKey1080p(benchmark::State& state) {
  LImageBuffer source, frame;
  NoiseFrame(source);
  LChromaKey key;
  key.SetMode(1);
  key.SetThresholds(20, 40);
  LSilentProgressSink sink;
  for (auto _ : state) {
    // Keying also changes the frame in place. The clock stops while the noise is put back, so only
    // KeyFrame is measured.
    state.PauseTiming();
    frame.CopyFrom(source);
    state.ResumeTiming();
    key.KeyFrame(sink, frame);
  }
}
BENCHMARK(BM_ChromaKey1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegColorkey1080p(benchmark::State& state) {
  FfmpegOneThread(state, "colorkey", "color=0x00FF00:similarity=0.15:blend=0.1");
}
BENCHMARK(BM_FfmpegColorkey1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectiveWarp1080p(benchmark::State& state) {
  LImageBuffer source, frame;
  NoiseFrame(source);
  frame.Allocate(source.Format());
  // The top corners pulled in by a quarter of the width.
  double m[16];
  // The 0.25 corresponds to the 480 of 1920 pixels by which the FFmpeg version moves its top
  // corners.
  BuildPerspectiveCorrectionMatrix(0.25, 1, 0, 0, 1, 0, m);
  for (auto _ : state)
    if (!WarpImageProjective(source, frame, m)) state.SkipWithError("the warp was refused");
}
BENCHMARK(BM_ProjectiveWarp1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The node's way: the table of places made once, then applied per frame.
void BM_ProjectiveWarpMap1080p(benchmark::State& state) {
  LImageBuffer source, frame;
  NoiseFrame(source);
  double m[16];
  BuildPerspectiveCorrectionMatrix(0.25, 1, 0, 0, 1, 0, m);
  LProjectiveWarpMap map;
  // The map is made for one matrix and one frame size, so it stays valid for the whole loop;
  // WarpImageProjective gets the matrix anew on every pass.
  if (!map.Prepare(m, kWidth, kHeight)) {
    state.SkipWithError("the warp was refused");
    return;
  }
  for (auto _ : state) map.Apply(source, frame);
}
BENCHMARK(BM_ProjectiveWarpMap1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegPerspective1080p(benchmark::State& state) {
  // With sense=destination the points say where the source's corners land: top left at 480, top
  // right at 1920 - 480 = 1440, and the bottom corners unmoved.
  FfmpegOneThread(state, "perspective", "x0=480:y0=0:x1=1440:y1=0:x2=0:y2=1080:x3=1920:y3=1080:sense=destination");
}
BENCHMARK(BM_FfmpegPerspective1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NonLocalMeans1080p(benchmark::State& state) {
  LImageBuffer source, frame;
  NoiseFrame(source);
  LNonLocalMeansParams params;
  params.sigma = 10;
  // Radii here become full widths in the nlmeans options: 2 x 3 + 1 = 7 for p and 2 x 10 + 1 = 21
  // for r.
  params.patchRadius = 3;
  params.searchRadius = 10;
  LSilentProgressSink sink;
  for (auto _ : state) {
    state.PauseTiming();
    frame.CopyFrom(source);
    state.ResumeTiming();
    NonLocalMeansDenoise(params, sink, frame);
  }
}
// Iterations(1) fixes a single pass instead of letting the library choose the count: a 21 x 21
// search window means up to 441 places for each pixel. The nlmeans run is limited in the same way.
BENCHMARK(BM_NonLocalMeans1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FfmpegNlmeans1080p(benchmark::State& state) { FfmpegOneThread(state, "nlmeans", "s=10:p=7:r=21"); }
BENCHMARK(BM_FfmpegNlmeans1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
