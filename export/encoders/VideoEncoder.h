// LVideoEncoder: the interface of the video encoders that the
// encode-and-multiplex step drives: frames in, encoded packets out. An
// asynchronous encoder also hands out an event source that the step waits on.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

struct LVideoFrame;

// The events of an asynchronous encoder.
enum LEncoderEvent : int32_t {
  kEncoderEventNeedInput = 601,
  kEncoderEventOutputReady = 602,
  kEncoderEventDrainComplete = 603,
};
inline constexpr uint32_t kEncoderEventWaitMs = 60000;

// The event side of an asynchronous encoder.
class LEncoderEventWaiter {
 public:
  virtual ~LEncoderEventWaiter() = default;
  // Asks for the next event; false when the encoder refuses.
  virtual bool BeginGetEvent() = 0;
  // Waits up to ms for the event asked for; false on a time-out, else the
  // event's type in *type (the event is taken).
  virtual bool WaitEvent(uint32_t ms, int32_t* type) = 0;
};

class LVideoEncoder {
 public:
  virtual ~LVideoEncoder() = default;
  virtual bool EncodeFrame(const LVideoFrame& frame) = 0;
  // No more frames: what the encoder holds comes out through ReceivePacket.
  virtual bool Drain() = 0;
  // Moves the next packet into *packet (its previous owned buffer is the
  // encoder's to reuse); false when none is ready. The data stays valid
  // until the next call on the encoder.
  virtual bool ReceivePacket(LStreamPacket* packet) = 0;
  virtual bool IsAsync() const = 0;
  // The codec private data the stream starts with (parameter sets); may be empty.
  virtual const uint8_t* CodecPrivate(uint32_t* length) const = 0;
  // The event source of an asynchronous encoder; null for a synchronous one.
  virtual LEncoderEventWaiter* EventWaiter() { return nullptr; }
};
