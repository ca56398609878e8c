// The clock a player keeps time by: the performance counter in milliseconds
// (32 bits) and the thread's wait on its stop event. Tests put in a clock of
// their own so that timing follows the media, not a busy machine.
#pragma once

#include <cstdint>

class LThread;

class LPlayerClock {
 public:
  virtual ~LPlayerClock() = default;
  virtual uint32_t NowMs();
  // Waits ms on the thread's stop event; true when the thread was stopped.
  virtual bool Wait(LThread& thread, uint32_t ms);
};

// The process's clock (performance counter and real waits).
LPlayerClock* SystemPlayerClock();
