/*
 * Turns planar 4:2:0 pictures into MPEG-4 part 2 or MPEG-2 packets through libavcodec. An open
 * call derives the time base from the frame rate, lets Allocate create the context, sets the rate
 * control, and has Finish open the codec; the settings must come between those two, because
 * libavcodec reads them on opening. Then WriteFrame feeds pictures and ReadPacket collects what is
 * ready. EndInput starts the drain, after which ReadPacket is called until it returns false. One
 * frame and one packet are reused for all calls.
 */
#include "media/ffmpeg/FfmpegVideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

#include "base/math/FrameRate.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "media/containers/MediaPacket.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegPackets.h"

namespace {

constexpr int kQuantiserLambda = 118;  // one quantiser step in lambda units
constexpr int64_t kDvdBufferBits = 224 * 1024 * 8;
constexpr int32_t kMaxMpeg2Kbps = 9800;

// Cross-multiplied in 64 bits, so unreduced fractions match without rounding: 40/1000 equals 1/25
// because 40 * 25 == 1000 * 1.
bool Same(LRational a, int num, int den) { return int64_t(a.numerator) * den == int64_t(a.denominator) * num; }

}  // namespace

LFfmpegVideoEncoder::~LFfmpegVideoEncoder() {
  FreeCodecContext(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

bool LFfmpegVideoEncoder::Allocate(int codecId) {
  // An encoder that already has a context refuses a second opening.
  if (context_ || !EnsureFfmpegLoaded()) return false;
  const AVCodec* codec = avcodec_find_encoder(AVCodecID(codecId));
  if (!codec) return false;
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  context_ = avcodec_alloc_context3(codec);
  if (!frame_ || !packet_ || !context_) return false;
  AVCodecContext* c = context_;
  c->width = format_.image.width;
  c->height = format_.image.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{timeBase_.numerator, timeBase_.denominator};
  c->framerate = AVRational{timeBase_.denominator, timeBase_.numerator};
  c->sample_aspect_ratio = AVRational{format_.image.aspectNum, format_.image.aspectDen};
  return true;
}

bool LFfmpegVideoEncoder::Finish() {
  if (OpenCodecContext(context_, avcodec_find_encoder(context_->codec_id)) < 0) {
    FreeCodecContext(&context_);
    return false;
  }
  return true;
}

bool LFfmpegVideoEncoder::OpenMpeg4(const LVideoFormat& format) {
  format_ = format;
  FpsToTimeBase(format.frameRate, &timeBase_);
  if (format.image.width <= 0 || format.image.height <= 0 || !Allocate(AV_CODEC_ID_MPEG4)) return false;
  AVCodecContext* c = context_;
  c->bit_rate = 128000;
  c->bit_rate_tolerance = 4000000;
  // Average bits of one frame, which the tolerance must cover. At 25 fps this is 128000 / 25 =
  // 5120, so only frames longer than 31.25 seconds raise the tolerance.
  int64_t perFrame = c->bit_rate * timeBase_.numerator / std::max(timeBase_.denominator, 1);
  if (perFrame > c->bit_rate_tolerance) c->bit_rate_tolerance = int(perFrame);
  c->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag the quantiser comes from this value, 4 * 118 = 472, and not from the bit
  // rate.
  c->global_quality = 4 * kQuantiserLambda;
  c->max_b_frames = 0;
  c->gop_size = 300;
  c->thread_count = ChooseCodecThreadCount(AV_CODEC_ID_MPEG4);
  return Finish();
}

bool LFfmpegVideoEncoder::OpenMpeg2(const LVideoFormat& format, int32_t kbps, int32_t maxKbps, bool dvd,
                                    int32_t maxBFrames) {
  if (maxKbps > kMaxMpeg2Kbps || kbps <= 0 || maxKbps <= 0) return false;
  format_ = format;
  FpsToTimeBase(format.frameRate, &timeBase_);
  bool pal = false;
  if (dvd) {
    // 29.97 given rounded is the NTSC rate all the same.
    bool ntscRate = Same(timeBase_, 1001, 30000) || Same(timeBase_, 100, 2997);
    pal = format.image.height == 576 && Same(timeBase_, 1, 25);
    bool ntsc = format.image.height == 480 && ntscRate;
    if (format.image.width != 720 || (!pal && !ntsc)) return false;
    // Must precede Allocate, which copies the time base into the context. 100/2997 is close to
    // 1001/30000 but not equal, so stamps would slowly drift.
    if (ntsc) timeBase_ = LRational{1001, 30000};
  }
  if (format.image.width <= 0 || format.image.height <= 0 || !Allocate(AV_CODEC_ID_MPEG2VIDEO)) return false;
  AVCodecContext* c = context_;
  c->bit_rate = int64_t(kbps) * 1000;
  c->rc_min_rate = 0;
  c->rc_max_rate = int64_t(maxKbps) * 1000;
  c->rc_buffer_size = int(double(c->bit_rate) * 0.7);
  c->bit_rate_tolerance = maxKbps * 1000;
  c->max_b_frames = std::max(maxBFrames, 0);
  const int64_t frameBits = c->bit_rate * timeBase_.numerator / std::max(timeBase_.denominator, 1);
  if (frameBits > c->bit_rate_tolerance) c->bit_rate_tolerance = int(frameBits);
  if (dvd) {
    c->rc_buffer_size = int(kDvdBufferBits);
    c->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    c->strict_std_compliance = FF_COMPLIANCE_STRICT;
    // Both lengths are about 0.6 seconds: 15 frames at 25 fps, 18 at 29.97.
    c->gop_size = pal ? 15 : 18;
  } else {
    c->gop_size = 12;
    // The 0.7 second buffer is too small for one average frame when frames last longer than that.
    // At 1000 kbps and one frame a second it grows from 700000 to 1000000 bits.
    c->rc_buffer_size = int(std::max<int64_t>(c->rc_buffer_size, frameBits));
  }
  c->rc_initial_buffer_occupancy = int(int64_t(c->rc_buffer_size) * 3 / 4);
  c->thread_count = ChooseCodecThreadCount(AV_CODEC_ID_MPEG2VIDEO);
  // Very low rates end here: 20 kbps at 25 fps gives a buffer of about 14000 bits.
  if (c->rc_buffer_size <= 16383) {
    FreeCodecContext(&context_);
    return false;
  }
  return Finish();
}

int32_t LFfmpegVideoEncoder::GopSize() const { return context_ ? context_->gop_size : 0; }
int64_t LFfmpegVideoEncoder::BufferSize() const { return context_ ? context_->rc_buffer_size : 0; }

bool LFfmpegVideoEncoder::WriteFrame(const LImageBuffer& image, int64_t timeMs) {
  if (!context_ || inputEnded_ || !image.IsValid() || !IsI420PixelFormat(image.format) ||
      image.width != context_->width || image.height != context_->height)
    return false;
  const uint8_t* planes[3] = {ImagePlane(image, 0), ImagePlane(image, 1), ImagePlane(image, 2)};
  if (!planes[0] || !planes[1] || !planes[2]) return false;
  const int64_t time = av_rescale_q(timeMs, AVRational{1, 1000}, context_->time_base);
  // Encoder stamps must rise strictly. At 25 fps, 40 ms and 50 ms both round to tick 1, so the
  // second picture is dropped and still reported as taken.
  if (lastFrameTime_ != INT64_MIN && time <= lastFrameTime_) return true;
  av_frame_unref(frame_);
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = image.width;
  frame_->height = image.height;
  const uint64_t strides[3] = {image.stride0, image.stride1, image.stride2};
  for (int i = 0; i < 3; ++i) {
    // The planes are borrowed. The frame has no buffer reference, so libavcodec copies the picture
    // while sending and the caller may reuse its memory afterwards.
    frame_->data[i] = const_cast<uint8_t*>(planes[i]);
    frame_->linesize[i] = int(strides[i]);
  }
  frame_->pts = time;
  frame_->pict_type = AV_PICTURE_TYPE_NONE;
  // Also fails when the encoder's output is full and packets must be read first. The last time is
  // stored only on success, so the same picture can be sent again.
  if (avcodec_send_frame(context_, frame_) < 0) return false;
  lastFrameTime_ = time;
  return true;
}

bool LFfmpegVideoEncoder::EndInput() {
  if (context_ && !inputEnded_) avcodec_send_frame(context_, nullptr);
  inputEnded_ = true;
  return true;
}

bool LFfmpegVideoEncoder::ReadPacket(LMediaPacket& packet) {
  if (!context_ || drained_) return false;
  // False means either that more input is needed or that the stream has ended; only the end sets
  // drained_.
  int got = avcodec_receive_packet(context_, packet_);
  if (got != 0) {
    if (got == AVERROR_EOF) drained_ = true;
    return false;
  }
  if (!CopyEncodedPayload(packet, packet_)) return false;
  packet.pts = packet_->pts == AV_NOPTS_VALUE ? kNoTimestamp : packet_->pts;
  packet.dts = packet_->dts == AV_NOPTS_VALUE ? kNoTimestamp : packet_->dts;
  packet.timeBaseNum = context_->time_base.num;
  packet.timeBaseDen = context_->time_base.den;
  packet.keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
  av_packet_unref(packet_);
  return true;
}
