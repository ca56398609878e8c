// The media readers' own encoders (AC-3, MPEG-4 part 2, MPEG-2) as the
// encoders the encode-and-multiplex step drives: each adapter owns its
// encoder and hands its packets on as stream packets.
#pragma once

#include <memory>

#include "export/encoders/VideoEncoder.h"
#include "export/jobs/AudioEncoder.h"

class LPacketAudioEncoder;
class LPacketVideoEncoder;
struct LMediaPacket;

class LPacketAudioEncoderAdapter final : public LAudioEncoder {
 public:
  explicit LPacketAudioEncoderAdapter(std::unique_ptr<LPacketAudioEncoder> encoder);
  ~LPacketAudioEncoderAdapter() override;
  bool EncodeSamples(const float* samples, int64_t frames) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;

 private:
  std::unique_ptr<LPacketAudioEncoder> encoder_;
  std::unique_ptr<LMediaPacket> packet_;
};

class LPacketVideoEncoderAdapter final : public LVideoEncoder {
 public:
  explicit LPacketVideoEncoderAdapter(std::unique_ptr<LPacketVideoEncoder> encoder);
  ~LPacketVideoEncoderAdapter() override;
  bool EncodeFrame(const LVideoFrame& frame) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;
  bool IsAsync() const override { return false; }
  // The streams carry their headers in band.
  const uint8_t* CodecPrivate(uint32_t* length) const override;

 private:
  std::unique_ptr<LPacketVideoEncoder> encoder_;
  std::unique_ptr<LMediaPacket> packet_;
};
