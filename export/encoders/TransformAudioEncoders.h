// The audio encoder transforms of the video file writer over libavcodec:
// LMFAacEncoder (FFmpeg's AAC, raw frames, the AudioSpecificConfig as the
// container's configuration) and LMFMp3Encoder (libmp3lame, constant bit
// rate without the bit reservoir, so every frame stands alone); Vorbis
// (VorbisAudioEncoder.h) shares the base. Samples are
// encoded in whole encoder frames (1024 for AAC, 1152 for MP3 from 32000
// Hz); the rest waits for the next call or the drain, which encodes it as
// a short last frame. Packets are stamped in 1 / rate as the encoder gives
// them (AAC's priming before 0). Construction leaves a failed mark that the
// creator tests.
#pragma once

#include <cstdint>
#include <memory>

#include "export/jobs/AudioEncoder.h"

// Bytes per second an AAC transform is set to: kbit/s x 125 snapped to
// 12000, 16000, 20000 or 24000 (96, 128, 160 or 192 kbit/s).
int32_t AacTransformBytesPerSecond(int32_t kbps);
// The bytes of one MP3 frame at a bit rate and sample rate (the wave
// format's nBlockSize): kbit/s x 144000 / rate; 0 for a rate of 0.
int32_t Mp3BlockSize(int32_t kbps, int32_t rate);

class LTransformAudioEncoder : public LAudioEncoder {
 public:
  ~LTransformAudioEncoder() override;
  LTransformAudioEncoder(const LTransformAudioEncoder&) = delete;
  LTransformAudioEncoder& operator=(const LTransformAudioEncoder&) = delete;

  bool Failed() const;
  bool EncodeSamples(const float* samples, int64_t frames) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;
  // The codec configuration; length 0 when the codec has none.
  const uint8_t* CodecPrivate(uint32_t* length) const;
  // Samples per channel of one encoder frame.
  int32_t FrameSize() const;
  // Frames given to the encoder so far, and frames waiting for a whole one.
  int64_t FramesSubmitted() const;
  int64_t FramesWaiting() const;

 protected:
  // bitsPerSecond 0: the codec's default.
  LTransformAudioEncoder(const char* encoderName, int32_t rate, int32_t channels, int64_t bitsPerSecond);
  // The configuration given out in place of the encoder's own.
  void UseCodecPrivate(const uint8_t* bytes, uint32_t length);
  void MarkFailed();

 private:
  struct LState;
  std::unique_ptr<LState> s_;
};

class LMFAacEncoder final : public LTransformAudioEncoder {
 public:
  LMFAacEncoder(int32_t rate, int32_t channels, int32_t kbps);
};

class LMFMp3Encoder final : public LTransformAudioEncoder {
 public:
  LMFMp3Encoder(int32_t rate, int32_t channels, int32_t kbps);
};
