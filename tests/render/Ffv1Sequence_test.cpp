// A one-track sequence of an ffmpeg-made FFV1 clip rendered in I420 at its
// own size gives ffmpeg's decoded frames byte for byte, at ffprobe's time
// stamps. The clip is opened by a test decoder over libavformat and
// libavcodec in place of the media readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "SequenceRenderDoubles.h"
#include "render/SequenceFrameSource.h"

namespace {

// Decodes the clip file completely while the source is constructed, keeps the planes in memory and
// serves them by index. FileClipHook gives such a source to the sequence renderer in place of the
// clip's usual one, so the test pulls its frames through the whole render path. The expected bytes
// and time stamps come from two further files, and one pointer walks through the bytes in plane
// and row order. All files are looked up under the folder named by RODUVIDO_TEST_DATA, or under
// testdata in the working directory when it is unset.
std::string TestData(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/render/" + name;
}

// Every frame of a file's first video stream as I420, at its time in ms.
class FfmpegI420Source : public LFrameSource {
 public:
  explicit FfmpegI420Source(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
      AVStream* st = fmt->streams[index];
      const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
      AVCodecContext* ctx = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(ctx, st->codecpar);
      avcodec_open2(ctx, codec, nullptr);
      AVPacket* pkt = av_packet_alloc();
      AVFrame* f = av_frame_alloc();
      // Takes out every frame the decoder has ready. One packet may give none or several, so this
      // runs after each packet sent and once more after the flush.
      auto drain = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
          Decoded d;
          // The stamp counts in units of the stream's time base: with a base of 1/25, stamp 3
          // becomes 120 ms.
          d.time = std::llround(f->best_effort_timestamp * av_q2d(st->time_base) * 1000.0);
          for (int p = 0; p < 3; ++p) {
            // The two chroma planes have half the size, rounded up, so an odd width of 5 gives 3.
            const int w = p ? (f->width + 1) / 2 : f->width, h = p ? (f->height + 1) / 2 : f->height;
            // Only the w visible bytes of each row are kept, without the padding linesize may
            // include. ReadFrame relies on this when it steps through the stored rows by w.
            for (int y = 0; y < h; ++y) d.planes[p].insert(d.planes[p].end(), f->data[p] + y * f->linesize[p],
                                                         f->data[p] + y * f->linesize[p] + w);
          }
          frames_.push_back(std::move(d));
          format.image.Set(kPixelI420, f->width, f->height);
        }
      };
      while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) == 0) drain();
        // Each packet read holds a reference that must be released, also when it belongs to
        // another stream.
        av_packet_unref(pkt);
      }
      // A null packet tells the decoder that the input has ended, which makes it give out the
      // frames it still holds back.
      avcodec_send_packet(ctx, nullptr);
      drain();
      av_frame_free(&f);
      av_packet_free(&pkt);
      avcodec_free_context(&ctx);
      format.frameRate = av_q2d(st->avg_frame_rate);
    }
    avformat_close_input(&fmt);
    // No later stamp shows how long the last frame lasts, so it is given 40 ms.
    length = frames_.empty() ? 0 : frames_.back().time + 40;
    if (frames_.empty()) BecomeNull(kFrameNullUnusable);
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= frames_.size()) return false;
    const Decoded& d = frames_[next_++];
    frame.buffer.Allocate(format.image);
    frame.buffer.EnsureCpuMemory();
    uint8_t* planes[3] = {frame.buffer.GetBits(), frame.buffer.GetPlane1Bits(), frame.buffer.GetPlane2Bits()};
    // The buffer's rows may be wider than the picture, hence the copy row by row with its own
    // strides.
    const uint64_t strides[3] = {frame.buffer.stride0, frame.buffer.stride1, frame.buffer.stride2};
    for (int p = 0; p < 3; ++p) {
      const int w = p ? (format.image.width + 1) / 2 : format.image.width;
      const int h = p ? (format.image.height + 1) / 2 : format.image.height;
      for (int y = 0; y < h; ++y) std::memcpy(planes[p] + y * strides[p], d.planes[p].data() + y * w, w);
    }
    frame.time = d.time;
    frame.flags = 0;
    return true;
  }
  // Goes to the last frame at or before t, counting from the start so that seeks backwards work
  // too. With stamps 0, 40 and 80, a seek to 50 picks the frame at 40; a time before the first
  // stamp picks the first frame, and one past the end picks the last.
  bool Seek(int64_t t) override {
    next_ = 0;
    while (next_ + 1 < frames_.size() && frames_[next_ + 1].time <= t) ++next_;
    return true;
  }

 private:
  struct Decoded {
    int64_t time = 0;
    std::vector<uint8_t> planes[3];
  };
  std::vector<Decoded> frames_;
  size_t next_ = 0;
};

class FileClipHook : public LClipRenderHook {
 public:
  LFrameSourcePtr RenderClip(LClip&, LProject*, const LVideoFormat&, const LClipRenderOptions&, bool) override {
    return LFrameSourcePtr(new FfmpegI420Source(TestData("ffv1.mkv")));
  }
};

TEST_F(SequenceRenderTest, OneTrackFfv1SequenceEqualsFfmpegsDecodeAtFfprobesStamps) {
  FileClipHook files;
  SetClipRenderHook(&files);
  Clip(0, 1000, 1, 64, 48);
  LSequenceFrameSource render(*s, *project, Format(64, 48, kPixelI420), {});
  ASSERT_FALSE(render.IsNull());

  std::ifstream yuv(TestData("ffv1.yuv"), std::ios::binary);
  const std::vector<char> reference((std::istreambuf_iterator<char>(yuv)), std::istreambuf_iterator<char>());
  std::ifstream ptsFile(TestData("ffv1.pts"));
  std::vector<int64_t> stamps;
  for (double seconds; ptsFile >> seconds;) stamps.push_back(std::llround(seconds * 1000.0));
  // I420 has a full luma plane and two quarter-size chroma planes: 3072 + 768 + 768 = 4608 bytes.
  const size_t frameBytes = 64 * 48 * 3 / 2;
  ASSERT_EQ(reference.size(), stamps.size() * frameBytes);

  LSilentProgressSink sink;
  LVideoFrame f;
  size_t n = 0;
  for (; render.ReadFrame(sink, f, 5000); ++n) {
    // Together with the size check above, this keeps the reference pointer inside its data.
    ASSERT_LT(n, stamps.size());
    EXPECT_EQ(f.time, stamps[n]) << n;
    ASSERT_EQ(f.buffer.format, kPixelI420);
    const char* ref = reference.data() + n * frameBytes;
    uint8_t* planes[3] = {f.buffer.GetBits(), f.buffer.GetPlane1Bits(), f.buffer.GetPlane2Bits()};
    const uint64_t strides[3] = {f.buffer.stride0, f.buffer.stride1, f.buffer.stride2};
    const int widths[3] = {64, 32, 32}, heights[3] = {48, 24, 24};
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < heights[p]; ++y) {
        ASSERT_EQ(std::memcmp(planes[p] + y * strides[p], ref, widths[p]), 0) << "frame " << n << " plane " << p;
        ref += widths[p];
      }
    }
  }
  // The loop also ends when the render stops early, so the count shows that no frame is missing.
  EXPECT_EQ(n, stamps.size());
  // The hook installed above is a local object, so the fixture's own hook is put back before it
  // goes.
  SetClipRenderHook(&hook);
}

}  // namespace
