// LAc3Encoder: AC-3 through libavcodec's encoder at a constant bit rate.
// Samples wait in a float ring until a whole encoder frame is there; the
// last, short frame is padded with silence after EndInput. Packets are
// stamped in 1 / rate from the bytes produced.
#pragma once

#include <cstdint>
#include <vector>

#include "media/encoders/PacketEncoders.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class LAc3Encoder final : public LPacketAudioEncoder {
 public:
  LAc3Encoder() = default;
  ~LAc3Encoder() override;
  LAc3Encoder(const LAc3Encoder&) = delete;
  LAc3Encoder& operator=(const LAc3Encoder&) = delete;

  // Mono or stereo; false for a rate, channel count or bit rate of 0 or
  // less, or when the encoder refuses them.
  bool Init(int32_t rate, int32_t channels, int32_t kbps);

  bool Write(const float* samples, int64_t frames) override;
  bool EndInput() override;
  bool ReadPacket(LMediaPacket& packet) override;

  // Samples per channel in one packet (1536).
  int32_t FrameSize() const;

 private:
  bool EncodeNextFrame();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool inputEnded_ = false;
  bool drained_ = false;
  std::vector<float> ring_;
  int64_t ringRead_ = 0;
  int64_t ringFilled_ = 0;
  int64_t bytesPerSecond_ = 0;
  int64_t totalBytes_ = 0;
};
