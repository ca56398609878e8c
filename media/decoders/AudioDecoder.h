// LAudioDecoder: the decoder interface every audio decoder of the readers
// implements; it takes the demultiplexers' packets and hands out
// interleaved 32-bit float samples.
#pragma once

#include <cstdint>

#include "media/containers/MediaPacket.h"

// The position a decoder reports when it has no sample to place.
inline constexpr int64_t kNoAudioPosition = INT32_MIN;

class LAudioDecoder {
 public:
  virtual ~LAudioDecoder() = default;
  // True while the decoder wants a packet before it can hand out samples.
  virtual bool NeedsInput() = 0;
  // Takes one packet; the decoder may exchange buffers with the caller's record.
  virtual bool SendPacket(LMediaPacket* packet) = 0;
  // The sample-frame position of the next sample ReadSamples gives.
  virtual int64_t GetPosition() = 0;
  // Up to count floats (all channels, interleaved); 0 when it needs input.
  virtual int64_t ReadSamples(float* out, int64_t count) = 0;
  virtual void Drain() = 0;
  virtual void Flush() = 0;
  virtual int32_t GetSampleRate() = 0;
  virtual int32_t GetChannels() = 0;
};
