// Threads over pthreads: creation (optionally suspended) with a waitable
// handle that is signalled when the thread ends, 32-bit thread ids, names,
// best-effort priorities, sleeping and the stack reserve for crash handling.
#pragma once

#include <cstdint>

#include "platform/Waitable.h"

// Priorities as the system names them; others between -15 and 15 are clamped.
inline constexpr int kThreadPriorityIdle = -15;
inline constexpr int kThreadPriorityLowest = -2;
inline constexpr int kThreadPriorityBelowNormal = -1;
inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityAboveNormal = 1;
inline constexpr int kThreadPriorityHighest = 2;
inline constexpr int kThreadPriorityTimeCritical = 15;

using PlatformThreadProc = uint32_t (*)(void* argument);

// Starts proc(argument) on a new thread with the default stack size; when
// suspended, the thread waits for PlatformResumeThread before calling proc.
// Returns the handle (signalled once proc has returned) and stores the new
// thread's id in *threadId when given; null when no thread could be made.
PlatformHandle PlatformCreateThread(PlatformThreadProc proc, void* argument, bool suspended,
                                    uint32_t* threadId);
// Lets a suspended thread run; false when it was not suspended.
bool PlatformResumeThread(PlatformHandle thread);
// The id of the thread behind a handle, 0 for a bad handle.
uint32_t PlatformGetThreadId(PlatformHandle thread);
// The exit code proc returned; false while the thread still runs.
bool PlatformGetExitCodeThread(PlatformHandle thread, uint32_t* exitCode);

// The calling thread's id (the kernel's thread id, never 0).
uint32_t PlatformCurrentThreadId();

// Priorities are applied as the thread's nice value where the system allows
// it (raising above normal usually needs privileges); the priority asked for
// is remembered and reported back either way, so lending a priority to
// another thread works the same on every system.
bool PlatformSetThreadPriority(PlatformHandle thread, int priority);
int PlatformGetThreadPriority(PlatformHandle thread);
bool PlatformSetCurrentThreadPriority(int priority);
int PlatformGetCurrentThreadPriority();

// Names the calling thread for debuggers and process listings; the system
// keeps at most 15 bytes, so longer names are cut.
void PlatformSetCurrentThreadName(const char* name);

void PlatformSleep(uint32_t ms);
// Gives up the rest of the time slice.
void PlatformYield();

// Makes sure the calling thread has at least `bytes` of separate stack on
// which a crash handler can still run after a stack overflow (an alternate
// signal stack, released when the thread ends). False when none could be set.
bool PlatformSetThreadStackGuarantee(uint32_t bytes);
