// Crash signals: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// that run on the thread's alternate signal stack (so a stack overflow can
// still be reported) and hand what the signal tells to one function.
#pragma once

#include <cstdint>

// What the kernel said about the crash, in the crashed thread.
struct LPlatformCrash {
  int signal;
  int code;  // the signal's si_code
  uint64_t faultAddress;
  uint64_t instructionPointer;
  uint64_t stackPointer;
  uint32_t threadId;
  // The general registers at the crash in the kernel's x86-64 order (r8 ...
  // r15, rdi, rsi, rbp, rbx, rdx, rax, rcx, rsp, rip, eflags, cs/gs/fs,
  // err, trapno, oldmask, cr2).
  static constexpr int kRegisterCount = 23;
  uint64_t registers[kRegisterCount];
};

enum class LCrashKind {
  kAccessViolation,     // SIGSEGV, SIGBUS
  kStackOverflow,       // SIGSEGV close to the stack pointer
  kIllegalInstruction,  // SIGILL
  kIntDivideByZero,     // SIGFPE, integer division
  kFltDivideByZero,     // SIGFPE, floating-point division
  kOther,               // SIGABRT, other SIGFPE codes, signals sent by a process
};
LCrashKind PlatformClassifyCrash(const LPlatformCrash& crash);

// Called on the crashed thread inside the signal handler: only
// async-signal-safe work belongs here. When it returns, the signal takes
// its default course (the process ends with it).
using PlatformCrashHandler = void (*)(const LPlatformCrash& crash);

// Installs the handlers (and an alternate stack on the calling thread when
// it has none); false when one could not be installed. Other threads get
// their alternate stacks from platform/Thread.h.
bool PlatformInstallCrashSignals(PlatformCrashHandler handler);
// Restores the default handling of the five signals.
void PlatformRemoveCrashSignals();

// Writes text to standard error with one system call (async-signal-safe).
void PlatformWriteCrashLine(const char* text);

// Removes a file by its Linux path with one system call (async-signal-safe).
void PlatformRemoveFileAtCrash(const char* nativePath);
// Ends the process at once with the code, running no exit handlers.
[[noreturn]] void PlatformEndProcessAtCrash(int exitCode);
