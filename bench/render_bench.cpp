// Rendering: the BGRA32 blend against ffmpeg's overlay filter (one thread,
// 1920 x 1080), the stereo re-layout of a side-by-side frame against
// ffmpeg's stereo3d filter (one thread, 1920 x 1080), and the video cache writer and reader against raw TurboJPEG
// compression and decompression of the same frame.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include "base/threads/SilentProgressSink.h"
#include "base/threads/ThreadTable.h"
#include "frame/ImageBuffer.h"
#include "media/components/ComponentStore.h"
#include "platform/Thread.h"
#include "render/LayerBlend.h"
#include "render/StereoLayoutSource.h"
#include "render/VideoCache.h"
#include "render/VideoCacheReader.h"
#include "render/VideoCacheWriter.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Channel values wrap at 256. The pixel at x = 300, y = 10 gets blue 44, green 10 and red 54, and
// with alpha wanted (2100 + 30) & 255 = 82. Without it, alpha is 255 throughout.
void Pattern(LImageBuffer& b, bool alpha) {
  b.Allocate(LImageFormat(kPixelBgra32, kW, kH));
  b.EnsureCpuMemory();
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b.GetBits() + y * b.stride0;
    for (int x = 0; x < kW; ++x) {
      row[4 * x] = static_cast<uint8_t>(x);
      row[4 * x + 1] = static_cast<uint8_t>(y);
      row[4 * x + 2] = static_cast<uint8_t>(x + y);
      row[4 * x + 3] = alpha ? static_cast<uint8_t>((x * 7 + y * 3) & 255) : 255;
    }
  }
}

// Both pictures are filled once, before timing, and picture isn't restored between rounds.
void BM_BlendBgraOverBgra1080p(benchmark::State& state) {
  LImageBuffer picture, layer;
  Pattern(picture, false);
  Pattern(layer, true);
  for (auto _ : state) {
    BlendBgraOverBgra(picture, layer);
    benchmark::DoNotOptimize(picture.GetBits()[0]);
  }
}
BENCHMARK(BM_BlendBgraOverBgra1080p)->Unit(benchmark::kMillisecond);

// Copies row by row, because the two buffers may pad their rows differently; only the 7680 visible
// bytes of a row are taken. The caller frees the frame.
AVFrame* ToAvFrame(const LImageBuffer& b) {
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_BGRA;
  f->width = kW;
  f->height = kH;
  av_frame_get_buffer(f, 32);
  for (int y = 0; y < kH; ++y) memcpy(f->data[0] + y * f->linesize[0], ImagePlane(b, 0) + y * b.stride0, kW * 4);
  return f;
}

void BM_FfmpegOverlay1080p(benchmark::State& state) {
  LImageBuffer picture, layer;
  Pattern(picture, false);
  Pattern(layer, true);
  AVFilterGraph* graph = avfilter_graph_alloc();
  // Has to be set before filters are added to the graph.
  graph->nb_threads = 1;
  AVFilterContext *mainIn = nullptr, *layerIn = nullptr, *overlay = nullptr, *out = nullptr;
  const std::string args = "video_size=1920x1080:pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) +
                           ":time_base=1/25:pixel_aspect=1/1";
  avfilter_graph_create_filter(&mainIn, avfilter_get_by_name("buffer"), "main", args.c_str(), nullptr, graph);
  avfilter_graph_create_filter(&layerIn, avfilter_get_by_name("buffer"), "layer", args.c_str(), nullptr, graph);
  // Format rgb keeps the blend in RGB, as BlendBgraOverBgra works on BGRA; overlay's default would
  // convert to 4:2:0 first and time something else.
  avfilter_graph_create_filter(&overlay, avfilter_get_by_name("overlay"), "overlay", "format=rgb:eof_action=repeat",
                               nullptr, graph);
  avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
  // Input 0 of overlay is the picture below, input 1 the layer laid over it.
  avfilter_link(mainIn, 0, overlay, 0);
  avfilter_link(layerIn, 0, overlay, 1);
  avfilter_link(overlay, 0, out, 0);
  if (avfilter_graph_config(graph, nullptr) < 0) {
    state.SkipWithError("overlay graph");
    return;
  }
  AVFrame* mainFrame = ToAvFrame(picture);
  AVFrame* layerFrame = ToAvFrame(layer);
  AVFrame* result = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    // Overlay pairs its inputs by time, so both frames carry the same rising timestamp.
    mainFrame->pts = layerFrame->pts = pts++;
    // The two frames are sent again in each round, so the references must stay here.
    av_buffersrc_add_frame_flags(mainIn, mainFrame, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_buffersrc_add_frame_flags(layerIn, layerFrame, AV_BUFFERSRC_FLAG_KEEP_REF);
    while (av_buffersink_get_frame(out, result) >= 0) av_frame_unref(result);
  }
  av_frame_free(&result);
  av_frame_free(&mainFrame);
  av_frame_free(&layerFrame);
  avfilter_graph_free(&graph);
}
BENCHMARK(BM_FfmpegOverlay1080p)->Unit(benchmark::kMillisecond);

// The same side-by-side picture at every read, handed out without a copy
// (as a decoder hands out its frames).
class StillSideBySide final : public LFrameSource {
 public:
  // Keeps a reference to the picture, not a copy, so the picture has to outlive this source. The
  // unknown length suits a source whose ReadFrame doesn't run out.
  explicit StillSideBySide(LImageBuffer& picture) : picture_(picture) {
    format.image.Set(kPixelBgra32, kW, kH);
    length = kFrameLengthUnknown;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    // Drops what the frame held from the last read before wrapping the shared pixels. Only the
    // time changes from read to read, by 40.
    frame.buffer.Reset();
    frame.buffer.WrapStoreWithStride(picture_, new LImageExternalMemory(picture_.GetBits()), picture_.stride0);
    frame.time = time_;
    time_ += 40;
    return true;
  }
  bool Seek(int64_t) override { return true; }

 private:
  LImageBuffer& picture_;
  int64_t time_ = 0;
};

void BM_StereoRelayout1080p(benchmark::State& state) {
  LImageBuffer picture;
  Pattern(picture, false);
  // The picture is declared before the node, so it is destroyed after the node that reads its
  // memory.
  LFrameSourcePtr node = CreateStereoLayoutSource(LFrameSourcePtr(new StillSideBySide(picture)), 3, 5, false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (auto _ : state) {
    if (!node->ReadFrame(sink, frame, 0)) {
      state.SkipWithError("re-layout");
      return;
    }
    benchmark::DoNotOptimize(frame.buffer.GetBits()[0]);
  }
}
BENCHMARK(BM_StereoRelayout1080p)->Unit(benchmark::kMillisecond);

void BM_FfmpegStereo3d1080p(benchmark::State& state) {
  LImageBuffer picture;
  Pattern(picture, false);
  AVFilterGraph* graph = avfilter_graph_alloc();
  graph->nb_threads = 1;
  AVFilterContext *in = nullptr, *stereo = nullptr, *out = nullptr;
  const std::string args = "video_size=1920x1080:pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) +
                           ":time_base=1/25:pixel_aspect=1/1";
  avfilter_graph_create_filter(&in, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph);
  // Takes a picture with the left eye in the left half and puts the left eye above the right one.
  avfilter_graph_create_filter(&stereo, avfilter_get_by_name("stereo3d"), "stereo3d", "sbsl:abl", nullptr, graph);
  avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
  avfilter_link(in, 0, stereo, 0);
  avfilter_link(stereo, 0, out, 0);
  if (avfilter_graph_config(graph, nullptr) < 0) {
    state.SkipWithError("stereo3d graph");
    return;
  }
  AVFrame* source = ToAvFrame(picture);
  AVFrame* result = av_frame_alloc();
  int64_t pts = 0;
  for (auto _ : state) {
    source->pts = pts++;
    av_buffersrc_add_frame_flags(in, source, AV_BUFFERSRC_FLAG_KEEP_REF);
    while (av_buffersink_get_frame(out, result) >= 0) av_frame_unref(result);
  }
  av_frame_free(&result);
  av_frame_free(&source);
  avfilter_graph_free(&graph);
}
BENCHMARK(BM_FfmpegStereo3d1080p)->Unit(benchmark::kMillisecond);

// Gives the cache an empty temporary folder for one benchmark. It must be declared before the
// writer or reader that uses the cache, so that it is destroyed after them.
struct CacheSetUp {
  CacheSetUp() {
    char pattern[] = "/tmp/render-bench-XXXXXX";
    folder = mkdtemp(pattern);
    // The benchmark's own thread is registered as the UI thread before the cache is first used.
    SetUiThreadId(PlatformCurrentThreadId());
    // Widens byte by byte, which is right for the plain ASCII path made above.
    std::u16string wide(folder.begin(), folder.end());
    // One worker, to match the single-threaded TurboJPEG calls this is measured against.
    LVideoCache::Get()->SetWorkerCountForTesting(1);
    LVideoCache::Get()->ResetFolder(wide.c_str());
  }
  ~CacheSetUp() {
    // The cache is shut down before its folder is deleted, so it isn't still using files there.
    LVideoCache::Get()->Shutdown();
    std::system(("rm -rf " + folder).c_str());
  }
  std::string folder;
};

void OpaqueFrame(LVideoFrame& frame) {
  Pattern(frame.buffer, false);
  // Relabels the pixels without touching them: alpha is 255 everywhere, so the fourth byte can be
  // ignored. The plain TurboJPEG calls read the same layout as TJPF_BGRX.
  frame.buffer.format = kPixelBgrx32;
}

void BM_CacheWrite1080p(benchmark::State& state) {
  InstallComponentStore();  // the cache codes through the store's TurboJPEG binding
  CacheSetUp setUp;
  LVideoFormat f;
  f.image.Set(kPixelBgra32, kW, kH);
  // The 80 is also the JPEG quality that BM_TurboCompress1080p passes, so both sides of the
  // comparison use the same figure.
  LVideoCacheWriter writer(1, kCacheColourJpeg, f, 80);
  LVideoFrame frame;
  OpaqueFrame(frame);
  for (auto _ : state) {
    writer.PutFrame(frame);
    // Moves on by one frame of 25 fps, so the writer sees a new time at each round.
    frame.time += 40;
  }
}
BENCHMARK(BM_CacheWrite1080p)->Unit(benchmark::kMillisecond);

void BM_TurboCompress1080p(benchmark::State& state) {
  LVideoFrame frame;
  OpaqueFrame(frame);
  tjhandle handle = tjInitCompress();
  for (auto _ : state) {
    // A null pointer lets TurboJPEG allocate the output itself. It is freed in each round, so the
    // allocation is part of the time measured.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, frame.buffer.GetBits(), kW, static_cast<int>(frame.buffer.stride0), kH, TJPF_BGRX, &jpeg,
                &size, TJSAMP_420, 80, 0);
    tjFree(jpeg);
  }
  tjDestroy(handle);
}
BENCHMARK(BM_TurboCompress1080p)->Unit(benchmark::kMillisecond);

void BM_CacheRead1080p(benchmark::State& state) {
  InstallComponentStore();  // the cache codes through the store's TurboJPEG binding
  CacheSetUp setUp;
  LVideoFormat f;
  f.image.Set(kPixelBgra32, kW, kH);
  {
    // Writes 20 frames of 40 ms, hence the duration of 800. Finish comes last, and the block ends
    // the writer before a reader is made on the same id.
    LVideoCacheWriter writer(2, kCacheColourJpeg, f, 80);
    LVideoFrame frame;
    OpaqueFrame(frame);
    for (int i = 0; i < 20; ++i, frame.time += 40) writer.PutFrame(frame);
    writer.SetDuration(800);
    writer.Finish(true);
  }
  // Sets the in-use, requested and complete bits for id 2 before the reader is created on it.
  LVideoCache::Get()->SetStateBits(2, kCacheIdInUse | kCacheIdRequested | kCacheIdComplete);
  LVideoCacheReader reader(2);
  LSilentProgressSink sink;
  LVideoFrame out;
  for (auto _ : state) {
    // When the frames run out, the reader goes back to the start and reads again, so a round still
    // yields a picture. With 20 frames this happens at rounds 21, 41 and so on, and those also pay
    // for the failed read and the seek.
    if (!reader.ReadFrame(sink, out, 0)) {
      reader.Seek(0);
      reader.ReadFrame(sink, out, 0);
    }
  }
}
BENCHMARK(BM_CacheRead1080p)->Unit(benchmark::kMillisecond);

void BM_TurboDecompress1080p(benchmark::State& state) {
  LVideoFrame frame;
  OpaqueFrame(frame);
  tjhandle c = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Compressed once, outside the timing; the loop below decodes the same JPEG into one buffer of
  // 1920 * 1080 * 4 = 8,294,400 bytes.
  tjCompress2(c, frame.buffer.GetBits(), kW, static_cast<int>(frame.buffer.stride0), kH, TJPF_BGRX, &jpeg, &size,
              TJSAMP_420, 80, 0);
  tjhandle d = tjInitDecompress();
  std::string target(static_cast<size_t>(kW) * kH * 4, '\0');
  for (auto _ : state) {
    tjDecompress2(d, jpeg, size, reinterpret_cast<unsigned char*>(target.data()), kW, kW * 4, kH, TJPF_BGRA, 0);
  }
  tjFree(jpeg);
  tjDestroy(c);
  tjDestroy(d);
}
BENCHMARK(BM_TurboDecompress1080p)->Unit(benchmark::kMillisecond);

}  // namespace
