// LLpcmEncoder: the Blu-ray LPCM audio encoder: float samples become
// packets of 2880 bytes of big-endian 24-bit samples behind a 4-byte
// header, as the M2TS writer carries them.
#pragma once

#include <cstdint>

#include "export/jobs/AudioEncoder.h"
#include "export/jobs/StreamPacket.h"

class LLpcmEncoder final : public LAudioEncoder {
 public:
  static constexpr int kPayloadBytes = 2880;

  LLpcmEncoder() = default;
  ~LLpcmEncoder() override;
  LLpcmEncoder(const LLpcmEncoder&) = delete;
  LLpcmEncoder& operator=(const LLpcmEncoder&) = delete;

  // 48000, 96000 or 192000 Hz with 1 or 2 channels; false otherwise or when
  // the sample ring cannot be allocated.
  bool Configure(int32_t sampleRate, int32_t channels);

  // False when the ring (one second of samples) has no room for them all.
  bool EncodeSamples(const float* samples, int64_t frames) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;

 private:
  float* ring_ = nullptr;
  uint64_t ringCapacity_ = 0;  // values
  uint64_t ringStart_ = 0;
  uint64_t ringCount_ = 0;
  int32_t sampleRate_ = 0;
  int32_t bitsPerSample_ = 0;
  int32_t bytesPerSecond_ = 0;
  uint8_t channels_ = 0;
  bool finish_ = false;
  bool frameHeaders_ = false;
  uint8_t packet_[4 + kPayloadBytes] = {};
  int64_t bytePosition_ = 0;
};
