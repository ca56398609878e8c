// Waitable handles: one opaque handle type for everything a thread can wait
// on (events, thread exit, later process exit and sockets), and the waits on
// one handle or on up to 64 handles at once with a time-out.
#pragma once

#include <cstdint>

struct LPlatformWaitable;
// Null means "no handle". Handles are closed with PlatformCloseHandle.
using PlatformHandle = LPlatformWaitable*;

// A time-out of this value waits without limit.
inline constexpr uint32_t kPlatformInfinite = 0xFFFFFFFF;
// At most this many handles in one wait.
inline constexpr uint32_t kPlatformMaxWaitHandles = 64;

// Results of the waits: kPlatformWaitObject0 + i when handle i was signalled
// (the lowest such index), the time-out code, or the failure code (bad
// arguments, a null or closed handle).
inline constexpr uint32_t kPlatformWaitObject0 = 0;
inline constexpr uint32_t kPlatformWaitTimeout = 0x102;
inline constexpr uint32_t kPlatformWaitFailed = 0xFFFFFFFF;

// Waits until any of count handles (1..64) is signalled or ms milliseconds
// have passed. Waiting on an auto-reset event that is signalled consumes its
// signal; manual-reset events and thread exits stay signalled.
uint32_t PlatformWaitForHandles(const PlatformHandle* handles, uint32_t count, uint32_t ms);
uint32_t PlatformWaitForHandle(PlatformHandle handle, uint32_t ms);

// Releases the handle. A thread handle may be closed while the thread runs
// (the thread carries on, detached). Null is ignored.
void PlatformCloseHandle(PlatformHandle handle);
