// The curve worker pool on 1080p BGRA frames against FFmpeg's lut1d filter
// with the same tables and thread count, keyframe evaluation of number
// parameters (linear and Bézier segments), the box-Gaussian blur against
// gblur, the scene-renderer rotation against rotate, and an inactive chain.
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

#include "FilterChain.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/CurveRows.h"
#include "effects/CurveTable.h"
#include "effects/CurveWorkerPool.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/EffectChainFilter.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/RegisterEffects.h"
#include "effects/TransformNodes.h"
#include "project/EffectFactory.h"
#include "frame/ImageBuffer.h"
#include "platform/Processors.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Four tone curves of a typical look.
struct Curves {
  LCurveTable master, red, green, blue;
  Curves() {
    auto shape = [](LCurveTable& c, int x1, int y1, int x2, int y2) {
      c.AddPoint(x1, y1);
      c.AddPoint(x2, y2);
      c.Rebuild();
    };
    shape(master, 64, 50, 192, 210);
    shape(red, 90, 100, 170, 180);
    shape(green, 80, 75, 180, 185);
    shape(blue, 60, 70, 200, 190);
  }
};

void FillNoise(uint8_t* data, size_t n) {
  std::mt19937 random(42);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(random());
}

void BM_CurvePool1080p(benchmark::State& state) {
  Curves c;
  LCurveWorkerPool pool(c.master, c.red, c.green, c.blue);
  LImageFormat format;
  format.Set(kPixelBgra32, kWidth, kHeight);
  LImageBuffer image;
  image.Allocate(format);
  FillNoise(image.GetBits(), image.GetDataSize());
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(pool.Apply(sink, image));
  state.counters["threads"] = pool.WorkerCount();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePool1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same tables as a ".cube" file; lut1d truncates its scaled result, so
// each entry stands a quarter level above its byte value.
std::string WriteCube(const Curves& c) {
  LCurveLookup lookup;
  BuildCurveLookup(&lookup, c.master, c.red, c.green, c.blue);
  std::string path = "effects_bench.cube";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  std::fprintf(file, "LUT_1D_SIZE 256\n");
  for (int i = 0; i < 256; ++i)
    std::fprintf(file, "%.9f %.9f %.9f\n", (lookup.red[i] + 0.25) / 255.0, (lookup.green[i] + 0.25) / 255.0,
                 (lookup.blue[i] + 0.25) / 255.0);
  std::fclose(file);
  return path;
}

// Runs one FFmpeg filter over a 1080p BGRA noise frame per iteration.
void BenchFfmpegFilter1080p(benchmark::State& state, const char* filter, const std::string& args, int threads) {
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
  av_frame_get_buffer(in, 32);
  for (int y = 0; y < kHeight; ++y) FillNoise(in->data[0] + y * in->linesize[0], kWidth * 4);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    in->pts = pts++;
    av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_buffersink_get_frame(sink, out);
    benchmark::DoNotOptimize(out->data[0]);
    av_frame_unref(out);
  }
  state.counters["threads"] = graph->nb_threads;
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&out);
  av_frame_free(&in);
  avfilter_graph_free(&graph);
}

void BM_FfmpegLut1d1080p(benchmark::State& state) {
  Curves c;
  std::string cube = WriteCube(c);
  if (cube.empty()) {
    state.SkipWithError("no cube file");
    return;
  }
  BenchFfmpegFilter1080p(state, "lut1d", "file=" + cube + ":interp=nearest",
                         static_cast<int>(PlatformProcessorCount()));
  std::remove(cube.c_str());
}
BENCHMARK(BM_FfmpegLut1d1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Positions spread over the clip, evaluated in a scattered order.
std::vector<double> Positions() {
  std::vector<double> positions(4096);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0.0, 1.0);
  for (double& p : positions) p = at(random);
  return positions;
}

void KeyframeEvaluation(benchmark::State& state, bool curved) {
  LEffectParam param(59, 0, 12.5, 0, 50);
  int keys = static_cast<int>(state.range(0));
  for (int i = 0; i < keys; ++i) {
    LKeyframe* k = param.SetValueAt(static_cast<double>(i) / (keys - 1), (i % 2) ? 40.0 : 5.0);
    if (curved) {
      double third = 1.0 / (3.0 * (keys - 1));
      k->in = {-third, 0.0};
      k->out = {third, 0.0};
    }
  }
  std::vector<double> positions = Positions();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(param.ValueAt(positions[i]));
    i = (i + 1) & 4095;
  }
}

void BM_KeyframeLinear(benchmark::State& state) { KeyframeEvaluation(state, false); }
void BM_KeyframeBezier(benchmark::State& state) { KeyframeEvaluation(state, true); }
BENCHMARK(BM_KeyframeLinear)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_KeyframeBezier)->Arg(2)->Arg(16)->Arg(64);

}  // namespace

namespace {

// A 1080p BGRA frame of noise.
void NoiseFrame(LImageBuffer& image) {
  image.Allocate(LImageFormat(kPixelBgra32, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y) FillNoise(image.GetBits() + y * image.stride0, kWidth * 4);
}

// The box-Gaussian blur at 1080p (one thread), by radius.
void BM_BlurFrame32_1080p(benchmark::State& state) {
  LImageBuffer source, destination;
  NoiseFrame(source);
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -static_cast<double>(state.range(0)), false);
  LSilentProgressSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(BlurFrame32(kernel, sink, destination, source));
  state.counters["boxes"] = kernel.count;
}
BENCHMARK(BM_BlurFrame32_1080p)->Arg(5)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// gblur at the sigma of radius 30, one thread like ours.
void BM_FfmpegGblur1080p(benchmark::State& state) { BenchFfmpegFilter1080p(state, "gblur", "sigma=10", 1); }
BENCHMARK(BM_FfmpegGblur1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame source of one 1080p picture, endless.
class StillSource : public LFrameSource {
 public:
  StillSource() {
    NoiseFrame(picture_);
    format.image = picture_.Format();
    length = 100000;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (!frame.buffer.CopyFrom(picture_)) return false;
    frame.time = time_ += 40;
    return true;
  }
  bool Seek(int64_t) override { return true; }

 private:
  LImageBuffer picture_;
  int64_t time_ = 0;
};

// Spin Rotation by 45 degrees through the scene renderer, one 1080p frame.
void BM_SpinRotation1080p(benchmark::State& state) {
  RegisterEffects();
  LEffect* spin = CreateEffect(kEffectTypeSpinRotation);
  dynamic_cast<LFieldEffect<LEffect>*>(spin)->Number("value")->value = 45;
  LFrameSourcePtr node;
  BuildTransformNode(node, LFrameSourcePtr(new StillSource), *spin, LImageFormat(kPixelBgra32, kWidth, kHeight));
  LSilentProgressSink sink;
  LVideoFrame frame;
  // The first frame makes the renderer's supersampled target, as FFmpeg's
  // graph is configured before its timing: read it before timing.
  node->ReadFrame(sink, frame, kWaitInfinite);
  for (auto _ : state) benchmark::DoNotOptimize(node->ReadFrame(sink, frame, kWaitInfinite));
  delete spin;
}
BENCHMARK(BM_SpinRotation1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegRotate1080p(benchmark::State& state) {
  BenchFfmpegFilter1080p(state, "rotate", "angle=PI/4:c=none:bilinear=1", 1);
}
BENCHMARK(BM_FfmpegRotate1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading through a chain of inactive effects against the source alone.
void BM_InactiveChainRead1080p(benchmark::State& state) {
  RegisterEffects();
  LFrameSourcePtr source(new StillSource);
  LEffectChain chain;
  chain.AppendEffect(CreateEffect(kEffectTypeBlur));  // at its neutral value
  LFrameSourcePtr read = state.range(0)
                             ? LFrameSourcePtr(new LEffectChainFilter(source, chain, source->format.image))
                             : source;
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (auto _ : state) benchmark::DoNotOptimize(read->ReadFrame(sink, frame, kWaitInfinite));
}
BENCHMARK(BM_InactiveChainRead1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
