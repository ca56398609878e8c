// Stack walks over libunwind: the calling thread's own stack, and the stack
// of a thread of another process that is stopped under ptrace (the dump
// writer's). Both give program counters, innermost first; callers write
// them as module and offset (platform/ModuleMap.h), never as addresses.
#pragma once

#include <cstdint>

// The calling thread's frames, starting with the caller of this function
// (the walker's own frame is left out): up to max program counters, their
// number returned; -1 when the unwinder cannot be used.
int PlatformWalkCallingThread(uint64_t* pcs, int max);

// The frames of thread tid, which the caller has stopped with ptrace:
// up to max program counters, their number returned (the walk ends early at
// a frame the unwinder cannot step past); -1 when the unwinder cannot attach
// to the thread. signalFrames, when given, gets a bit per frame (up to 64)
// that is set for a signal handler's return frame.
int PlatformWalkStoppedThread(uint32_t tid, uint64_t* pcs, int max, uint64_t* signalFrames);

// The same walk starting from given registers (platform/CrashSignals.h's
// LPlatformCrash::registers, taken at a crash of that thread) instead of
// where the thread stands now: the stack as it was when it crashed.
int PlatformWalkStoppedThreadFrom(uint32_t tid, const uint64_t* registers, uint64_t* pcs, int max);
