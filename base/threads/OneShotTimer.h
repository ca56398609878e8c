// Timer clients whose timers fire once: the timer callbacks kill the timer
// before they call the client's OnTimer, so a client that wants ticks starts
// the timer again from OnTimer.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

class LTimer {
 public:
  LTimer() = default;
  // Destroys the hidden window made by Start (on the thread that made it).
  virtual ~LTimer();
  LTimer(const LTimer&) = delete;
  LTimer& operator=(const LTimer&) = delete;

  virtual void OnTimer(uint64_t timerId) = 0;

  // Sets the timer on the client's hidden window, made on first use on the
  // calling thread; the timer fires there once after intervalMs. Starting a
  // running timer again restarts it. False when no window or timer was made.
  bool Start(uint64_t timerId, uint32_t intervalMs);

  // The timer procedure of Start: finds the client in its hidden window,
  // kills the timer and calls OnTimer.
  // Sets the timer on the framework window of the client's timer hook
  // (window) without a procedure, so the timer message goes through that
  // window's handler list. False when the client has no window.
  bool Set(uint64_t timerId, uint32_t intervalMs);

  static void TimerProc(PlatformTarget window, uint32_t message, uint64_t timerId, uint32_t tick);

  // The framework window a window's timer hook serves (set by whoever
  // installs the hook); its timers are killed by OnTimerHookMessage.
  PlatformTarget window = 0;

 private:
  PlatformTarget hiddenWindow = 0;
};

// The timer-message handler of a window's timer hook: kills the timer
// (client's window, timerId from wparam), calls OnTimer and answers true
// (handled).
bool OnTimerHookMessage(LTimer* client, uint64_t timerId);
