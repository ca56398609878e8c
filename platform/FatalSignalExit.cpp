/*
 * Ends a crashing process from the signal handler itself, with an exit code kept in an atomic.
 */
#include "platform/FatalSignalExit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<int> g_exitCode{1};

void ExitNow(int) { _exit(g_exitCode.load(std::memory_order_relaxed)); }

}  // namespace

bool PlatformExitOnCrashSignals(int exitCode) {
  g_exitCode.store(exitCode);
  struct sigaction action {};
  action.sa_handler = ExitNow;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  // ok is tested last, so one failed install does not skip the remaining signals.
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS}) ok = sigaction(sig, &action, nullptr) == 0 && ok;
  return ok;
}
