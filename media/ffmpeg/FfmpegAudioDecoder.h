// LFfmpegAudioDecoder: audio packets of the demultiplexers (AAC, Vorbis,
// Opus, AC-3 and the other FFmpeg codecs) decoded by libavcodec into
// interleaved 32-bit float samples, every sample format converted.
#pragma once

#include <cstdint>

#include "media/ffmpeg/FfmpegPackets.h"
#include "media/decoders/AudioDecoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct LFfmpegApi;

class LFfmpegAudioDecoder final : public LAudioDecoder {
 public:
  // codecId is libavcodec's (MapAudioCodecToFfmpeg); the private data is the
  // stream's (AudioSpecificConfig, Vorbis headers, OpusHead).
  LFfmpegAudioDecoder(int32_t codecId, int32_t sampleRate, int32_t channels, const uint8_t* privateData,
                      uint64_t privateSize);
  ~LFfmpegAudioDecoder() override;
  LFfmpegAudioDecoder(const LFfmpegAudioDecoder&) = delete;
  LFfmpegAudioDecoder& operator=(const LFfmpegAudioDecoder&) = delete;

  bool NeedsInput() override;
  // Refuses a packet whose time base has a zero denominator or that is
  // larger than libavcodec takes.
  bool SendPacket(LMediaPacket* packet) override;
  // kNoAudioPosition when nothing can be read.
  int64_t GetPosition() override;
  int64_t ReadSamples(float* out, int64_t count) override;
  void Drain() override;
  void Flush() override;
  // 44100 and 2 without a decoder.
  int32_t GetSampleRate() override;
  int32_t GetChannels() override;

  bool IsFailed() const { return failed_; }

 private:
  // Moves the next decoded frame into the float buffer; false when none.
  bool Refill();
  bool Convert(const AVFrame* frame);

  const LFfmpegApi* api_ = nullptr;  // the binding, when FFmpeg loaded
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool waiting_ = false;  // packet_ holds a packet the decoder could not take yet
  LPaddedCopy padded_;
  float* samples_ = nullptr;
  uint64_t sampleCapacity_ = 0;  // floats
  uint64_t count_ = 0;
  uint64_t readPos_ = 0;
  int64_t bufferStart_ = -1;  // sample frame of the buffer's first value
  int32_t timeBaseNum_ = 0;
  int32_t timeBaseDen_ = 0;
  bool failed_ = true;
  bool draining_ = false;
  bool drainSent_ = false;
};

// libavcodec's codec id of a system audio codec number; 0 for none.
int32_t MapAudioCodecToFfmpeg(int32_t codec);

// Interleaved floats of samples × channels values in one of libavcodec's
// sample formats (packed or planar); false for a format it does not know.
bool ConvertSamplesToFloat(float* out, const uint8_t* const* planes, int32_t format, int64_t samples,
                           int32_t channels);
