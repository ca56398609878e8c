/*
 * Catches fatal signals, copies the crashed thread's state into a plain record and gives it to one
 * registered function. The signal handler fills the record from the signal details and the saved
 * machine context, calls the function, then restores the default action so that the signal still
 * takes its course. Classification reads the record alone. The function pointer is an atomic
 * shared by installation, handler and removal: it is stored before the first signal is hooked and
 * cleared after the last is unhooked.
 */
#include "platform/CrashSignals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Thread.h"

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A fault this close to the stack pointer is the stack running out.
constexpr uint64_t kStackOverflowReach = 65536;
constexpr uint32_t kMainThreadAltStack = 0x8000;

std::atomic<PlatformCrashHandler> g_handler{nullptr};

void OnCrashSignal(int signal, siginfo_t* info, void* context) {
  int savedErrno = errno;
  LPlatformCrash crash{};
  crash.signal = signal;
  crash.code = info ? info->si_code : 0;
  crash.faultAddress = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
  crash.threadId = static_cast<uint32_t>(syscall(SYS_gettid));
  if (auto* uc = static_cast<ucontext_t*>(context)) {
    // Bounded by both arrays, so neither the record nor the context is overrun if their counts
    // differ.
    for (int i = 0; i < LPlatformCrash::kRegisterCount && i < NGREG; ++i) {
      crash.registers[i] = static_cast<uint64_t>(uc->uc_mcontext.gregs[i]);
    }
    crash.instructionPointer = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    crash.stackPointer = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
  }
  if (PlatformCrashHandler handler = g_handler.load(std::memory_order_acquire)) handler(crash);

  // Pass the signal on: with the default action restored, a fault happens
  // again when the instruction is retried, and a sent signal is sent again
  // (it arrives once this handler has returned).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A code of 0 or less marks a signal sent by a process, which no retried instruction would
  // repeat. The signal is blocked while its handler runs, so raise leaves it pending until the
  // return.
  if (crash.code <= 0 || signal == SIGABRT) raise(signal);
  errno = savedErrno;
}

}  // namespace

LCrashKind PlatformClassifyCrash(const LPlatformCrash& crash) {
  if (crash.code <= 0 && crash.signal != SIGABRT) return LCrashKind::kOther;  // sent, not a fault
  switch (crash.signal) {
    case SIGSEGV: {
      // Subtracting the smaller from the larger keeps the unsigned distance from wrapping. With
      // the stack pointer at 0x20000, a fault at 0x1FFF8 is 8 bytes away and counts as overflow;
      // one at 0x8000 is 98304 away and does not.
      uint64_t distance = crash.faultAddress > crash.stackPointer ? crash.faultAddress - crash.stackPointer
                                                                  : crash.stackPointer - crash.faultAddress;
      return crash.stackPointer != 0 && distance < kStackOverflowReach ? LCrashKind::kStackOverflow
                                                                        : LCrashKind::kAccessViolation;
    }
    case SIGBUS:
      return LCrashKind::kAccessViolation;
    case SIGILL:
      return LCrashKind::kIllegalInstruction;
    case SIGFPE:
      if (crash.code == FPE_INTDIV) return LCrashKind::kIntDivideByZero;
      if (crash.code == FPE_FLTDIV) return LCrashKind::kFltDivideByZero;
      return LCrashKind::kOther;
    default:
      return LCrashKind::kOther;
  }
}

bool PlatformInstallCrashSignals(PlatformCrashHandler handler) {
  g_handler.store(handler, std::memory_order_release);
  PlatformSetThreadStackGuarantee(kMainThreadAltStack);
  struct sigaction action {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  // The sigaction call stands before "&& ok" so that a failure does not stop the remaining signals
  // from being hooked.
  for (int signal : kCrashSignals) ok = sigaction(signal, &action, nullptr) == 0 && ok;
  return ok;
}

void PlatformRemoveCrashSignals() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal : kCrashSignals) sigaction(signal, &fallback, nullptr);
  g_handler.store(nullptr, std::memory_order_release);
}

void PlatformWriteCrashLine(const char* text) {
  if (!text) return;
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void PlatformRemoveFileAtCrash(const char* nativePath) {
  if (nativePath && nativePath[0]) unlink(nativePath);
}

void PlatformEndProcessAtCrash(int exitCode) { _exit(exitCode); }
