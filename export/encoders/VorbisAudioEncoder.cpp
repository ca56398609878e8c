#include "export/encoders/VorbisAudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

LVorbisAudioEncoder::LVorbisAudioEncoder(int32_t rate, int32_t channels, int32_t kbps) : channels_(channels) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
  if (!codec || rate <= 0 || channels <= 0 || channels > 8) return;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !frame_ || !packet_) return;
  context_->sample_rate = rate;
  av_channel_layout_default(&context_->ch_layout, channels);
  context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context_->time_base = AVRational{1, rate};
  context_->bit_rate = int64_t(std::max(kbps, 32)) * 1000;
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(context_, codec, nullptr) < 0 || context_->extradata_size < 3 || context_->extradata[0] != 2)
    return;
  frameSize_ = context_->frame_size > 0 ? context_->frame_size : 1024;
  failed_ = false;
}

LVorbisAudioEncoder::~LVorbisAudioEncoder() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

bool LVorbisAudioEncoder::SendFrame(int32_t count) {
  av_frame_unref(frame_);
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->nb_samples = count;
  frame_->sample_rate = context_->sample_rate;
  if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
    return false;
  for (int32_t c = 0; c < channels_; ++c) {
    float* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
    for (int32_t i = 0; i < count; ++i) plane[i] = std::clamp(pending_[size_t(i) * channels_ + c], -1.0f, 1.0f);
  }
  frame_->pts = samplesSent_;
  samplesSent_ += count;
  pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(count) * channels_);
  return avcodec_send_frame(context_, frame_) >= 0 && Collect();
}

// The encoder takes a frame only once its packets are out: they wait here.
bool LVorbisAudioEncoder::Collect() {
  for (;;) {
    const int got = avcodec_receive_packet(context_, packet_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    LHeld held;
    held.pts = packet_->pts == AV_NOPTS_VALUE ? kNoPacketTime : packet_->pts;
    held.bytes.assign(packet_->data, packet_->data + packet_->size);
    ready_.push_back(std::move(held));
    av_packet_unref(packet_);
  }
}

bool LVorbisAudioEncoder::EncodeSamples(const float* samples, int64_t frames) {
  if (failed_ || drained_ || frames < 0) return false;
  pending_.insert(pending_.end(), samples, samples + frames * channels_);
  // The encoder takes one frame at a time; what it cannot take yet waits for
  // ReceivePacket to empty it.
  while (int64_t(pending_.size()) >= int64_t(frameSize_) * channels_) {
    if (!SendFrame(frameSize_)) return false;
  }
  return true;
}

bool LVorbisAudioEncoder::Drain() {
  if (failed_) return false;
  if (drained_) return true;
  drained_ = true;
  if (!pending_.empty() && !SendFrame(static_cast<int32_t>(pending_.size() / channels_))) return false;
  return avcodec_send_frame(context_, nullptr) >= 0 && Collect();
}

bool LVorbisAudioEncoder::ReceivePacket(LStreamPacket* out) {
  if (failed_ || ready_.empty()) return false;
  current_ = std::move(ready_.front());
  ready_.pop_front();
  out->pts = current_.pts;
  out->dts = current_.pts;
  out->timeBaseNum = 1;
  out->timeBaseDen = context_->sample_rate;
  out->flags = kStreamPacketKey;
  out->data = current_.bytes.data();
  out->size = int64_t(current_.bytes.size());
  out->owned = nullptr;
  return true;
}

const uint8_t* LVorbisAudioEncoder::CodecPrivate(uint32_t* length) const {
  *length = failed_ ? 0 : static_cast<uint32_t>(context_->extradata_size);
  return failed_ ? nullptr : context_->extradata;
}
