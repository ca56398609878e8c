// Starting other programs and waiting for them: a plain start, a hidden run
// awaited through a progress sink, and a run whose output is captured in a
// file. Every program gets an argument vector (LStrList, the program first);
// no shell ever reads a command line, so no argument can change what runs.
// A command that would have to be cut to fit the system's limits is refused.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProgressSink;

// The length the arguments would have as one command line: each argument,
// in double quotes when it is empty or holds a blank, one blank between them.
uint64_t CommandLineLength(const LStrList& arguments);

// Starts the program and does not wait for it (it is reaped in the
// background). 32 when it started, 0 when it could not be started or its
// command line passes 519 characters, so callers test it like a shell
// result (greater than 31 is success). The show state places no window here.
int32_t StartProcess(const LStrList& arguments, int32_t showState);

// Runs the program without a window (its standard streams on /dev/null, as
// a hidden console's are nowhere to be seen) in a process group of its own
// and waits through the sink's WaitForHandle: 0 it ended, 1 cancelled, 2
// time-out, or 2 when it could not be started or its command line passes
// 4095 characters. After a time-out the program is left running (and
// reaped when it ends); a cancel ends it and everything it started.
int32_t RunHiddenAndWait(LProgressSink* sink, const LStrList& arguments, uint32_t timeoutMs);

// The same with a time-out of one hour and the program's standard output
// and standard error both written to outputPath (created or emptied, never
// through a symbolic link); command lines up to 16383 characters.
int32_t RunCapturedCommand(LProgressSink* sink, const LStrList& arguments, const char16_t* outputPath);

inline constexpr uint32_t kCapturedCommandTimeoutMs = 3600000;

// What both stand on: output to outputPath when given (else nowhere), and
// the program's exit code in *exitCode when the result is 0.
int32_t RunCommand(LProgressSink* sink, const LStrList& arguments, uint32_t timeoutMs, const char16_t* outputPath,
                   uint32_t* exitCode);

// StartProcess for a program named by one text (a name looked up in PATH, or
// a path): the whole text is the program, never split into arguments. Fits
// the start function that base/system/RegistryHelpers.h takes.
int32_t StartProgramNamed(const char16_t* program, int32_t showState);
