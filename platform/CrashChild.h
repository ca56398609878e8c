// A helper copy of the program started from a crash handler. Everything
// that needs memory is prepared at start-up; starting the child, handing it
// a block on its standard input, letting it trace this process and waiting
// for it use only async-signal-safe calls.
#pragma once

#include <cstdint>

inline constexpr int kCrashChildMaxArguments = 8;

// Keeps the child's argument vector (UTF-16; arguments[0] is the program
// path; ended by a null pointer) converted for the system. False when it
// does not fit the fixed store or has more than kCrashChildMaxArguments.
bool PlatformPrepareCrashChild(const char16_t* const* arguments);
bool PlatformCrashChildPrepared();

// Starts the prepared child with the block on its standard input (standard
// error is shared, nothing else is inherited), grants it ptrace over this
// process, reads and drops what it writes to its standard output, and waits
// until it ends. A child silent for silenceMs is killed. Returns its exit
// status (0 to 255), or -1 when it could not be started, was killed or
// died of a signal.
int PlatformRunCrashChild(const void* block, uint32_t size, uint64_t silenceMs);
