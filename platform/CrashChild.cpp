#include "platform/CrashChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/NativePath.h"

extern char** environ;

namespace {

constexpr size_t kStoreBytes = 16384;

char g_store[kStoreBytes];
char* g_argv[kCrashChildMaxArguments + 1];
bool g_prepared = false;

uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

// Makes fd the child's descriptor target (keeping it across exec).
void PlaceDescriptor(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

[[noreturn]] void RunChild(int input, int output) {
  // Descriptors 0 and 1 may be the pipe ends themselves; move them up first.
  int in = input < 3 ? fcntl(input, F_DUPFD_CLOEXEC, 3) : input;
  int out = output < 3 ? fcntl(output, F_DUPFD_CLOEXEC, 3) : output;
  PlaceDescriptor(in, 0);
  PlaceDescriptor(out, 1);
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    for (int fd = 3; fd < 4096; ++fd) close(fd);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(g_argv[0], g_argv, environ);
  _exit(127);
}

bool WriteAll(int fd, const void* data, uint32_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<uint32_t>(put);
  }
  return true;
}

// Reads until the child closes its output; false when it stayed silent too long.
bool DrainUntilEnd(int fd, uint64_t silenceMs) {
  char sink[512];
  uint64_t last = NowMs();
  for (;;) {
    uint64_t quiet = NowMs() - last;
    if (quiet >= silenceMs) return false;
    uint64_t left = silenceMs - quiet;
    pollfd look{fd, POLLIN, 0};
    int ready = poll(&look, 1, left > 1000 ? 1000 : static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    ssize_t got = read(fd, sink, sizeof sink);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
    if (got > 0) last = NowMs();
  }
}

}  // namespace

bool PlatformPrepareCrashChild(const char16_t* const* arguments) {
  g_prepared = false;
  if (!arguments || !arguments[0]) return false;
  size_t used = 0;
  int count = 0;
  for (; arguments[count]; ++count) {
    if (count == kCrashChildMaxArguments) return false;
    if (!WideToNative(arguments[count], g_store + used, kStoreBytes - used)) return false;
    g_argv[count] = g_store + used;
    used += std::strlen(g_store + used) + 1;
  }
  g_argv[count] = nullptr;
  g_prepared = true;
  return true;
}

bool PlatformCrashChildPrepared() { return g_prepared; }

int PlatformRunCrashChild(const void* block, uint32_t size, uint64_t silenceMs) {
  if (!g_prepared) return -1;
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  if (pipe2(toChild, O_CLOEXEC) != 0) return -1;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    CloseQuietly(toChild[0]);
    CloseQuietly(toChild[1]);
    return -1;
  }
  // The raw system call: the C library's fork would run fork handlers,
  // which may take locks the crashed thread holds.
  pid_t pid = static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0));
  if (pid == 0) RunChild(toChild[0], fromChild[1]);
  CloseQuietly(toChild[0]);
  CloseQuietly(fromChild[1]);
  if (pid < 0) {
    CloseQuietly(toChild[1]);
    CloseQuietly(fromChild[0]);
    return -1;
  }
  // Under Yama's ptrace restriction only this child may attach to us.
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);
  // A child that is already gone must not end us with SIGPIPE.
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  // The input stays open while the child works: its end tells the child
  // that this process is gone.
  WriteAll(toChild[1], block, size);
  bool ended = DrainUntilEnd(fromChild[0], silenceMs);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  CloseQuietly(toChild[1]);
  CloseQuietly(fromChild[0]);
  prctl(PR_SET_PTRACER, 0, 0, 0, 0);
  timespec none{};
  while (sigtimedwait(&pipeOnly, nullptr, &none) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!ended || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
