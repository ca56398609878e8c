/*
 * Encodes frames with libavcodec and writes them, with optional PCM sound, to an AVI through
 * libavformat. One LAviEncodeFile holds the encoder, the streams and the failure flag; the video
 * and audio sinks share it, and destroying the last of them finishes the file. Open must succeed
 * before frames or sound are taken, and after a failure later calls write nothing. The output
 * grows under a ".part" name and gets its real name only when the run was complete.
 */
#include "media/directshow/AviEncodeWriters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/math/FrameRate.h"
#include "base/math/Rational.h"
#include "media/directshow/DeviceEnumerator.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

namespace {

// LAviAudioSink announces this rate and channel count, and the samples are written as they come,
// with no resampling.
constexpr int32_t kAudioRate = 48000;
constexpr int kAudioChannels = 2;

// The file, its encoder and streams, shared by the two sinks.
class LAviEncodeFile {
 public:
  // Also runs after an Open that stopped half way, so Finish must cope with members that are still
  // null.
  ~LAviEncodeFile() { Finish(); }

  // DV: the standard by the picture size.
  bool OpenDv(const char16_t* path, const LVideoFormat& format, bool withAudio) {
    const int32_t w = format.image.width, h = format.image.height;
    const bool pal = w == 720 && h == 576;
    if (!pal && !(w == 720 && h == 480)) return false;
    // The pixel aspects make both pictures 4:3: 720 * 16 / 15 is 768 by 576, and 720 * 8 / 9 is
    // 640 by 480.
    return Open(path, avcodec_find_encoder(AV_CODEC_ID_DVVIDEO), 720, h, pal ? AVRational{25, 1} : AVRational{30000, 1001},
                pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P, pal ? AVRational{16, 15} : AVRational{8, 9}, withAudio);
  }

  // A compressor: the encoder's first picture format, the export's size
  // and rate.
  bool OpenCompressor(const char16_t* path, const LVideoFormat& format, const AVCodec* codec, bool withAudio) {
    if (!codec || format.image.width <= 0 || format.image.height <= 0) return false;
    LRational base;
    FpsToTimeBase(format.frameRate, &base);
    AVPixelFormat pixels = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // The time base is the length of one frame, so its parts are swapped to make a rate: 1/25
    // becomes 25/1.
    return Open(path, codec, format.image.width, format.image.height, AVRational{base.denominator, base.numerator},
                pixels, AVRational{format.image.aspectNum, format.image.aspectDen}, withAudio);
  }

  bool Open(const char16_t* path, const AVCodec* codec, int w, int h, AVRational rate, AVPixelFormat pixels,
            AVRational aspect, bool withAudio) {
    path_ = path;
    temporary_ = path_ + u".part";
    LNativePath native(temporary_.c_str());
    if (!native.ok()) return false;
    rate_ = rate;
    if (!codec || avformat_alloc_output_context2(&format_, nullptr, "avi", native.c_str()) < 0) return false;
    encoder_ = avcodec_alloc_context3(codec);
    if (!encoder_) return false;
    encoder_->width = w;
    encoder_->height = h;
    encoder_->pix_fmt = pixels;
    encoder_->time_base = av_inv_q(rate_);
    encoder_->framerate = rate_;
    encoder_->sample_aspect_ratio = aspect;
    // Must be set before avcodec_open2, where the encoder decides whether its headers go into
    // extradata or into the packets.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder_, codec, nullptr) < 0) return false;
    video_ = avformat_new_stream(format_, nullptr);
    // Copied only after the encoder is open, so that the extradata it made reaches the stream.
    if (!video_ || avcodec_parameters_from_context(video_->codecpar, encoder_) < 0) return false;
    video_->time_base = encoder_->time_base;
    video_->avg_frame_rate = rate_;
    if (withAudio) {
      audio_ = avformat_new_stream(format_, nullptr);
      if (!audio_) return false;
      // The sound has no encoder, so its parameters are filled in by hand: 4 bytes per stereo
      // frame and 48000 * 16 * 2 = 1536000 bits per second.
      AVCodecParameters* p = audio_->codecpar;
      p->codec_type = AVMEDIA_TYPE_AUDIO;
      p->codec_id = AV_CODEC_ID_PCM_S16LE;
      p->sample_rate = kAudioRate;
      av_channel_layout_default(&p->ch_layout, kAudioChannels);
      p->bits_per_coded_sample = 16;
      p->block_align = 2 * kAudioChannels;
      p->bit_rate = int64_t(kAudioRate) * 16 * kAudioChannels;
      audio_->time_base = AVRational{1, kAudioRate};
    }
    if (avio_open(&format_->pb, native.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(format_, nullptr) < 0) return false;
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!picture_ || !packet_) return false;
    picture_->format = encoder_->pix_fmt;
    picture_->width = w;
    picture_->height = h;
    if (av_frame_get_buffer(picture_, 32) < 0) return false;
    // Set last: Finish writes a trailer only for an open file, and a trailer needs a header
    // written before it.
    open_ = true;
    return true;
  }

  // The frame at its place in the standard's rate; a place already filled
  // drops it (true).
  bool PutFrame(const LVideoFrame& frame) {
    if (!open_ || failed_) return false;
    // Milliseconds to a frame number: at 30000/1001, a time of 1000 gives 29.97 and so place 30.
    const int64_t index = RescaleRounded(frame.time, rate_.num, int64_t(rate_.den) * 1000, kRoundNearest);
    if (index < nextIndex_) return true;
    const int w = picture_->width, h = picture_->height;
    // The encoder was opened for one size, so a frame of another size fails the whole file instead
    // of being scaled.
    if (frame.buffer.width != w || frame.buffer.height != h) return Fail();
    LImageBuffer i420;
    i420.Allocate(LImageFormat(kPixelI420, w, h));
    if (!i420.IsValid() || !i420.ConvertFrom(frame.buffer)) return Fail();
    const uint8_t* planes[3] = {i420.GetBits(), i420.GetPlane1Bits(), i420.GetPlane2Bits()};
    const int strides[3] = {int(i420.stride0), int(i420.stride1), int(i420.stride2)};
    // The encoder may still hold a reference to the last picture; this gives a new buffer in that
    // case, so its pixels are not overwritten.
    if (av_frame_make_writable(picture_) < 0) return Fail();
    // Every frame arrives here as I420 of the same size, so the scaler only changes the pixel
    // format, for example to 4:1:1 for NTSC DV.
    scaler_ = sws_getCachedContext(scaler_, w, h, AV_PIX_FMT_YUV420P, w, h, AVPixelFormat(picture_->format), SWS_POINT,
                                   nullptr, nullptr, nullptr);
    if (!scaler_) return Fail();
    sws_scale(scaler_, planes, strides, 0, h, picture_->data, picture_->linesize);
    // Places can be skipped: after a frame at 3, one at 6 is sent with pts 6 and nothing is made
    // up for 4 and 5.
    picture_->pts = index;
    // Emptying the encoder after each frame keeps the next avcodec_send_frame from answering
    // EAGAIN, which would count as a failure here.
    if (avcodec_send_frame(encoder_, picture_) < 0 || !Drain()) return Fail();
    nextIndex_ = index + 1;
    return true;
  }

  void WriteAudio(const float* samples, int64_t frames) {
    if (!open_ || failed_ || !audio_ || frames <= 0) return;
    std::vector<int16_t> pcm(size_t(frames * kAudioChannels));
    // samples holds interleaved stereo, two values per frame. Clamping comes before scaling so
    // that loud sound saturates: 1.5 becomes 32767 instead of wrapping round.
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    AVPacket* p = av_packet_alloc();
    if (!p || av_new_packet(p, int(pcm.size() * 2)) < 0) {
      av_packet_free(&p);
      Fail();
      return;
    }
    std::copy_n(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size() * 2, p->data);
    p->stream_index = audio_->index;
    // Sound is placed by a running count of frames, not by a time from the caller: after 480
    // frames the next packet starts at 480, which is 10 ms.
    p->pts = p->dts = audioFrames_;
    p->duration = frames;
    audioFrames_ += frames;
    if (av_interleaved_write_frame(format_, p) < 0) Fail();
    // The muxer has taken over the data by now, so this frees only the packet itself.
    av_packet_free(&p);
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  bool Drain() {
    for (;;) {
      int got = avcodec_receive_packet(encoder_, packet_);
      // EAGAIN means the encoder wants another frame, and EOF that it has been flushed; both mean
      // there is nothing more to write now.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // avformat_write_header may have changed the stream's time base, so the encoder's ticks are
      // converted, not copied.
      av_packet_rescale_ts(packet_, encoder_->time_base, video_->time_base);
      packet_->stream_index = video_->index;
      if (av_interleaved_write_frame(format_, packet_) < 0) return false;
    }
  }

  void Finish() {
    bool complete = false;
    if (open_) {
      // A null frame tells the encoder that no more follow, so that Drain gets the packets it was
      // holding back.
      avcodec_send_frame(encoder_, nullptr);
      bool drained = Drain();
      // av_write_trailer stands first so that it runs whatever the other conditions say. A file
      // without a single frame counts as incomplete.
      complete = av_write_trailer(format_) >= 0 && drained && !failed_ && nextIndex_ > 0;
    }
    if (format_) {
      // Closing flushes the buffered output, so it has to come before the move below.
      if (format_->pb) avio_closep(&format_->pb);
      // Frees the streams too, which is why video_ and audio_ are not released separately.
      avformat_free_context(format_);
    }
    avcodec_free_context(&encoder_);
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    if (!temporary_.empty()) {
      // Until this move, a file already at the path is untouched. An incomplete file, or one that
      // cannot be moved, is deleted.
      if (complete && PlatformMoveFile(temporary_.c_str(), path_.c_str())) return;
      PlatformDeleteFile(temporary_.c_str());
    }
  }

  std::u16string path_, temporary_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVRational rate_{25, 1};
  bool open_ = false;
  bool failed_ = false;
  // The lowest place still free; 0 also means that no frame has been encoded.
  int64_t nextIndex_ = 0;
  int64_t audioFrames_ = 0;
};

class LAviVideoSink final : public LFrameSink {
 public:
  explicit LAviVideoSink(std::shared_ptr<LAviEncodeFile> file) : file_(std::move(file)) {}
  bool PutFrame(const LVideoFrame& frame) override {
    if (IsNull() || !file_->PutFrame(frame)) return false;
    // Also updated for a frame dropped because its place was filled, since PutFrame reports that
    // as success.
    writtenTime = frame.time;
    return true;
  }

 private:
  std::shared_ptr<LAviEncodeFile> file_;
};

class LAviAudioSink final : public LAudioSink {
 public:
  explicit LAviAudioSink(std::shared_ptr<LAviEncodeFile> file) : file_(std::move(file)) {
    sampleRate = kAudioRate;
    channels = kAudioChannels;
  }
  void Write(const float* buffer, int64_t frames) override {
    file_->WriteAudio(buffer, frames);
    framesWritten += frames;
  }

 private:
  std::shared_ptr<LAviEncodeFile> file_;
};

}  // namespace

namespace {

// Each sink takes its own share of the file, so once the factory returns, only the sinks keep it
// open.
void MakeSinks(const std::shared_ptr<LAviEncodeFile>& file, LVideoFormat accepted, bool withAudio, LFrameSinkRef* video,
               LAudioSinkRef* audio) {
  LAviVideoSink* sink = new LAviVideoSink(file);
  sink->SetVideoFormat(accepted);
  *video = LFrameSinkRef(sink);
  if (withAudio) *audio = LAudioSinkRef(new LAviAudioSink(file));
}

}  // namespace

void OpenDvAviWriter(const char16_t* path, const LVideoFormat& format, bool withAudio, LFrameSinkRef* video,
                     LAudioSinkRef* audio) {
  *video = LFrameSinkRef::CreateNull(kFrameNullUnusable);
  // Both results are set before anything can fail, so an early return leaves the caller with null
  // sinks.
  audio->ResetToNull();
  auto file = std::make_shared<LAviEncodeFile>();
  if (!path || !file->OpenDv(path, format, withAudio)) return;
  LVideoFormat accepted = format;
  // The sink reports the standard's rate, whatever rate was asked for.
  accepted.frameRate = format.image.height == 576 ? 25.0 : 30000.0 / 1001.0;
  MakeSinks(file, accepted, withAudio, video, audio);
}

void OpenCompressorAviWriter(const char16_t* path, const LVideoFormat& format, const char16_t* compressor,
                             bool withAudio, LFrameSinkRef* video, LAudioSinkRef* audio) {
  *video = LFrameSinkRef::CreateNull(kFrameNullUnusable);
  audio->ResetToNull();
  const std::string name = CompressorEncoderName(compressor);
  if (!path || name.empty()) return;
  auto file = std::make_shared<LAviEncodeFile>();
  // An unknown encoder gives a null codec, which OpenCompressor refuses.
  if (!file->OpenCompressor(path, format, avcodec_find_encoder_by_name(name.c_str()), withAudio)) return;
  MakeSinks(file, format, withAudio, video, audio);
}
