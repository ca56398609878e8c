// Whole-sequence rendering against FFmpeg: a one-clip sequence beside a
// plain single-threaded decode of the clip (what `ffmpeg -threads 1 -i clip
// -f null -` does), and two 1080p tracks (a BGRA clip with alpha over an
// opaque one) beside decoding both and FFmpeg's overlay filter. The clips are
// made once per run with ffmpeg; a benchmark-only decoder over libavcodec
// stands in for the media readers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
}

#include "ProjectBenchClasses.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "render/RenderHooks.h"
#include "render/SequenceFrameSource.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Clips {
  std::string dir, opaque, alpha;
};

// Two seconds at 25 fps: H.264 4:2:0 (the usual camera clip) and Ut Video RGB
// with a varying alpha (a keyed overlay, decoded as planar GBRA).
const Clips& MadeClips() {
  static Clips clips;
  // An empty dir means the clips haven't been made yet; later calls return the same paths. Callers
  // fetch them before their timing loop, so the encoding isn't measured.
  if (clips.dir.empty()) {
    av_log_set_level(AV_LOG_ERROR);
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    clips.dir = folder;
    clips.opaque = clips.dir + "/opaque.mp4";
    clips.alpha = clips.dir + "/alpha.mkv";
    // The && makes a failure of either command end the run. The alpha expression rises from 0 at
    // the left edge to almost 255 at the right, so the blend meets every degree of opacity.
    const std::string make =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=2 -c:v libx264 -preset fast "
        "-pix_fmt yuv420p '" + clips.opaque + "' && "
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=1920x1080:r=25:d=2 "
        "-vf \"format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'\" -c:v utvideo -pix_fmt gbrap '" + clips.alpha + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    // Registered after the static was constructed, so it runs before the static's destructor and
    // the paths are still there to unlink. The folder goes last, once it is empty.
    std::atexit([] {
      unlink(clips.opaque.c_str());
      unlink(clips.alpha.c_str());
      rmdir(clips.dir.c_str());
    });
  }
  return clips;
}

// A file's first video stream decoded on one thread, frame by frame.
class Decoder {
 public:
  // A failure to open the file, find a video stream or open the codec leaves ctx_ null, and Ok
  // reports that.
  explicit Decoder(const std::string& path) {
    if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(fmt_, nullptr);
    index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index_ < 0) return;
    stream_ = fmt_->streams[index_];
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    ctx_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx_, stream_->codecpar);
    // Must be set before avcodec_open2, which sets up the threading.
    ctx_->thread_count = 1;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) avcodec_free_context(&ctx_);
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  // These FFmpeg functions accept a null pointer behind the address, so a decoder that stopped
  // halfway through its constructor is released the same way.
  ~Decoder() {
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&ctx_);
    avformat_close_input(&fmt_);
  }
  bool Ok() const { return ctx_ != nullptr; }
  // The next frame, or null at the end.
  AVFrame* Next() {
    // The frame handed out belongs to the decoder and is good until the next call, which drops its
    // contents here.
    av_frame_unref(frame_);
    while (ctx_) {
      // Asks for a finished picture first and feeds a packet only when none is ready, since one
      // packet needn't give one frame.
      if (avcodec_receive_frame(ctx_, frame_) == 0) return frame_;
      // Once the end has been signalled, a failed receive means that the delayed frames are used
      // up too.
      if (flushed_) return nullptr;
      if (av_read_frame(fmt_, pkt_) < 0) {
        // A null packet tells the codec that no more input comes. The loop then goes on, to
        // collect the pictures it held back for reordering.
        avcodec_send_packet(ctx_, nullptr);
        flushed_ = true;
        continue;
      }
      // Packets of other streams are read and dropped.
      if (pkt_->stream_index == index_) avcodec_send_packet(ctx_, pkt_);
      av_packet_unref(pkt_);
    }
    return nullptr;
  }
  int64_t Ms(const AVFrame* f) const {
    // Turns stream units into milliseconds, rounded to the nearest: 512 at a time base of 1/12800
    // gives 40.
    return static_cast<int64_t>(f->best_effort_timestamp * av_q2d(stream_->time_base) * 1000.0 + 0.5);
  }

 private:
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* ctx_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  int index_ = -1;
  bool flushed_ = false;
};

// The decoder as a frame source: I420 or BGRA32 frames copied out of each
// decoded picture, as a media reader hands them on. Seeks to the start only.
class DecoderSource : public LFrameSource {
 public:
  // If the file can't be decoded, the source turns itself into a null source. The length of 2000
  // ms matches the two seconds of the generated clips.
  DecoderSource(const std::string& path, bool bgra) : path_(path), decoder_(std::make_unique<Decoder>(path)) {
    format.image.Set(bgra ? kPixelBgra32 : kPixelI420, kW, kH);
    format.frameRate = 25.0;
    length = 2000;
    if (!decoder_->Ok()) BecomeNull(kFrameNullUnusable);
  }
  // Allocates the frame's buffer and copies the picture in, because the decoder reuses its own
  // frame at the next call. Returns false at the end of the stream or when memory can't be had.
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    AVFrame* f = decoder_->Next();
    if (!f) return false;
    frame.buffer.Allocate(format.image);
    if (!frame.buffer.EnsureCpuMemory()) return false;
    uint8_t* planes[3] = {frame.buffer.GetBits(), frame.buffer.GetPlane1Bits(), frame.buffer.GetPlane2Bits()};
    const uint64_t strides[3] = {frame.buffer.stride0, frame.buffer.stride1, frame.buffer.stride2};
    if (f->format == AV_PIX_FMT_GBRAP) {
      // Ut Video keeps RGB with alpha as planes: interleave them.
      for (int y = 0; y < kH; ++y) {
        uint8_t* row = planes[0] + y * strides[0];
        // FFmpeg orders the planes of this format green, blue, red, alpha, while the target wants
        // blue, green, red, alpha in each pixel.
        const uint8_t* g = f->data[0] + y * f->linesize[0];
        const uint8_t* b = f->data[1] + y * f->linesize[1];
        const uint8_t* r = f->data[2] + y * f->linesize[2];
        const uint8_t* a = f->data[3] + y * f->linesize[3];
        for (int x = 0; x < kW; ++x) {
          row[4 * x] = b[x];
          row[4 * x + 1] = g[x];
          row[4 * x + 2] = r[x];
          row[4 * x + 3] = a[x];
        }
      }
      frame.time = decoder_->Ms(f);
      frame.flags = 0;
      return true;
    }
    // BGRA32 has one plane with rows of 7680 bytes. I420 has three: 1080 rows of 1920 bytes, then
    // two planes of 540 rows of 960.
    const int count = format.image.format == kPixelBgra32 ? 1 : 3;
    for (int p = 0; p < count; ++p) {
      const int rowBytes = count == 1 ? kW * 4 : p ? kW / 2 : kW;
      const int rows = p ? kH / 2 : kH;
      for (int y = 0; y < rows; ++y)
        std::memcpy(planes[p] + y * strides[p], f->data[p] + y * f->linesize[p], rowBytes);
    }
    frame.time = decoder_->Ms(f);
    frame.flags = 0;
    return true;
  }
  bool Seek(int64_t timeMs) override {
    // A decoder that hasn't been started is still at the beginning, so a seek there costs nothing.
    // In other cases the file is opened again, and reading begins at the first frame whatever time
    // was asked.
    if (timeMs <= 0 && !started_) return true;
    decoder_ = std::make_unique<Decoder>(path_);
    return decoder_->Ok();
  }
  bool Start(int64_t*, int64_t) override {
    started_ = true;
    return true;
  }

 private:
  std::string path_;
  std::unique_ptr<Decoder> decoder_;
  bool started_ = false;
};

// A full-HD video clip of the bin.
class FullHdClip : public BenchClip {
 public:
  FullHdClip() : BenchClip(kClipVideo) {}
  // Copies as a FullHdClip, so a clone still reports 1920 x 1080 through the override below.
  LClip* Clone() const override { return new (std::nothrow) FullHdClip(*this); }
  void GetDimensions(int32_t* width, int32_t* height) override {
    *width = kW;
    *height = kH;
  }
};

// Answers the renderer's request for a clip's pictures with a new decoder on the file registered
// for its handle. A handle that isn't in paths gives an empty pointer. The bool beside the path
// chooses BGRA32 over I420.
class FileClips : public LClipRenderHook {
 public:
  LFrameSourcePtr RenderClip(LClip& clip, LProject*, const LVideoFormat&, const LClipRenderOptions&, bool) override {
    const auto found = paths.find(clip.GetHandle());
    if (found == paths.end()) return LFrameSourcePtr();
    return LFrameSourcePtr(new DecoderSource(found->second.first, found->second.second));
  }
  std::map<LHandle, std::pair<std::string, bool>> paths;
};

// A project whose sequence holds the clips, the first on the lowest track.
struct BenchSequence {
  // The hook is global and points into this object, so two of these must not be alive at once; the
  // destructor takes it out. The second video track has to be added before the top clip can be
  // placed on it, and the length is updated after both are in.
  BenchSequence(const std::string& bottom, const std::string* top) {
    SetClipRenderHook(&hook);
    sequence = project.GetCurrentSequence();
    Add(bottom, false, 0);
    if (top) {
      sequence->AddTrack(kTrackVideo);
      Add(*top, true, 1);
    }
    sequence->UpdateLength(false);
  }
  ~BenchSequence() { SetClipRenderHook(nullptr); }
  // Makes a bin clip of 2000 ms, hands it to the project, then places it at time 0 on the video
  // track with the given index.
  void Add(const std::string& path, bool bgra, int trackIndex) {
    auto* media = new FullHdClip();
    media->out = media->length = 2000;
    project.ResolveClipFolder(&media->folder, kClipVideo);
    project.AddClip(media);
    LHandle track = 0;
    // The index is counted down on video tracks only, since the kind is tested first. It matches
    // once at 0 and is negative from then on.
    for (const LTrack* t = sequence->GetTracks(); t; t = t->next)
      if (t->GetKind() == kTrackVideo && trackIndex-- == 0) track = t->GetHandle();
    // The file is stored under the handle that placing returns, not under the bin clip's, because
    // the hook is asked about the clip on the track.
    hook.paths[sequence->AddClipToTrack(&project, *media, track, 0)] = {path, bgra};
  }
  // Renders the whole sequence in I420 at 1080p; the frame count.
  int64_t Render() {
    LVideoFormat f;
    f.image.Set(kPixelI420, kW, kH);
    f.frameRate = 25.0;
    // A new source for each call, so a render starts at the beginning with freshly opened
    // decoders.
    LSequenceFrameSource render(*sequence, project, f, {});
    LSilentProgressSink sink;
    LVideoFrame frame;
    int64_t n = 0;
    while (render.ReadFrame(sink, frame, 5000)) ++n;
    return n;
  }
  FileClips hook;
  LProject project;
  LSequence* sequence = nullptr;
};

void BM_SequenceOneClip1080p(benchmark::State& state) {
  // The project is built outside the timing; the loop measures rendering, including the opening of
  // the clip.
  BenchSequence s(MadeClips().opaque, nullptr);
  int64_t frames = 0;
  for (auto _ : state) frames += s.Render();
  // Frames are summed over all rounds, and the rate counter divides them by the time measured,
  // which is wall time here.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceOneClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegDecodeOneClip1080p(benchmark::State& state) {
  const std::string& path = MadeClips().opaque;
  int64_t frames = 0;
  for (auto _ : state) {
    // Opened inside the loop, because the sequence render opens its decoder in each round as well.
    Decoder d(path);
    while (d.Next()) ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecodeOneClip1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SequenceTwoTracks1080p(benchmark::State& state) {
  const Clips& clips = MadeClips();
  BenchSequence s(clips.opaque, &clips.alpha);
  int64_t frames = 0;
  for (auto _ : state) frames += s.Render();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceTwoTracks1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both clips decoded and laid one over the other by libavfilter's overlay
// (4:2:0 output, one thread).
void BM_FfmpegDecodeAndOverlay1080p(benchmark::State& state) {
  const Clips& clips = MadeClips();
  int64_t frames = 0;
  for (auto _ : state) {
    // Built anew in each round: once the end of the stream has been sent to its inputs, a graph
    // takes no more frames.
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    AVFilterContext *mainIn = nullptr, *layerIn = nullptr, *overlay = nullptr, *out = nullptr;
    // The time base is a millisecond, since the timestamps set below come from Decoder::Ms.
    const std::string common = "video_size=1920x1080:time_base=1/1000:pixel_aspect=1/1:pix_fmt=";
    avfilter_graph_create_filter(&mainIn, avfilter_get_by_name("buffer"), "main",
                                 (common + std::to_string(AV_PIX_FMT_YUV420P)).c_str(), nullptr, graph);
    avfilter_graph_create_filter(&layerIn, avfilter_get_by_name("buffer"), "layer",
                                 (common + std::to_string(AV_PIX_FMT_GBRAP)).c_str(), nullptr, graph);
    avfilter_graph_create_filter(&overlay, avfilter_get_by_name("overlay"), "overlay", "format=yuv420", nullptr,
                                 graph);
    avfilter_graph_create_filter(&out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
    avfilter_link(mainIn, 0, overlay, 0);
    avfilter_link(layerIn, 0, overlay, 1);
    avfilter_link(overlay, 0, out, 0);
    if (avfilter_graph_config(graph, nullptr) < 0) {
      avfilter_graph_free(&graph);
      state.SkipWithError("overlay graph");
      return;
    }
    Decoder bottom(clips.opaque), top(clips.alpha);
    AVFrame* result = av_frame_alloc();
    for (;;) {
      AVFrame* a = bottom.Next();
      AVFrame* b = top.Next();
      // Stops at the shorter clip; both were made with 50 frames.
      if (!a || !b) break;
      // The clips come from containers with time bases of their own. Putting both on the
      // millisecond scale lets overlay pair the frames that belong together.
      a->pts = bottom.Ms(a);
      b->pts = top.Ms(b);
      // The frames belong to the two decoders, which clear and refill them, so the graph must take
      // its own reference.
      av_buffersrc_add_frame_flags(mainIn, a, AV_BUFFERSRC_FLAG_KEEP_REF);
      av_buffersrc_add_frame_flags(layerIn, b, AV_BUFFERSRC_FLAG_KEEP_REF);
      // Counts what leaves the graph, not what goes in, because overlay may hold a frame until it
      // knows the next one.
      while (av_buffersink_get_frame(out, result) >= 0) {
        av_frame_unref(result);
        ++frames;
      }
    }
    // Marks the end on both inputs, so that overlay releases what it still holds; the loop below
    // counts those frames too.
    av_buffersrc_add_frame(mainIn, nullptr);
    av_buffersrc_add_frame(layerIn, nullptr);
    while (av_buffersink_get_frame(out, result) >= 0) {
      av_frame_unref(result);
      ++frames;
    }
    av_frame_free(&result);
    avfilter_graph_free(&graph);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecodeAndOverlay1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
