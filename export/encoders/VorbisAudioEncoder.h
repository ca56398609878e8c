// LVorbisAudioEncoder: Vorbis through libavcodec's libvorbis encoder for the
// own Matroska writer's WebM files. Its codec private data is the three
// Vorbis headers Xiph-laced, as Matroska's A_VORBIS expects; packets are
// stamped in samples.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "export/jobs/AudioEncoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class LVorbisAudioEncoder final : public LAudioEncoder {
 public:
  // kbps: the average bit rate.
  LVorbisAudioEncoder(int32_t rate, int32_t channels, int32_t kbps);
  ~LVorbisAudioEncoder() override;
  LVorbisAudioEncoder(const LVorbisAudioEncoder&) = delete;
  LVorbisAudioEncoder& operator=(const LVorbisAudioEncoder&) = delete;

  bool Failed() const { return failed_; }
  bool EncodeSamples(const float* samples, int64_t frames) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;
  // 0x02, the Xiph-laced sizes of the first two headers, the three headers.
  const uint8_t* CodecPrivate(uint32_t* length) const;

 private:
  struct LHeld {
    int64_t pts = 0;
    std::vector<uint8_t> bytes;
  };
  bool SendFrame(int32_t count);
  bool Collect();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<float> pending_;
  std::deque<LHeld> ready_;
  LHeld current_;
  int32_t channels_ = 0;
  int32_t frameSize_ = 0;
  int64_t samplesSent_ = 0;
  bool drained_ = false;
  bool failed_ = true;
};
