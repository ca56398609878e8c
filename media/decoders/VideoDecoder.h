// LVideoDecoder: the decoder interface every video decoder of the readers
// implements; it takes the demultiplexers' packets and fills video frames.
#pragma once

#include <cstdint>

#include "media/containers/MediaPacket.h"

class LProgressSink;
struct LVideoFrame;

class LVideoDecoder {
 public:
  virtual ~LVideoDecoder() = default;
  virtual bool SendPacket(LMediaPacket* packet) = 0;
  virtual void Drain() = 0;
  virtual void Flush() = 0;
  // Fills the frame; false when none is ready (the caller feeds more packets).
  virtual bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) = 0;

  // The decoder's expected time of the next frame when it knows one, else
  // the last time + 1000 / rate (truncated), or + 33 without a usable rate.
  int64_t NextFrameTime(double frameRate, int64_t lastTime) const;

 protected:
  int64_t nextFrameTime_ = -1;  // ms; -1 none
};
