// The crash signal handlers, seen from forked children that crash.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/CrashSignals.h"

namespace {

// The handler receives only the crash facts, so the pipe's write end reaches it through this
// global, set in the child after the fork.
int g_reportFd = -1;

// Uses only write and _exit, which are async-signal-safe. The struct can travel as raw bytes
// because both ends are the same program. Status 42 tells a handled crash from a failed install
// (3) and from a crash function that returned (4).
void ReportAndExit(const LPlatformCrash& crash) {
  ssize_t ignored = write(g_reportFd, &crash, sizeof crash);
  (void)ignored;
  _exit(42);
}

// The sanitizers are kept out so that the store itself faults instead of being caught by an
// inserted check.
__attribute__((no_sanitize("address", "undefined"), noinline)) void WriteToLowAddress() {
  *reinterpret_cast<volatile int*>(uintptr_t{8}) = 1;
}

// Recurses until the stack runs out (the depth check only hides the
// endless recursion from the compiler).
__attribute__((noinline)) int Recurse(volatile char* previous, long depth) {
  // A frame of at least 4096 bytes uses up the stack in few calls. Reading frame[100] after the
  // inner call keeps the frame alive, so the recursion cannot become a loop.
  volatile char frame[4096];
  frame[0] = previous ? previous[0] : 1;
  if (depth < 0) return frame[0];
  return Recurse(frame, depth + 1) + frame[100];
}

// Runs crash() in a forked child with the handlers installed; the facts the
// handler saw and the child's exit status.
bool CrashInChild(void (*crash)(), LPlatformCrash* seen, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    g_reportFd = fds[1];
    if (!PlatformInstallCrashSignals(ReportAndExit)) _exit(3);
    crash();
    _exit(4);
  }
  // The parent must drop its write end before reading: a child that dies without reporting then
  // gives end of file, and read returns 0 instead of blocking forever.
  close(fds[1]);
  ssize_t got = read(fds[0], seen, sizeof *seen);
  close(fds[0]);
  waitpid(child, status, 0);
  // A short or failed read means the handler did not deliver its facts, whatever the exit status
  // says.
  return got == static_cast<ssize_t>(sizeof *seen);
}

}  // namespace

TEST(CrashSignals, AFaultReachesTheHandlerWithItsAddressAndRegisters) {
  LPlatformCrash seen{};
  int status = 0;
  ASSERT_TRUE(CrashInChild(WriteToLowAddress, &seen, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42);
  EXPECT_EQ(seen.signal, SIGSEGV);
  EXPECT_EQ(seen.faultAddress, 8u);
  EXPECT_NE(seen.instructionPointer, 0u);
  EXPECT_EQ(seen.registers[REG_RIP], seen.instructionPointer);
  EXPECT_EQ(PlatformClassifyCrash(seen), LCrashKind::kAccessViolation);
}

TEST(CrashSignals, AStackOverflowIsReportedFromTheAlternateStack) {
  LPlatformCrash seen{};
  int status = 0;
  // An ordinary handler would need the very stack that has just run out.
  ASSERT_TRUE(CrashInChild([] { Recurse(nullptr, 0); }, &seen, &status));
  EXPECT_EQ(seen.signal, SIGSEGV);
  EXPECT_EQ(PlatformClassifyCrash(seen), LCrashKind::kStackOverflow);
}

TEST(CrashSignals, AnAbortAndAnIllegalInstructionAreCaught) {
  LPlatformCrash seen{};
  int status = 0;
  ASSERT_TRUE(CrashInChild([] { std::abort(); }, &seen, &status));
  EXPECT_EQ(seen.signal, SIGABRT);
  EXPECT_EQ(PlatformClassifyCrash(seen), LCrashKind::kOther);
  // On x86 the trap is an undefined instruction, hence SIGILL.
  ASSERT_TRUE(CrashInChild([] { __builtin_trap(); }, &seen, &status));
  EXPECT_EQ(seen.signal, SIGILL);
  EXPECT_EQ(PlatformClassifyCrash(seen), LCrashKind::kIllegalInstruction);
}

// Feeds made-up facts to the classifier, without crashing. The second case faults at 0x7ffbfff8, 8
// bytes below the stack pointer 0x7ffc0000, and counts as a stack overflow; the first faults at
// 0x10, far from the stack, and is a plain access violation. The code matters as much as the
// signal: SIGFPE splits three ways, and a SIGSEGV sent by a process is no fault.
TEST(CrashSignals, Classification) {
  struct Case {
    int signal;
    int code;
    uint64_t fault;
    uint64_t sp;
    LCrashKind kind;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0x10, 0x7ffc0000, LCrashKind::kAccessViolation},
      {SIGSEGV, SEGV_ACCERR, 0x7ffbfff8, 0x7ffc0000, LCrashKind::kStackOverflow},
      {SIGBUS, BUS_ADRERR, 0x1000, 0x7ffc0000, LCrashKind::kAccessViolation},
      {SIGFPE, FPE_INTDIV, 0, 0x7ffc0000, LCrashKind::kIntDivideByZero},
      {SIGFPE, FPE_FLTDIV, 0, 0x7ffc0000, LCrashKind::kFltDivideByZero},
      {SIGFPE, FPE_FLTOVF, 0, 0x7ffc0000, LCrashKind::kOther},
      {SIGILL, ILL_ILLOPN, 0, 0x7ffc0000, LCrashKind::kIllegalInstruction},
      {SIGSEGV, SI_USER, 0, 0x7ffc0000, LCrashKind::kOther},  // sent by kill
  };
  for (const Case& c : cases) {
    LPlatformCrash crash{};
    crash.signal = c.signal;
    crash.code = c.code;
    crash.faultAddress = c.fault;
    crash.stackPointer = c.sp;
    EXPECT_EQ(PlatformClassifyCrash(crash), c.kind) << c.signal << " " << c.code;
  }
}
