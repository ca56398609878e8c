// The progress sink of work that runs on a window's own thread: every
// question and every wait first takes the window's waiting messages, and a
// wait wakes for new ones, so the window stays alive while the work runs.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "platform/Waitable.h"

class LPumpingProgressSink : public LProgressSink {
 public:
  bool IsCancelled() override { return PumpMessages(); }
  LWaitResult WaitMs(uint32_t ms) override;
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
  // Takes every waiting message; true when cancelled or the window is gone.
  virtual bool PumpMessages() = 0;

 protected:
  LPumpingProgressSink() = default;
  ~LPumpingProgressSink() = default;

 private:
  LWaitResult Wait(const PlatformHandle* handles, uint32_t count, uint32_t ms);
};
