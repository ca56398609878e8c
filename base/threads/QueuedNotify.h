// LQueuedNotifyDataHandler: a hidden window of the thread that made it, to
// which worker threads hand results back. Any thread posts a copy of up to
// 50000 bytes with a code (or a bare code); the owning thread's message loop
// calls the handler's OnNotify with them.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

inline constexpr uint64_t kQueuedNotifyMaxBytes = 50000;
// A heap block {uint64 size; size bytes} in lparam, the code in wparam.
inline constexpr uint32_t kNotifyDataMessage = kMessageUser;
// A bare code in wparam; lparam is handed on as the size argument.
inline constexpr uint32_t kNotifyCodeMessage = kMessageUser + 1;

class LQueuedNotifyDataHandler {
 public:
  // Creates the window on the calling thread; Window() is 0 when that failed.
  LQueuedNotifyDataHandler();
  // Frees the blocks still queued for the window without calling OnNotify
  // and destroys the window; other messages of the thread (a quit message
  // among them) stay queued. Runs on the owning thread, after every worker
  // that posts here has stopped.
  virtual ~LQueuedNotifyDataHandler();
  LQueuedNotifyDataHandler(const LQueuedNotifyDataHandler&) = delete;
  LQueuedNotifyDataHandler& operator=(const LQueuedNotifyDataHandler&) = delete;

  // On the owning thread: the code and the posted bytes, or null data and
  // the message's lparam as size for a bare code. The data belongs to the
  // message and is freed when OnNotify returns.
  virtual void OnNotify(uint32_t code, const void* data, uint64_t size) = 0;

  // Delivers at once (on the owning thread) what is already queued for this
  // window; a quit message met on the way is put back and ends the delivery.
  void DeliverPending();

  PlatformTarget Window() const { return window; }

 private:
  PlatformTarget window = 0;
};

// Copies the data into a heap block and posts it with the code. Nothing
// happens for null data, more than 50000 bytes, a missing window or a failed
// allocation; a failed post frees the block. The sender is not told.
void PostQueuedNotifyData(LQueuedNotifyDataHandler* handler, uint32_t code, const void* data, uint64_t size);
// The same to a window handle a worker holds (0: nothing is posted).
void PostNotifyBlock(PlatformTarget window, uint32_t code, const void* data, uint64_t size);
// A notification without data; false when the window is gone.
bool PostNotifyCode(PlatformTarget window, uint32_t code, int64_t value);

// Dispatches at once, on the calling thread, the target's messages in the
// range that are already queued; a quit message met on the way is put back
// and ends the delivery.
void DeliverQueuedMessages(PlatformTarget target, uint32_t minMessage, uint32_t maxMessage);
