// Ending a process quietly when it crashes: for helper processes, whose
// parent only needs to see them end (a broken pipe) and reports the failure.
#pragma once

// From now on a crash signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS) ends
// the process at once with exitCode, also after a stack overflow (the
// handler runs on the thread's alternate stack when one is set). Other
// signals keep their handling. False when a handler could not be installed.
bool PlatformExitOnCrashSignals(int exitCode);
