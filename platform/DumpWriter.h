// Our own dump format: a text file that records, for another process of
// this user that we may trace, its modules, and for each thread its name,
// registers, call stack (as module and offset) and the bytes at the top of
// its stack. The dump is taken from outside: every thread is stopped with
// ptrace while it is read, then let go.
#pragma once

#include <cstdint>

#include "platform/CrashSignals.h"

inline constexpr int kDumpFormatVersion = 1;

struct LDumpTarget {
  uint32_t processId = 0;
  // The thread the dump is about (crashed or hung); listed first.
  uint32_t focusThreadId = 0;
  // The fuller kind: whole memory map and more stack per thread.
  bool full = false;
  // The crash, when the dump is about one (its registers at the fault).
  const LPlatformCrash* crash = nullptr;
  // A line of text kept in the dump's head (the crash id), UTF-8, or null.
  const char* note = nullptr;
};

// Writes the dump to path (a new file of mode 0600 renamed over the name
// when complete, so a failure leaves no file). Returns 0, or the errno
// value of the step that failed (EPERM or EACCES when the process may not
// be traced, ESRCH when it is gone).
int PlatformWriteProcessDump(const LDumpTarget& target, const char16_t* path);

// While allowed, this process's descendants may trace it even where the
// kernel's Yama module restricts ptrace to ancestors (a helper copy that
// dumps its parent needs that). Off again as soon as the dump is taken.
void PlatformLetDescendantsTrace(bool allow);
