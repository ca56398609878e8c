// LAudioEncoder: the interface of the audio encoders that the
// encode-and-multiplex step drives: interleaved float samples in, encoded
// packets out.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

class LAudioEncoder {
 public:
  virtual ~LAudioEncoder() = default;
  // frames of interleaved samples; false when they cannot be taken.
  virtual bool EncodeSamples(const float* samples, int64_t frames) = 0;
  // No more samples follow: what is buffered may come out short.
  virtual bool Drain() = 0;
  // The next packet; false when none is ready. The packet's data stays
  // valid until the next call.
  virtual bool ReceivePacket(LStreamPacket* packet) = 0;
  virtual bool Reserved1() { return true; }
  virtual bool Reserved2() { return true; }
};
