/*
 * Decoding is driven by Refill, which keeps one decoded frame as floats in samples_ and fetches
 * the next once readPos_ has reached count_. NeedsInput, GetPosition and ReadSamples all go
 * through it, so even asking whether input is needed may decode. A caller sends packets while
 * NeedsInput is true, reads samples while it is false, and calls Drain after the last packet to
 * get what the decoder still holds. Flush discards all of that for a seek and lets decoding start
 * again after a drain.
 */
#include "media/ffmpeg/FfmpegAudioDecoder.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegPackets.h"
#include "base/containers/MemoryCheck.h"
#include "media/containers/CodecKinds.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"

namespace {

template <typename T>
float ToFloat(T v);
// Unsigned 8-bit audio has its silence at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
template <>
float ToFloat(uint8_t v) { return (static_cast<int>(v) - 128) * (1.0f / 128); }
template <>
float ToFloat(int16_t v) { return v * (1.0f / 32768); }
template <>
float ToFloat(int32_t v) { return static_cast<float>(v * (1.0 / 2147483648.0)); }
template <>
float ToFloat(int64_t v) { return static_cast<float>(static_cast<double>(v) * (1.0 / 9223372036854775808.0)); }
// Floating-point input is not clamped, so values beyond -1 to 1 pass through.
template <>
float ToFloat(float v) { return v; }
template <>
float ToFloat(double v) { return static_cast<float>(v); }

// Values are read with memcpy: planes need not be aligned for T.
template <typename T>
void Interleave(float* out, const uint8_t* const* planes, bool planar, int64_t samples, int32_t channels) {
  for (int64_t s = 0; s < samples; ++s) {
    for (int32_t c = 0; c < channels; ++c) {
      T v;
      // Planar data has one plane per channel, packed data has everything in planes[0]. For
      // int16_t stereo, the second channel of sample 3 is at byte 6 of planes[1] or at byte 14 of
      // planes[0].
      const uint8_t* at = planar ? planes[c] + s * sizeof(T) : planes[0] + (s * channels + c) * sizeof(T);
      std::memcpy(&v, at, sizeof(T));
      *out++ = ToFloat(v);
    }
  }
}

}  // namespace

bool ConvertSamplesToFloat(float* out, const uint8_t* const* planes, int32_t format, int64_t samples,
                           int32_t channels) {
  // The planar formats follow their packed ones in FFmpeg's numbering.
  bool planar = format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_S64P && format != AV_SAMPLE_FMT_S64;
  AVSampleFormat packed = static_cast<AVSampleFormat>(format);
  // The 64-bit pair was added after the other planar formats, so the fixed distance does not hold
  // for it. FLTP is 8 and minus U8P (5) gives 3, FLT; S64P is 11 and would give 6, which is S16P.
  if (format == AV_SAMPLE_FMT_S64P) packed = AV_SAMPLE_FMT_S64;
  else if (planar) packed = static_cast<AVSampleFormat>(format - AV_SAMPLE_FMT_U8P);
  switch (packed) {
    case AV_SAMPLE_FMT_U8: Interleave<uint8_t>(out, planes, planar, samples, channels); return true;
    case AV_SAMPLE_FMT_S16: Interleave<int16_t>(out, planes, planar, samples, channels); return true;
    case AV_SAMPLE_FMT_S32: Interleave<int32_t>(out, planes, planar, samples, channels); return true;
    case AV_SAMPLE_FMT_S64: Interleave<int64_t>(out, planes, planar, samples, channels); return true;
    case AV_SAMPLE_FMT_FLT: Interleave<float>(out, planes, planar, samples, channels); return true;
    case AV_SAMPLE_FMT_DBL: Interleave<double>(out, planes, planar, samples, channels); return true;
    default: return false;
  }
}

int32_t MapAudioCodecToFfmpeg(int32_t codec) {
  switch (codec) {
    case kAudioCodecMp3: return AV_CODEC_ID_MP3;
    case kAudioCodecAac: return AV_CODEC_ID_AAC;
    case kAudioCodecMpegLayer12: return AV_CODEC_ID_MP2;
    case kAudioCodecAc3: return AV_CODEC_ID_AC3;
    case kAudioCodecAmrNb: return AV_CODEC_ID_AMR_NB;
    case kAudioCodecVorbis: return AV_CODEC_ID_VORBIS;
    case kAudioCodecOpus: return AV_CODEC_ID_OPUS;
    default: return 0;
  }
}

// failed_ starts out true and is cleared only by the last line, so every early return leaves a
// decoder that refuses packets and yields no samples.
LFfmpegAudioDecoder::LFfmpegAudioDecoder(int32_t codecId, int32_t sampleRate, int32_t channels,
                                         const uint8_t* privateData, uint64_t privateSize) {
  if (!EnsureFfmpegLoaded()) return;
  api_ = GetFfmpegApi();
  if (!api_->sendPacket || !api_->receiveFrame || !api_->flushBuffers || !api_->packetUnref || !api_->frameUnref ||
      !api_->packetAlloc || !api_->packetFree)
    return;
  const AVCodec* codec = codecId > 0 ? api_->findDecoder(static_cast<AVCodecID>(codecId)) : nullptr;
  if (!codec) return;
  context_ = api_->allocContext(codec);
  if (!context_) return;
  context_->sample_rate = sampleRate;
  if (channels > 0) {
    // Only the number of channels is known here, not their speaker positions.
    context_->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    context_->ch_layout.nb_channels = channels;
  }
  // The private data has to be in place before the open, which is when decoders parse it.
  if (!SetFfmpegExtradata(context_, privateData, privateSize)) return;
  if (OpenCodecContext(context_, codec) < 0) return;
  frame_ = api_->frameAlloc();
  packet_ = api_->packetAlloc();
  failed_ = !frame_ || !packet_;
}

LFfmpegAudioDecoder::~LFfmpegAudioDecoder() {
  if (api_) {
    api_->frameFree(&frame_);
    api_->packetFree(&packet_);
    FreeCodecContext(&context_);
  }
  CheckedFree(samples_);
}

bool LFfmpegAudioDecoder::SendPacket(LMediaPacket* packet) {
  if (failed_ || !packet || packet->timeBaseDen == 0) return false;
  // A packet still waiting goes first.
  if (waiting_ && !Refill()) return false;
  // Refill also succeeds when unread floats remain or another frame came out first. packet_ is
  // then still occupied, and filling it would lose the waiting packet.
  if (waiting_) return false;
  // The first packet's time base is kept for converting frame stamps, so later packets must use
  // the same one.
  if (timeBaseNum_ == 0) {
    timeBaseNum_ = packet->timeBaseNum;
    timeBaseDen_ = packet->timeBaseDen;
  }
  if (!FillFfmpegPacket(packet_, *packet, &padded_)) return false;
  int result = api_->sendPacket(context_, packet_);
  if (result == AVERROR(EAGAIN)) {
    // The decoder still holds frames: the packet (over our copy, which
    // stays until the next packet) goes in once they are read.
    waiting_ = true;
    return true;
  }
  api_->packetUnref(packet_);
  return result >= 0;
}

bool LFfmpegAudioDecoder::Refill() {
  if (failed_) return false;
  // A loop, because a frame without samples leaves readPos_ equal to count_ and the next one has
  // to be fetched.
  while (readPos_ >= count_) {
    int result = api_->receiveFrame(context_, frame_);
    if (result == AVERROR(EAGAIN)) {
      if (waiting_) {
        // The decoder has just run out of frames, so it can now accept the packet it turned away
        // earlier.
        int sent = api_->sendPacket(context_, packet_);
        waiting_ = false;
        api_->packetUnref(packet_);
        if (sent < 0) return false;
        continue;
      }
      // The end is signalled once, and only after a waiting packet has gone in, as the decoder
      // accepts no packets after it.
      if (draining_ && !drainSent_) {
        drainSent_ = true;
        api_->sendPacket(context_, nullptr);
        continue;
      }
      return false;
    }
    if (result < 0) return false;
    bool ok = Convert(frame_);
    api_->frameUnref(frame_);
    if (!ok) return false;
  }
  return true;
}

bool LFfmpegAudioDecoder::Convert(const AVFrame* frame) {
  int32_t channels = frame->ch_layout.nb_channels;
  if (channels <= 0 || frame->nb_samples < 0) return false;
  uint64_t values = static_cast<uint64_t>(frame->nb_samples) * static_cast<uint64_t>(channels);
  // The buffer only grows. Its old contents can go without a copy, since Refill converts a frame
  // only when every earlier value has been read.
  if (values > sampleCapacity_) {
    CheckedFree(samples_);
    samples_ = static_cast<float*>(CheckedMalloc(SaturatingArrayBytes(values, sizeof(float))));
    sampleCapacity_ = samples_ ? values : 0;
    if (!samples_) return false;
  }
  if (!ConvertSamplesToFloat(samples_, frame->extended_data, frame->format, frame->nb_samples, channels)) return false;
  count_ = values;
  readPos_ = 0;
  int64_t stamp = frame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE || timeBaseDen_ == 0) {
    bufferStart_ = bufferStart_ < 0 ? 0 : bufferStart_;
  } else {
    // Converts the stamp to sample frames: 2500 in units of 1/1000 at 48000 Hz gives 120000. The
    // product is formed in 128 bits because it can exceed 64, and the result is clamped.
    __int128 v = static_cast<__int128>(stamp) * timeBaseNum_ * GetSampleRate() / timeBaseDen_;
    bufferStart_ = v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
  }
  return true;
}

bool LFfmpegAudioDecoder::NeedsInput() { return !Refill(); }

int64_t LFfmpegAudioDecoder::GetPosition() {
  if (!Refill()) return kNoAudioPosition;
  int32_t channels = GetChannels() > 0 ? GetChannels() : 1;
  // readPos_ counts single values, so it is divided by the channels: 512 values read in stereo put
  // the position 256 after bufferStart_.
  return bufferStart_ + static_cast<int64_t>(readPos_ / channels);
}

// count is in floats, not sample frames. One call stops at the end of the current decoded frame,
// so a short result does not mean the end of the stream.
int64_t LFfmpegAudioDecoder::ReadSamples(float* out, int64_t count) {
  if (!out || count <= 0 || !Refill()) return 0;
  uint64_t n = count_ - readPos_;
  if (n > static_cast<uint64_t>(count)) n = static_cast<uint64_t>(count);
  std::memcpy(out, samples_ + readPos_, n * sizeof(float));
  readPos_ += n;
  return static_cast<int64_t>(n);
}

// Only sets a flag; Refill signals the end to the decoder once the packets already sent have been
// used up.
void LFfmpegAudioDecoder::Drain() { draining_ = true; }

void LFfmpegAudioDecoder::Flush() {
  draining_ = false;
  drainSent_ = false;
  count_ = readPos_ = 0;
  bufferStart_ = -1;
  if (waiting_) api_->packetUnref(packet_);
  waiting_ = false;
  // Resets the decoder's state, which also lets it take packets again after a drain.
  if (context_) api_->flushBuffers(context_);
}

int32_t LFfmpegAudioDecoder::GetSampleRate() { return context_ ? context_->sample_rate : 44100; }
int32_t LFfmpegAudioDecoder::GetChannels() { return context_ ? context_->ch_layout.nb_channels : 2; }
