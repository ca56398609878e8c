// LProcessAudioEncoder: the LAudioEncoder face of an encoder program
// (LAudioEncoderProcess): float samples become 16-bit PCM for the program,
// its frames come back as packets timed by the sample count.
#pragma once

#include <cstdint>

#include "export/encoders/AudioEncoderProcess.h"
#include "export/jobs/AudioEncoder.h"

class LProcessAudioEncoder : public LAudioEncoder {
 public:
  // Takes the process (which must not have failed).
  LProcessAudioEncoder(LAudioEncoderProcess* process, int32_t rate, int32_t channels);
  ~LProcessAudioEncoder() override;

  bool EncodeSamples(const float* samples, int64_t frames) override;
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;

  LAudioEncoderProcess* Process() { return process_; }

 private:
  bool Collect(bool wait);

  LAudioEncoderProcess* process_;
  int32_t rate_;
  int32_t channels_;
  LPacketBuffer frames_;   // the frames read and not yet handed out, one after the other
  LPacketBuffer lengths_;  // their lengths (uint32 each)
  uint64_t nextFrame_ = 0;
  uint64_t nextByte_ = 0;
  int64_t packetsOut_ = 0;
  uint8_t* frame_ = nullptr;  // the frame being read
  bool failed_ = false;
};
