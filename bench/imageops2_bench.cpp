// Pixel kernels of the effect nodes against their references: the 360 view
// of a 3840 x 1920 equirectangular frame into 1920 x 1080 against FFmpeg's
// v360 (flat output, nearest sampling), and alpha feathering at radius 20 on
// 1080p against OpenCV's GaussianBlur of the same sigma.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <string>

#include "FilterChain.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/kernels/AlphaFeather.h"
#include "effects/kernels/View360.h"
#include "frame/ImageBuffer.h"

namespace {

// Times two pixel effects on seeded noise, each beside a library filter given matching settings.
// The settings are written twice, once for our kernel and once for the library: the view angles as
// fields and as filter text, the blur as a radius and as a sigma. They must be changed together.
// Frames and filters are set up before the loops, and each pass counts as one item, so the item
// rate is frames per second.
void Noise(LImageBuffer& image, int32_t w, int32_t h) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  std::mt19937 random(3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 4; ++x) image.GetBits()[y * image.stride0 + x] = static_cast<uint8_t>(random());
}

void BM_View360Cpu(benchmark::State& state) {
  LImageBuffer source, view;
  Noise(source, 3840, 1920);
  // The view's size is fixed here, before rendering, and equals the w and h given to v360.
  view.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
  L360ViewRenderer renderer;
  renderer.yaw = 20;
  renderer.pitch = 10;
  for (auto _ : state) benchmark::DoNotOptimize(Render360ViewCpu(renderer, view, source));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_View360Cpu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegV360(benchmark::State& state) {
  // atan(2) is 63.43 degrees, so the full horizontal angle is 126.87; to_string passes it on with
  // six decimals.
  const double hfov = 2 * std::atan(2.0) * 180 / M_PI;
  const std::string args = "e:flat:interp=near:w=1920:h=1080:yaw=20:pitch=10:v_fov=90:h_fov=" + std::to_string(hfov);
  AVFilterContext *source = nullptr, *sink = nullptr;
  // One thread: our CPU form runs on one.
  AVFilterGraph* graph = MakeFilterChain("video_size=3840x1920:pix_fmt=bgra:time_base=1/25:pixel_aspect=1/1", "v360",
                                         args, 1, &source, &sink);
  if (!graph) {
    state.SkipWithError("the FFmpeg graph could not be built");
    return;
  }
  AVFrame* in = av_frame_alloc();
  // Format, width and height must be set before av_frame_get_buffer, which works out the size of
  // the buffer from them.
  in->format = AV_PIX_FMT_BGRA;
  in->width = 3840;
  in->height = 1920;
  av_frame_get_buffer(in, 32);
  // The same seed and the same row order as Noise give FFmpeg the same pixels. Rows step by
  // linesize, which may exceed 15,360 bytes.
  std::mt19937 random(3);
  for (int y = 0; y < 1920; ++y)
    for (int x = 0; x < 3840 * 4; ++x) in->data[0][y * in->linesize[0] + x] = static_cast<uint8_t>(random());
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    // Each pass sends the same picture with a later timestamp, so the graph sees a stream of
    // advancing frames.
    in->pts = pts++;
    // KEEP_REF leaves our reference in place. Without it the graph would take the frame over and
    // leave it blank for the next pass.
    av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_buffersink_get_frame(sink, out);
    benchmark::DoNotOptimize(out->data[0]);
    // Drops the reference to the filtered picture, so that its buffer can be freed or reused
    // before the next one arrives.
    av_frame_unref(out);
  }
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&out);
  av_frame_free(&in);
  // Freeing the graph frees its filters too, source and sink among them, so neither is freed
  // separately.
  avfilter_graph_free(&graph);
}
BENCHMARK(BM_FfmpegV360)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeatherRadius20(benchmark::State& state) {
  LImageBuffer source, out;
  Noise(source, 1920, 1080);
  out.Allocate(source.Format());
  LAlphaFeather feather;
  feather.SetRadius(20);
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(feather.Apply(sink, out, source));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FeatherRadius20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvGaussianBlur20(benchmark::State& state) {
  // Holds OpenCV to one thread; the setting is global to the process.
  cv::setNumThreads(1);
  LImageBuffer source;
  Noise(source, 1920, 1080);
  // The matrix wraps the buffer's memory without copying, so source must outlive it. The output
  // starts empty, is allocated by the first blur and is reused afterwards.
  cv::Mat in(1080, 1920, CV_8UC4, source.GetBits(), source.stride0), out;
  for (auto _ : state) {
    // With an empty size OpenCV derives the kernel from sigma. For 8-bit pixels, 20 / 3 gives 6 x
    // 6.667 + 1 = 41 taps, which is 20 on either side of the centre.
    cv::GaussianBlur(in, out, cv::Size(0, 0), 20.0 / 3);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenCvGaussianBlur20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
