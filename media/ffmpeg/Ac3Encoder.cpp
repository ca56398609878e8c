/*
 * Encoding is pulled from the reading side: Write copies interleaved floats into the ring, and
 * ReadPacket moves them on through EncodeNextFrame when libavcodec asks for more input. Init has
 * to succeed first; until then Write and ReadPacket return false. Callers alternate the two, as a
 * full ring refuses samples until packets have been read. After EndInput, ReadPacket goes on to
 * deliver what the ring and the encoder still hold, then returns false for good.
 */
#include "media/ffmpeg/Ac3Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

#include "media/containers/MediaPacket.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegPackets.h"

namespace {
constexpr int64_t kRingSamples = 96001;
}

LAc3Encoder::~LAc3Encoder() {
  FreeCodecContext(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

bool LAc3Encoder::Init(int32_t rate, int32_t channels, int32_t kbps) {
  if (context_ || rate <= 0 || channels <= 0 || channels > 2 || kbps <= 0 || !EnsureFfmpegLoaded()) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
  if (!codec) return false;
  bool planarFloat = false;
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    planarFloat = planarFloat || *f == AV_SAMPLE_FMT_FLTP;
  if (!planarFloat) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return false;
  c->bit_rate = int64_t(kbps) * 1000;
  c->bit_rate_tolerance = 0;
  // Equal limits ask for a constant rate, which the packet stamps rely on because they are worked
  // out from byte counts. 192 kbps gives 192000 here and 24000 in bytesPerSecond_.
  c->rc_max_rate = c->rc_min_rate = c->bit_rate;
  c->sample_rate = rate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->time_base = AVRational{1, rate};
  if (OpenCodecContext(c, codec) < 0 || c->frame_size <= 0) {
    FreeCodecContext(&c);
    return false;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) {
    FreeCodecContext(&c);
    return false;
  }
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->nb_samples = c->frame_size;
  frame_->sample_rate = rate;
  if (av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(frame_, 16) < 0) {
    FreeCodecContext(&c);
    return false;
  }
  // Set only once everything above has succeeded, so a non-null context_ also marks the encoder as
  // ready.
  context_ = c;
  bytesPerSecond_ = c->bit_rate / 8;
  ring_.assign(size_t(kRingSamples), 0.0f);
  return true;
}

int32_t LAc3Encoder::FrameSize() const { return context_ ? context_->frame_size : 0; }

bool LAc3Encoder::Write(const float* samples, int64_t frames) {
  if (!context_ || inputEnded_ || frames < 0) return false;
  const int64_t n = frames * context_->ch_layout.nb_channels, size = int64_t(ring_.size());
  // All or nothing: a block that does not fit is refused whole and can be offered again after
  // packets have been read.
  if (n > size - ringFilled_) return false;
  for (int64_t i = 0; i < n; ++i) ring_[size_t((ringRead_ + ringFilled_ + i) % size)] = samples[i];
  ringFilled_ += n;
  return true;
}

bool LAc3Encoder::EndInput() {
  inputEnded_ = true;
  return true;
}

// Takes one frame from the ring (padded at the end) into the encoder;
// false when none is due.
bool LAc3Encoder::EncodeNextFrame() {
  const int channels = context_->ch_layout.nb_channels;
  const int64_t whole = int64_t(context_->frame_size) * channels, size = int64_t(ring_.size());
  // A short frame is due only after EndInput, and an empty one never. With 1536 samples in stereo,
  // whole is 3072: 1000 waiting values stay put before EndInput and get 2072 zeros after it.
  if (ringFilled_ < whole && (!inputEnded_ || ringFilled_ == 0)) return false;
  // The encoder may still hold a reference to this buffer from the previous send, and overwriting
  // it would change those samples.
  if (av_frame_make_writable(frame_) < 0) return false;
  const int64_t take = std::min(whole, ringFilled_);
  for (int64_t i = 0; i < whole; ++i) {
    float v = i < take ? ring_[size_t((ringRead_ + i) % size)] : 0.0f;
    // Splits the channels into planes: in stereo, value 5 goes to index 2 of plane 1.
    reinterpret_cast<float*>(frame_->data[i % channels])[i / channels] = v;
  }
  ringRead_ = (ringRead_ + take) % size;
  ringFilled_ -= take;
  return avcodec_send_frame(context_, frame_) >= 0;
}

bool LAc3Encoder::ReadPacket(LMediaPacket& packet) {
  if (!context_ || drained_) return false;
  for (;;) {
    int got = avcodec_receive_packet(context_, packet_);
    if (got == 0) break;
    if (got != AVERROR(EAGAIN)) {
      drained_ = true;
      return false;
    }
    if (EncodeNextFrame()) continue;
    // Nothing due: wait for samples, or after the last frame drain.
    if (!inputEnded_ || ringFilled_ > 0) return false;
    // A null frame starts the drain. The loop then collects the remaining packets until the
    // end-of-stream result sets drained_.
    if (avcodec_send_frame(context_, nullptr) < 0) {
      drained_ = true;
      return false;
    }
  }
  if (!CopyEncodedPayload(packet, packet_)) return false;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = context_->sample_rate;
  packet.keyFrame = 1;
  // The stamp is the packet's start, so its own bytes are added afterwards. At 48000 Hz and 24000
  // bytes per second, 768 earlier bytes give 1536.
  packet.pts = packet.dts = bytesPerSecond_ > 0 ? context_->sample_rate * totalBytes_ / bytesPerSecond_ : 0;
  totalBytes_ += packet_->size;
  av_packet_unref(packet_);
  return true;
}
