/*
 * Cuts interleaved float samples into encoder frames, runs them through a libavcodec encoder and
 * queues the packets. EncodeSamples and Drain hand frames to Send, which converts them to the
 * codec's sample format and calls Collect to move finished packets into ready; ReceivePacket gives
 * them out one at a time. The base constructor clears failed only as its last step and an encoding
 * error sets it again, after which encoding, draining and receiving are refused. Once drained, the
 * encoder takes no more samples, but queued packets can still be received.
 */
#include "export/encoders/TransformAudioEncoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <vector>

#include "export/encoders/AacConfig.h"

// Rounds up to the next step and stops at the highest: 140 kbit/s is 17500 bytes and gives 20000,
// 320 kbit/s is 40000 and gives 24000.
int32_t AacTransformBytesPerSecond(int32_t kbps) {
  const int64_t bytes = int64_t(kbps) * 1000 / 8;
  return bytes <= 12000 ? 12000 : bytes <= 16000 ? 16000 : bytes <= 20000 ? 20000 : 24000;
}

// The factor is 1152 samples / 8 bits x 1000. The product is taken in 64 bits and the division
// truncates: 128 kbit/s at 44100 Hz gives 18432000 / 44100 = 417.
int32_t Mp3BlockSize(int32_t kbps, int32_t rate) {
  return rate > 0 ? static_cast<int32_t>(int64_t(kbps) * 144000 / rate) : 0;
}

struct LTransformAudioEncoder::LState {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int32_t channels = 0;
  int32_t frameSize = 0;
  std::vector<float> waiting;  // fewer than one encoder frame, interleaved
  int64_t submitted = 0;
  bool drained = false;
  bool failed = true;
  struct LHeld {
    int64_t pts = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> config;
  std::deque<LHeld> ready;
  // Owns the bytes of the packet handed out last, so its data pointer holds until the next
  // successful ReceivePacket.
  LHeld current;

  ~LState() {
    // These calls accept null pointers, so a state whose constructor returned early is released
    // the same way.
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // The encoder's packets wait here until they are received.
  bool Collect() {
    for (;;) {
      const int got = avcodec_receive_packet(context, packet);
      // EAGAIN means the encoder wants more input, EOF that it is fully drained; either way
      // nothing is left to fetch for now.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      LHeld held;
      held.pts = packet->pts == AV_NOPTS_VALUE ? kNoPacketTime : packet->pts;
      // The bytes are copied because the packet is unreferenced and reused for the next one.
      held.bytes.assign(packet->data, packet->data + packet->size);
      ready.push_back(std::move(held));
      av_packet_unref(packet);
    }
  }

  // count frames of interleaved samples as one encoder frame.
  bool Send(const float* samples, int32_t count) {
    // Unreferencing resets every field, so format, layout and buffer are set anew. The encoder may
    // still hold a reference to the previous buffer, which is therefore not written again.
    av_frame_unref(frame);
    frame->format = context->sample_fmt;
    frame->nb_samples = count;
    frame->sample_rate = context->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
      return false;
    const AVSampleFormat format = context->sample_fmt;
    const bool planar = av_sample_fmt_is_planar(format);
    for (int32_t c = 0; c < channels; ++c)
      for (int32_t i = 0; i < count; ++i) {
        const float v = std::clamp(samples[size_t(i) * channels + c], -1.0f, 1.0f);
        // Planar formats have one plane per channel, indexed by i alone. Packed ones keep all
        // channels in plane 0: in stereo, frame 3 of channel 1 is at 3 x 2 + 1 = 7.
        const size_t at = planar ? size_t(i) : size_t(i) * channels + c;
        uint8_t* plane = frame->extended_data[planar ? c : 0];
        if (av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_FLT) reinterpret_cast<float*>(plane)[at] = v;
        else reinterpret_cast<int16_t*>(plane)[at] = static_cast<int16_t>(std::lround(v * 32767.0f));
      }
    // Time stamps count samples per channel, matching the 1 / rate time base set in the
    // constructor.
    frame->pts = submitted;
    submitted += count;
    // Collecting after each frame keeps the encoder's output from filling up and blocking the next
    // send.
    return avcodec_send_frame(context, frame) >= 0 && Collect();
  }
};

LTransformAudioEncoder::LTransformAudioEncoder(const char* encoderName, int32_t rate, int32_t channels,
                                               int64_t bitsPerSecond)
    : s_(std::make_unique<LState>()) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec || rate <= 0 || channels <= 0 || channels > 8) return;
  LState& s = *s_;
  s.channels = channels;
  s.context = avcodec_alloc_context3(codec);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.context || !s.frame || !s.packet) return;
  AVCodecContext* c = s.context;
  c->sample_rate = rate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->time_base = AVRational{1, rate};
  if (bitsPerSecond > 0) c->bit_rate = bitsPerSecond;
  // Float when the encoder takes it, else 16-bit.
  c->sample_fmt = AV_SAMPLE_FMT_NONE;
  // Planar variants count too, as the packed form is compared. The first 16-bit format is only
  // remembered while the search for a float one goes on.
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
    const AVSampleFormat packed = av_get_packed_sample_fmt(*f);
    if (packed == AV_SAMPLE_FMT_FLT) {
      c->sample_fmt = *f;
      break;
    }
    if (packed == AV_SAMPLE_FMT_S16 && c->sample_fmt == AV_SAMPLE_FMT_NONE) c->sample_fmt = *f;
  }
  if (c->sample_fmt == AV_SAMPLE_FMT_NONE) return;
  // Makes the encoder put its configuration into extradata, where CodecPrivate looks for it.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The encoders' closing statistics go to the debug level, not the
  // program's standard error.
  c->log_level_offset = AV_LOG_DEBUG - AV_LOG_INFO;
  AVDictionary* options = nullptr;
  // MP3 frames that stand alone, at a constant rate.
  if (std::string_view(encoderName) == "libmp3lame") av_dict_set(&options, "reservoir", "0", 0);
  const int opened = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (opened < 0) return;
  // A frame_size of 0 means the codec takes any length, so 1152 serves as the chunk size.
  s.frameSize = c->frame_size > 0 ? c->frame_size : 1152;
  s.failed = false;
}

// Defined here because the unique_ptr can only delete LState where the type is complete.
LTransformAudioEncoder::~LTransformAudioEncoder() = default;

bool LTransformAudioEncoder::Failed() const { return s_->failed; }
int32_t LTransformAudioEncoder::FrameSize() const { return s_->frameSize; }
int64_t LTransformAudioEncoder::FramesSubmitted() const { return s_->submitted; }
int64_t LTransformAudioEncoder::FramesWaiting() const {
  return s_->channels ? int64_t(s_->waiting.size()) / s_->channels : 0;
}

// With frames of 1024, 300 waiting and 3000 new ones, 724 complete the waiting frame, two whole
// frames follow and 228 wait. When the call returns true, less than one encoder frame is left in
// waiting.
bool LTransformAudioEncoder::EncodeSamples(const float* samples, int64_t frames) {
  LState& s = *s_;
  if (s.failed || s.drained || frames < 0 || (frames > 0 && !samples)) return false;
  const int64_t ch = s.channels;
  int64_t used = 0;
  if (!s.waiting.empty()) {
    // Complete the waiting frame first.
    const int64_t need = s.frameSize - FramesWaiting();
    const int64_t take = std::min(need, frames);
    s.waiting.insert(s.waiting.end(), samples, samples + take * ch);
    used = take;
    if (FramesWaiting() < s.frameSize) return true;
    // The comma expression marks the encoder failed and returns false.
    if (!s.Send(s.waiting.data(), s.frameSize)) return s.failed = true, false;
    s.waiting.clear();
  }
  // Whole frames straight from the caller's samples; the rest waits.
  for (; frames - used >= s.frameSize; used += s.frameSize)
    if (!s.Send(samples + used * ch, s.frameSize)) return s.failed = true, false;
  s.waiting.insert(s.waiting.end(), samples + used * ch, samples + frames * ch);
  return true;
}

bool LTransformAudioEncoder::Drain() {
  LState& s = *s_;
  if (s.failed) return false;
  // A repeated drain succeeds without sending anything.
  if (s.drained) return true;
  s.drained = true;
  if (!s.waiting.empty()) {
    // A short last frame where the encoder takes one, else padded.
    int32_t count = static_cast<int32_t>(FramesWaiting());
    if (!(s.context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
      // The padding is silence; count then covers the whole frame, so FramesSubmitted includes it.
      s.waiting.resize(size_t(s.frameSize) * s.channels, 0.0f);
      count = s.frameSize;
    }
    if (!s.Send(s.waiting.data(), count)) return s.failed = true, false;
    s.waiting.clear();
  }
  // The null frame tells the encoder that input has ended, and Collect then reads until EOF.
  if (avcodec_send_frame(s.context, nullptr) < 0 || !s.Collect()) return s.failed = true, false;
  return true;
}

bool LTransformAudioEncoder::ReceivePacket(LStreamPacket* out) {
  LState& s = *s_;
  if (s.failed || s.ready.empty()) return false;
  s.current = std::move(s.ready.front());
  s.ready.pop_front();
  // Decoding order equals presentation order here, so one stamp serves both.
  out->pts = out->dts = s.current.pts;
  out->timeBaseNum = 1;
  out->timeBaseDen = s.context->sample_rate;
  out->flags = kStreamPacketKey;
  out->data = s.current.bytes.data();
  out->size = int64_t(s.current.bytes.size());
  out->owned = nullptr;
  return true;
}

void LTransformAudioEncoder::MarkFailed() { s_->failed = true; }

// Takes a copy, so the caller's bytes may go away afterwards.
void LTransformAudioEncoder::UseCodecPrivate(const uint8_t* bytes, uint32_t length) {
  s_->config.assign(bytes, bytes + length);
}

const uint8_t* LTransformAudioEncoder::CodecPrivate(uint32_t* length) const {
  if (!s_->failed && !s_->config.empty()) {
    *length = static_cast<uint32_t>(s_->config.size());
    return s_->config.data();
  }
  // The context can be null when construction failed, so failed is tested before it is used.
  const AVCodecContext* c = s_->context;
  *length = (!s_->failed && c->extradata_size > 0) ? static_cast<uint32_t>(c->extradata_size) : 0;
  return *length ? c->extradata : nullptr;
}

// The bit rate is the snapped byte rate x 8: 140 kbit/s becomes 20000 x 8 = 160000 bit/s.
LMFAacEncoder::LMFAacEncoder(int32_t rate, int32_t channels, int32_t kbps)
    : LTransformAudioEncoder("aac", rate, channels, int64_t(AacTransformBytesPerSecond(kbps)) * 8) {
  // The plain 2-byte AudioSpecificConfig, without the encoder's extension.
  const uint16_t config = AacAudioSpecificConfig(rate, channels);
  const uint8_t bytes[2] = {static_cast<uint8_t>(config >> 8), static_cast<uint8_t>(config)};
  UseCodecPrivate(bytes, 2);
}

LMFMp3Encoder::LMFMp3Encoder(int32_t rate, int32_t channels, int32_t kbps)
    : LTransformAudioEncoder("libmp3lame", rate, channels, int64_t(kbps) * 1000) {}
