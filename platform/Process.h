// Child processes: a program started from an argument vector (never through
// a shell) with its standard streams redirected to descriptors, a waitable
// handle that is signalled when it ends, its exit code, ending it or its
// whole process group, and the reaping of every child we start.
#pragma once

#include <cstdint>

#include "platform/Waitable.h"

// What a standard stream of the child is connected to: one of these, or a
// descriptor of ours (>= 0) that the child gets a copy of.
inline constexpr int kChildStreamInherit = -1;  // the parent's own stream
inline constexpr int kChildStreamNull = -2;     // /dev/null
inline constexpr int kChildStreamStdout = -3;   // standard error only: wherever standard output goes

struct LPlatformSpawn {
  // The program and its arguments, UTF-16, ended by a null pointer; the first
  // is the program: a path (with a '/'), or a bare name looked up in the
  // folders of PATH. Every argument reaches the program as it is.
  const char16_t* const* arguments = nullptr;
  int input = kChildStreamNull;
  int output = kChildStreamInherit;
  int error = kChildStreamInherit;
  // The child leads a process group of its own, so that it and whatever it
  // starts can be ended together (PlatformTerminateProcessGroup).
  bool newProcessGroup = true;
};

// Starts the program. The child keeps none of our other descriptors, gets an
// empty signal mask and the default handling of the signals we may ignore,
// and inherits the calling thread's priority. Returns the process handle
// (wait on it with the waits of Waitable.h; close it with
// PlatformCloseHandle at any time) and the process id in *processId when
// given; null when the program could not be started.
PlatformHandle PlatformSpawnProcess(const LPlatformSpawn& spawn, uint32_t* processId);

// The same for a program nobody waits for: started, its handle closed, and
// reaped in the background once it ends. False when it could not be started.
bool PlatformSpawnDetached(const LPlatformSpawn& spawn);

// Exit codes: the code the program exited with; the code given to
// PlatformTerminateProcess* when we ended it; 128 + the signal number when a
// signal ended it otherwise; kProcessExitUnknown when something outside our
// control reaped it.
inline constexpr uint32_t kProcessExitUnknown = 0xFFFFFFFF;
// False while the process runs (or for a bad handle).
bool PlatformGetExitCodeProcess(PlatformHandle process, uint32_t* exitCode);
uint32_t PlatformGetProcessIdOf(PlatformHandle process);

// Ends the process at once (SIGKILL); exitCode is what its exit code reads
// afterwards. False when it had already ended or the handle is bad.
bool PlatformTerminateProcess(PlatformHandle process, uint32_t exitCode);
// Ends every process of the child's process group (it must have been started
// with newProcessGroup); the child itself included.
bool PlatformTerminateProcessGroup(PlatformHandle process, uint32_t exitCode);
