// The colour grades against their FFmpeg counterparts at 1080p and the same
// thread count (Levels against colorlevels, colour balance against
// colorbalance, the Color Curves pool against curves), and seam carving
// against liblqr's lqr_carver_resize.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <lqr.h>
}

#include <random>
#include <string>
#include <vector>

#include "FilterChain.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/ColourGradeNodes.h"
#include "effects/CurveTable.h"
#include "effects/CurveWorkerPool.h"
#include "effects/LevelsCurve.h"
#include "effects/kernels/ColorBalance.h"
#include "effects/kernels/SeamCarve.h"
#include "frame/ImageBuffer.h"
#include "platform/Processors.h"

namespace {

// Times the colour grades and the seam carver next to FFmpeg filters and liblqr given equivalent
// settings. The project's grades are handed one noise frame again and again, while BenchFfmpeg
// pushes one input frame through a filter graph per pass. Both noise pictures seed each row with
// its row number, so the two sides start from identical pixels. The seam benchmarks share
// SeamPicture and restore its full width, with the timer paused, before each carve.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Draws one 32-bit number per byte and keeps its low 8 bits, so a given seed and length always
// produce the same row.
void FillNoise(uint8_t* row, size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(random());
}

void NoiseFrame(LImageBuffer& image, int32_t w, int32_t h) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  // Filled row by row because the stride may be longer than the w * 4 bytes of pixels.
  for (int32_t y = 0; y < h; ++y) FillNoise(image.GetBits() + uint64_t(y) * image.stride0, size_t(w) * 4, y);
}

// Runs one named filter between a buffer source and sink, one frame in and one out per pass. The
// graph and the input are built before timing starts; a graph that can't be built marks the
// benchmark as skipped.
void BenchFfmpeg(benchmark::State& state, const char* filter, const std::string& args, int threads) {
  AVFilterContext *source = nullptr, *sink = nullptr;
  AVFilterGraph* graph = MakeFilterChain("video_size=1920x1080:pix_fmt=bgra:time_base=1/25:pixel_aspect=1/1", filter,
                                         args, threads, &source, &sink);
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
  for (int y = 0; y < kHeight; ++y) FillNoise(in->data[0] + y * in->linesize[0], kWidth * 4, y);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    // Gives each pass a new, rising timestamp, although the picture is the same.
    in->pts = pts++;
    // KEEP_REF leaves the caller's reference in place; without it the frame would be moved into
    // the graph and be empty on the next pass. The extra reference also makes the pixels
    // non-writable, so a filter has to write its result elsewhere and the input noise stays
    // intact.
    av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_buffersink_get_frame(sink, out);
    benchmark::DoNotOptimize(out->data[0]);
    // Drops this pass's output so that out is blank for the next fetch.
    av_frame_unref(out);
  }
  av_frame_free(&out);
  av_frame_free(&in);
  // Also frees the source and sink contexts, which belong to the graph.
  avfilter_graph_free(&graph);
}

void BM_Levels1080p(benchmark::State& state) {
  LImageBuffer frame;
  NoiseFrame(frame, kWidth, kHeight);
  LLevelsCurve curves[4];
  // Corresponds to the colorlevels arguments below: 128 / 255 = 0.502 for rimax, and 20 / 255 =
  // 0.078 for the three output minimums.
  curves[1].inputWhite = 128;
  curves[0].outputBlack = 20;
  // The tables are built from the fields, so this must come after the assignments above.
  for (LLevelsCurve& c : curves) BuildToneCurveTable(c);
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(ApplyToneCurves(curves, sink, frame));
}
BENCHMARK(BM_Levels1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FfmpegColorlevels1080p(benchmark::State& state) {
  BenchFfmpeg(state, "colorlevels", "rimax=0.502:romin=0.078:gomin=0.078:bomin=0.078", 1);
}
BENCHMARK(BM_FfmpegColorlevels1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ColorBalance1080p(benchmark::State& state) {
  LImageBuffer frame;
  NoiseFrame(frame, kWidth, kHeight);
  LColorBalanceState balance;
  // Reads as three rows of red, green, blue for shadows, midtones and highlights. The FFmpeg
  // arguments name the five non-zero entries: rs, bs, rm, rh and bh.
  const float p[9] = {0.1f, 0, -0.1f, 0.2f, 0, 0, 0.3f, 0, 0.1f};
  SetColorBalanceFactors(balance, p);
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(ApplyColorBalance(balance, sink, frame));
}
BENCHMARK(BM_ColorBalance1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FfmpegColorbalance1080p(benchmark::State& state) {
  BenchFfmpeg(state, "colorbalance", "rs=0.1:bs=-0.1:rm=0.2:rh=0.3:bh=0.1", 1);
}
BENCHMARK(BM_FfmpegColorbalance1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ColorCurvesPool1080p(benchmark::State& state) {
  LImageBuffer frame;
  NoiseFrame(frame, kWidth, kHeight);
  LCurveTable master, red, green, blue;
  // The points match the curves filter's in units of 255: 128 and 150 are 0.5 and 0.59, and the
  // red 64 and 40 are 0.25 and 0.16.
  master.AddPoint(128, 150);
  master.Rebuild();
  red.AddPoint(64, 40);
  red.Rebuild();
  LCurveWorkerPool pool(master, red, green, blue);
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(pool.Apply(sink, frame));
  // Reports the pool's worker count, to be read beside the FFmpeg run, which asks for one thread
  // per processor.
  state.counters["threads"] = pool.WorkerCount();
}
BENCHMARK(BM_ColorCurvesPool1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FfmpegCurves1080p(benchmark::State& state) {
  BenchFfmpeg(state, "curves", "master='0/0 0.5/0.59 1/1':red='0/0 0.25/0.16 1/1'",
              static_cast<int>(PlatformProcessorCount()));
}
BENCHMARK(BM_FfmpegCurves1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 640 x 360 picture with smooth regions and edges, halved in width.
void SeamPicture(std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
  rgba.resize(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &rgba[(size_t(y) * w + x) * 4];
      // Red and green are ramps; blue is a board of 40-pixel squares that supplies hard edges. At
      // x = 45, y = 10 the sum 1 + 0 is odd, giving 220.
      q[0] = uint8_t(x * 255 / w), q[1] = uint8_t(y * 255 / h), q[2] = uint8_t(((x / 40 + y / 40) % 2) ? 220 : 30);
      q[3] = 255;
    }
}

void BM_SeamCarveHalfWidth(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  SeamPicture(pixels, 640, 360);
  LSilentProgressSink sink;
  for (auto _ : state) {
    // The carve works on the frame itself, so each pass needs a fresh 640-wide copy, made while
    // the clock is stopped.
    state.PauseTiming();
    LImageBuffer frame;
    frame.Allocate(LImageFormat(kPixelBgra32, 640, 360));
    for (int32_t y = 0; y < 360; ++y)
      std::copy_n(&pixels[size_t(y) * 640 * 4], 640 * 4, frame.GetBits() + uint64_t(y) * frame.stride0);
    state.ResumeTiming();
    // The height stays at 360, so only the width is carved, by 320 columns.
    benchmark::DoNotOptimize(SeamCarveResize(320, 360, sink, frame));
  }
}
BENCHMARK(BM_SeamCarveHalfWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LqrCarverResizeHalfWidth(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  SeamPicture(pixels, 640, 360);
  for (auto _ : state) {
    state.PauseTiming();
    // liblqr releases this buffer with GLib's g_free, so it has to come from g_malloc rather than
    // from the vector.
    auto* buffer = static_cast<guchar*>(g_malloc(pixels.size()));
    std::copy(pixels.begin(), pixels.end(), buffer);
    LqrCarver* carver = lqr_carver_new(buffer, 640, 360, 4);  // takes the buffer
    // A seam may shift by at most 1 pixel from row to row, with no rigidity penalty. This set-up
    // is not timed.
    lqr_carver_init(carver, 1, 0.0);
    state.ResumeTiming();
    lqr_carver_resize(carver, 320, 360);
    state.PauseTiming();
    lqr_carver_destroy(carver);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LqrCarverResizeHalfWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
