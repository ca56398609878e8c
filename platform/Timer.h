// Timers on message targets: a periodic timer makes a timer message for its
// target's thread each time its period has passed, delivered once the queue
// holds nothing else that matches (missed periods are not made up). With a
// timer procedure, dispatching the message calls that procedure.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

inline constexpr uint32_t kMessageTimer = 0x0113;
// Shorter periods run at this one, so a timer never keeps a thread busy.
inline constexpr uint32_t kTimerMinimumMs = 10;

// Called on the target's thread with the target, kMessageTimer, the timer's
// id and the tick count (milliseconds, 32 bits).
using PlatformTimerProc = void (*)(PlatformTarget target, uint32_t message, uint64_t timerId,
                                   uint32_t tick);

// Starts the timer (target, id), or restarts it with the new period and
// procedure (null: the target's own procedure gets the message, wparam = id).
// The first message comes one period from now. False when the target is gone.
bool PlatformSetTimer(PlatformTarget target, uint64_t timerId, uint32_t periodMs,
                      PlatformTimerProc proc);
// False when there was no such timer.
bool PlatformKillTimer(PlatformTarget target, uint64_t timerId);

// Test seam: the millisecond clock timers are measured on (null restores the
// monotonic clock). Waits still time out on the real clock.
using PlatformTimerClock = uint64_t (*)();
void PlatformSetTimerClockForTesting(PlatformTimerClock clock);
