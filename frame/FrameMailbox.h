// LFrameMailbox: the latest frame for a display control, kept under a lock
// and announced to the control's thread through a message-only window, so
// that neither the pump nor the interface thread waits for the other.
// LFrameCallbackSink: the frame sink a pump pushes into, handing each frame
// to a mailbox.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/threads/QueuedSignal.h"
#include "frame/FrameSink.h"
#include "frame/ImageBuffer.h"

class LFrameMailbox : public LTQN {
 public:
  LFrameMailbox() = default;

  // Pump side. Packed RGB frames (formats 0 to 9) are swapped in, the caller
  // getting the previous pending buffer back; YUV and indexed frames are
  // converted to a BGRA copy first (on the calling thread, never on the
  // interface thread). Ignored while disabled.
  void Deliver(LImageBuffer& frame);

  // The owner's side: paint from pending while holding lock.
  std::mutex lock;
  LImageBuffer pending;
  LImageBuffer spare;  // the owner's own use
  std::atomic<bool> newFrame{false};
  std::atomic<bool> enabled{true};

  // The owning control replaces this; it runs on the thread that made the mailbox.
  void OnQueuedNotify() override {}

 private:
  void Post();
};

class LFrameCallbackSink final : public LFrameSink {
 public:
  // An invalid format leaves the default one; otherwise the width becomes
  // the height times the display aspect, with square pixels.
  LFrameCallbackSink(LFrameMailbox* mailbox, const LVideoFormat& videoFormat);
  bool PutFrame(const LVideoFrame& frame) override;
  bool IsCallbackSink() override { return true; }

  LFrameMailbox* mailbox;
};

LFrameSinkRef CreateFrameCallbackSinkRef(LFrameMailbox* mailbox, const LVideoFormat& format);
