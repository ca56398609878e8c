#include "platform/SessionEndSignal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "platform/Thread.h"

namespace {

std::mutex g_lock;
// The self-pipe stays open for the life of the process, so a handler that
// runs while the watcher stops never writes to a descriptor reused for
// something else.
int g_pipe[2] = {-1, -1};
PlatformHandle g_watcher = nullptr;
PlatformTarget g_target = 0;
uint32_t g_message = 0;
uint64_t g_wparam = 0;
struct sigaction g_previousTerm;
struct sigaction g_previousHup;

constexpr char kStopByte = 0;

void OnSignal(int signal) {
  int saved = errno;
  char byte = static_cast<char>(signal);
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

uint32_t Watch(void*) {
  PlatformSetCurrentThreadName("SessionEnd");
  for (;;) {
    pollfd wait{g_pipe[0], POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) return 1;
    char byte = 0;
    ssize_t n = read(g_pipe[0], &byte, 1);
    if (n == 1 && byte == kStopByte) return 0;
    if (n == 1) PlatformPostMessage(g_target, g_message, g_wparam, 0);
  }
}

}  // namespace

bool PlatformStartSessionEndSignals(PlatformTarget target, uint32_t message, uint64_t wparam) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_watcher) return false;
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  // A full pipe must never block a handler: the watcher is told already.
  fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
  char stale;
  int flags = fcntl(g_pipe[0], F_GETFL);
  fcntl(g_pipe[0], F_SETFL, flags | O_NONBLOCK);
  while (read(g_pipe[0], &stale, 1) == 1) {
  }
  fcntl(g_pipe[0], F_SETFL, flags);
  g_target = target;
  g_message = message;
  g_wparam = wparam;
  g_watcher = PlatformCreateThread(Watch, nullptr, false, nullptr);
  if (!g_watcher) return false;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &g_previousTerm);
  sigaction(SIGHUP, &action, &g_previousHup);
  // The signals may have been blocked by whoever started us.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  return true;
}

void PlatformRaiseSessionEnd() {
  if (g_pipe[1] >= 0) OnSignal(SIGHUP);
}

void PlatformStopSessionEndSignals() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_watcher) return;
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  sigaction(SIGHUP, &g_previousHup, nullptr);
  char byte = kStopByte;
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  PlatformWaitForHandle(g_watcher, kPlatformInfinite);
  PlatformCloseHandle(g_watcher);
  g_watcher = nullptr;
  g_target = 0;
}
