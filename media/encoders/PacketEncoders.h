// The encoder interfaces of the media readers' own encoders: samples or
// pictures in, compressed LMediaPackets out. The export pipeline drives
// them through adapters to its own encoder interfaces.
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LMediaPacket;

class LPacketAudioEncoder {
 public:
  virtual ~LPacketAudioEncoder() = default;
  // frames of interleaved float samples; false when they cannot be taken
  // now (read packets, then write again) or the encoder failed.
  virtual bool Write(const float* samples, int64_t frames) = 0;
  // No more samples follow; what is buffered comes out padded.
  virtual bool EndInput() = 0;
  // The next packet, copied into the packet's own buffer (grown to fit);
  // false when none is ready now, or none will come any more.
  virtual bool ReadPacket(LMediaPacket& packet) = 0;
};

class LPacketVideoEncoder {
 public:
  virtual ~LPacketVideoEncoder() = default;
  // One picture at its time (ms, the buffer's frame time given apart).
  virtual bool WriteFrame(const LImageBuffer& image, int64_t timeMs) = 0;
  virtual bool EndInput() = 0;
  virtual bool ReadPacket(LMediaPacket& packet) = 0;
};
