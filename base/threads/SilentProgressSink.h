// The progress sink of work that runs without a progress window: it never
// asks to stop, shows nothing, and its waits only wait.
#pragma once

#include "base/threads/ProgressSink.h"

class LSilentProgressSink : public LProgressSink {
 public:
  LSilentProgressSink() = default;
  ~LSilentProgressSink() = default;

  bool IsCancelled() override;
  // Sleeps the whole time: 0.
  LWaitResult WaitMs(uint32_t ms) override;
  // 0 when the handle (one of the set's handles) was signalled, else 2; an
  // empty set waits the time out.
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override;
  LWaitResult WaitForHandles(LHandleSet* set, uint32_t ms) override;
};
