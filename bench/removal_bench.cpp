// The capture deinterlacer on PAL I420 frames against FFmpeg's yadif (one
// thread each), and the two stabiliser passes over a shaky 640 x 360 clip
// against FFmpeg's vidstabdetect and vidstabtransform on the same frames.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "FilterChain.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/capture/DeinterlaceFilter.h"
#include "export/stabilise/StabilizerFilter.h"
#include "export/stabilise/StabilizerSettings.h"
#include "frame/FrameSource.h"
#include "frame/VideoFrame.h"

namespace {

constexpr int kPalWidth = 720, kPalHeight = 576;

// A checkerboard of 9 x 7 blocks worth 0 or 110 plus a fine ramp of 0 to 119, so the sum stays at
// or below 229 and fits a byte. Texture(9, 0) is 110 + 45 = 155. Coordinates must not be negative,
// or the remainders would be too.
uint8_t Texture(int x, int y) { return uint8_t(((x / 9 + y / 7) % 2) * 110 + (x * 5 + y * 11) % 120); }

// Only the luma moves with dx and dy; the half-size chroma planes are the same in each frame. The
// added 32 keeps coordinates positive for shifts down to -32, well beyond the 12 and 10 of ShakeX
// and ShakeY.
void FillI420(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int w, int h, int dx,
              int dy) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[r * yStride + c] = Texture(c + dx + 32, r + dy + 32);
  for (int r = 0; r < h / 2; ++r)
    for (int c = 0; c < w / 2; ++c) {
      u[r * uStride + c] = uint8_t(100 + (c + r) % 40);
      v[r * vStride + c] = uint8_t(140 - (c * 3 + r) % 50);
    }
}

void BM_DeinterlacePal(benchmark::State& state) {
  LVideoFrame frame;
  frame.Prepare(LImageFormat(kPixelI420, kPalWidth, kPalHeight), 0, true);
  LImageBuffer& b = frame.buffer;
  FillI420(b.GetBits(), int(b.stride0), b.GetPlane1Bits(), int(b.stride1), b.GetPlane2Bits(), int(b.stride2),
           kPalWidth, kPalHeight, 0, 0);
  for (auto _ : state) {
    // The same frame object goes in at each round and isn't filled again.
    DeinterlaceFrame(frame);
    benchmark::DoNotOptimize(b.GetBits()[1000]);
  }
}
BENCHMARK(BM_DeinterlacePal)->Unit(benchmark::kMillisecond);

void BM_FfmpegYadifPal(benchmark::State& state) {
  AVFilterContext *source = nullptr, *sink = nullptr;
  const std::string args = "video_size=720x576:pix_fmt=0:time_base=1/25:pixel_aspect=1/1";
  // Mode 0 gives one frame for each frame put in, parity 0 takes the top field as first, and deint
  // 0 treats every frame as interlaced.
  AVFilterGraph* graph = MakeFilterChain(args, "yadif", "mode=0:parity=0:deint=0", 1, &source, &sink);
  if (!graph) {
    state.SkipWithError("no yadif");
    return;
  }
  AVFrame* in = av_frame_alloc();
  in->format = 0;  // yuv420p
  in->width = kPalWidth;
  in->height = kPalHeight;
  av_frame_get_buffer(in, 32);
  FillI420(in->data[0], in->linesize[0], in->data[1], in->linesize[1], in->data[2], in->linesize[2], kPalWidth,
           kPalHeight, 0, 0);
  AVFrame* out = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    in->pts = pts++;
    // KEEP_REF leaves the reference with the caller, so the one filled frame can be sent again in
    // the next round.
    if (av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      state.SkipWithError("yadif refused a frame");
      break;
    }
    // Yadif needs the following frame before it can finish one, so an empty sink after the first
    // frame is no error.
    if (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  }
  av_frame_free(&out);
  av_frame_free(&in);
  avfilter_graph_free(&graph);
}
BENCHMARK(BM_FfmpegYadifPal)->Unit(benchmark::kMillisecond);

constexpr int kClipWidth = 640, kClipHeight = 360, kClipFrames = 100;

// Uneven steps of at most 12 pixels across and 10 down: frame 1 is shifted by 12 and -3.
int ShakeX(int n) { return int(std::lround(12 * std::sin(n * 1.3))); }
int ShakeY(int n) { return int(std::lround(10 * std::cos(n * 1.9))); }

// The shaky clip as I420 frames.
class ShakyClip : public LFrameSource {
 public:
  ShakyClip() {
    format.image.Set(kPixelI420, kClipWidth, kClipHeight);
    format.frameRate = 25.0;
    length = kClipFrames * 40;
  }
  // Ends after 100 frames of 40 ms. Seek sets the next frame from the time, so Seek(0) makes the
  // clip readable once more.
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= kClipFrames) return false;
    frame.Prepare(format.image, next_ * 40, true);
    LImageBuffer& b = frame.buffer;
    FillI420(b.GetBits(), int(b.stride0), b.GetPlane1Bits(), int(b.stride1), b.GetPlane2Bits(), int(b.stride2),
             kClipWidth, kClipHeight, ShakeX(next_), ShakeY(next_));
    ++next_;
    return true;
  }
  bool Seek(int64_t t) override {
    next_ = int(t / 40);
    return true;
  }

 private:
  int next_ = 0;
};

void BM_StabiliserTwoPasses(benchmark::State& state) {
  // The log file carries the result of the first pass to the second. mkstemp creates it under a
  // unique name, and the filters then get it by that name.
  char name[] = "/tmp/removal_bench_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return;
  close(fd);
  LSilentProgressSink sink;
  for (auto _ : state) {
    LDeshakerConfig config(DefaultDeshakerSettings());
    config.SetLogPath(name);
    LFrameSourcePtr clip(new ShakyClip());
    {
      // The analysing filter lives in its own block, so it is destroyed before the second pass
      // opens the log. Its output frames are read and dropped.
      LFrameSourcePtr analysis(new LStabilizerFilter(clip, config.Text()));
      LVideoFrame frame;
      while (analysis->ReadFrame(sink, frame, 0)) {
      }
    }
    // Both passes share this clip, which the first one has read to its end; without the seek the
    // second would get no frames.
    clip->Seek(0);
    // The two passes differ in this one setting; the log path stays the same.
    config.SetFieldChar(2, '2');
    LFrameSourcePtr render(new LStabilizerFilter(clip, config.Text()));
    LVideoFrame frame;
    int frames = 0;
    while (render->ReadFrame(sink, frame, 0)) ++frames;
    if (frames != kClipFrames) state.SkipWithError("frames lost");
  }
  unlink(name);
}
BENCHMARK(BM_StabiliserTwoPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames are drawn inside the timed pass, as ShakyClip draws its own, so both sides of the
// comparison carry that cost.
void RunFfmpegPass(const char* filter, const std::string& args) {
  AVFilterContext *source = nullptr, *sink = nullptr;
  const std::string sourceArgs = "video_size=640x360:pix_fmt=0:time_base=1/25:pixel_aspect=1/1";
  AVFilterGraph* graph = MakeFilterChain(sourceArgs, filter, args, 1, &source, &sink);
  if (!graph) return;
  AVFrame* out = av_frame_alloc();
  for (int n = 0; n < kClipFrames; ++n) {
    AVFrame* in = av_frame_alloc();
    in->format = 0;
    in->width = kClipWidth;
    in->height = kClipHeight;
    av_frame_get_buffer(in, 32);
    FillI420(in->data[0], in->linesize[0], in->data[1], in->linesize[1], in->data[2], in->linesize[2], kClipWidth,
             kClipHeight, ShakeX(n), ShakeY(n));
    in->pts = n;
    // Without KEEP_REF the graph takes over the reference, so a new frame is allocated for each n
    // and only its empty shell is freed here.
    const int added = av_buffersrc_add_frame_flags(source, in, 0);
    av_frame_free(&in);
    if (added < 0) break;
    while (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  }
  // A null frame marks the end of the stream, which makes the filter give out frames it still
  // holds back.
  if (av_buffersrc_add_frame_flags(source, nullptr, 0) >= 0)
    while (av_buffersink_get_frame(sink, out) >= 0) av_frame_unref(out);
  av_frame_free(&out);
  avfilter_graph_free(&graph);
}

// The order matters: the detect pass writes the log that the transform pass reads.
void BM_FfmpegVidstabTwoPasses(benchmark::State& state) {
  const std::string log = "/tmp/removal_bench_ffmpeg.trf";
  for (auto _ : state) {
    RunFfmpegPass("vidstabdetect", "result=" + log);
    RunFfmpegPass("vidstabtransform", "input=" + log + ":smoothing=15");
  }
  unlink(log.c_str());
}
BENCHMARK(BM_FfmpegVidstabTwoPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
