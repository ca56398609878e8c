// LMfAudioDecoder: audio packets of the demultiplexers decoded by an audio
// decoder transform of the Media Foundation role into interleaved 32-bit
// floats, one decoded block at a time.
#pragma once

#include <cstdint>

#include "media/decoders/AudioDecoder.h"

class LMfMediaBuffer;
class LMfTransform;

// The stream's wave format facts that WMA decoders need.
struct LMfWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlignment = 0;
  uint16_t bitsPerSample = 0;
};

class LMfAudioDecoder final : public LAudioDecoder {
 public:
  // A null transform afterwards (IsFailed) means no decoder.
  LMfAudioDecoder(int32_t codec, int32_t rate, int32_t channels, int64_t bitsPerSample, const uint8_t* privateData,
                  uint64_t privateSize, const LMfWaveFormat* waveFormat = nullptr);
  ~LMfAudioDecoder() override;

  bool IsFailed() const { return transform_ == nullptr; }

  bool NeedsInput() override;
  bool SendPacket(LMediaPacket* packet) override;
  int64_t GetPosition() override;
  int64_t ReadSamples(float* out, int64_t count) override;
  void Drain() override;
  void Flush() override;
  int32_t GetSampleRate() override { return rate_; }
  int32_t GetChannels() override { return channels_; }

  // The media-foundation subtype of an audio codec kind, 0 for none.
  static uint32_t SubtypeOf(int32_t codec);

 private:
  bool NegotiateInput(const uint8_t* privateData, uint64_t privateSize, const LMfWaveFormat* waveFormat);
  bool NegotiateOutput();
  bool ObtainBlock();
  void ReleaseBlock();

  LMfTransform* transform_ = nullptr;
  int32_t codec_;
  uint32_t inputStream_ = 0;
  uint32_t outputStream_ = 0;
  bool started_ = false;
  int64_t blockStart_ = 0;
  LMfMediaBuffer* block_ = nullptr;
  const float* blockFloats_ = nullptr;
  int64_t blockCount_ = 0;
  int64_t blockRead_ = 0;
  int32_t rate_;
  uint8_t channels_;
  int64_t bitsPerSample_;
};
