#include "platform/Pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

bool PlatformCreatePipe(int* readEnd, int* writeEnd, uint32_t size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  if (size > 0) {
    // The kernel rounds up to pages and caps what an unprivileged process
    // may ask for; the default stays when the request is refused.
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(size > (1u << 20) ? (1u << 20) : size));
  }
  *readEnd = ends[0];
  *writeEnd = ends[1];
  return true;
}

void PlatformClosePipe(int fd) {
  if (fd >= 0) close(fd);
}

bool PlatformPipeBytesAvailable(int readEnd, uint32_t* count) {
  int n = 0;
  if (ioctl(readEnd, FIONREAD, &n) != 0) return false;
  *count = n > 0 ? static_cast<uint32_t>(n) : 0;
  return true;
}

bool PlatformPipeAtEnd(int readEnd) {
  pollfd fd{readEnd, POLLIN, 0};
  if (poll(&fd, 1, 0) != 1) return false;
  uint32_t waiting = 0;
  return (fd.revents & (POLLHUP | POLLERR)) && PlatformPipeBytesAvailable(readEnd, &waiting) && waiting == 0;
}

bool PlatformReadPipe(int readEnd, void* buffer, uint64_t n, uint64_t* done) {
  auto* p = static_cast<char*>(buffer);
  uint64_t got = 0;
  bool ok = true;
  while (got < n) {
    ssize_t r = read(readEnd, p + got, n - got);
    if (r > 0) {
      got += static_cast<uint64_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
      break;
    }
  }
  if (done) *done = got;
  return ok;
}

bool PlatformWritePipe(int writeEnd, const void* data, uint64_t n, uint64_t* done) {
  // SIGPIPE is blocked on this thread for the write and a signal raised by
  // it is taken back, so a vanished reader shows as EPIPE only.
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE);

  const auto* p = static_cast<const char*>(data);
  uint64_t put = 0;
  bool ok = true;
  bool broken = false;
  while (put < n) {
    ssize_t w = write(writeEnd, p + put, n - put);
    if (w > 0) {
      put += static_cast<uint64_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      broken = w < 0 && errno == EPIPE;
      ok = false;
      break;
    }
  }
  if (broken && !wasPending) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (done) *done = put;
  return ok;
}

bool PlatformWaitPipeWritable(int writeEnd, uint32_t ms) {
  // A pipe polls writable while a whole page of its buffer is free, and a
  // write of at most PIPE_BUF (one page here) then goes through at once.
  static_assert(kPipeAtomicWrite <= PIPE_BUF, "writes after the wait must not block");
  pollfd fd{writeEnd, POLLOUT, 0};
  for (;;) {
    int r = poll(&fd, 1, static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
    if (r > 0) return (fd.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    if (r == 0 || errno != EINTR) return false;
  }
}
