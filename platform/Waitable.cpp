/*
 * Waits on several handles at once by polling their descriptors, with room for one extra event
 * descriptor and one display descriptor after them. A wait returns the index of the first ready
 * entry in array order, and both added descriptors report the index just past the handles.
 * Readiness from poll is only a hint for an auto-reset event: several waiters can wake, and the
 * one whose read empties the counter gets the signal.
 */
#include "platform/Waitable.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/Clock.h"
#include "platform/Internal.h"

// The descriptor must be non-blocking, or the read after the last signal would hang.
bool DrainEventFd(int fd) {
  eventfd_t value = 0;
  bool any = false;
  // Non-blocking: reads the whole counter at once, EAGAIN when it was zero.
  while (eventfd_read(fd, &value) == 0) any = any || value != 0;
  return any;
}

bool SignalEventFd(int fd) { return eventfd_write(fd, 1) == 0; }

bool SignalWaitable(std::atomic<uint64_t>* sync, int fd) {
  // Raised before the descriptor is signalled, to pair with the acquire load in the wait: the
  // woken thread sees what the signaller wrote earlier.
  sync->fetch_add(1, std::memory_order_release);
  return SignalEventFd(fd);
}

namespace {

// Takes the signal of an auto-reset event; false when another waiter got it first.
bool ConsumeAutoEvent(int fd) {
  eventfd_t value = 0;
  while (eventfd_read(fd, &value) != 0) {
    if (errno != EINTR) return false;
  }
  return value != 0;
}

}  // namespace

uint32_t PlatformWaitForHandlesAndFd(const PlatformHandle* handles, uint32_t count, int extraFd,
                                     uint32_t ms) {
  return PlatformWaitForHandlesAndFds(handles, count, extraFd, -1, ms);
}

uint32_t PlatformWaitForHandlesAndFds(const PlatformHandle* handles, uint32_t count, int extraFd, int displayFd,
                                      uint32_t ms) {
  if (count > kPlatformMaxWaitHandles || (count == 0 && extraFd < 0) || (count && !handles)) {
    return kPlatformWaitFailed;
  }
  pollfd fds[kPlatformMaxWaitHandles + 2];
  for (uint32_t i = 0; i < count; ++i) {
    if (!handles[i] || handles[i]->fd < 0) return kPlatformWaitFailed;
    fds[i] = {handles[i]->fd, POLLIN, 0};
  }
  uint32_t total = count;
  if (extraFd >= 0) fds[total++] = {extraFd, POLLIN, 0};
  const uint32_t displayIndex = total;
  if (displayFd >= 0) fds[total++] = {displayFd, POLLIN, 0};

  const bool forever = ms == kPlatformInfinite;
  // A fixed end time keeps interrupted polls and lost auto-reset signals from lengthening the
  // wait.
  const uint64_t deadline = forever ? 0 : PlatformTickCount64() + ms;
  for (;;) {
    int timeout = -1;
    if (!forever) {
      uint64_t now = PlatformTickCount64();
      uint64_t left = now >= deadline ? 0 : deadline - now;
      // A longer wait is taken in pieces; the deadline check sends it round again.
      timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    int ready = poll(fds, total, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kPlatformWaitFailed;
    }
    for (uint32_t i = 0; i < total && ready > 0; ++i) {
      short events = fds[i].revents;
      if (!events) continue;
      if (events & POLLNVAL) return kPlatformWaitFailed;
      // Tested before the next case: without an extra descriptor, displayIndex equals count, and
      // the drain would run on extraFd -1.
      if (displayFd >= 0 && i == displayIndex) return kPlatformWaitObject0 + count;  // left for its reader
      if (i == count) {  // the extra descriptor
        DrainEventFd(extraFd);
        return kPlatformWaitObject0 + count;
      }
      // Only auto-reset events are used up here; other kinds are not read and stay signalled for
      // further waiters.
      if (handles[i]->kind != LPlatformWaitable::Kind::kAutoEvent || ConsumeAutoEvent(fds[i].fd)) {
        handles[i]->sync->load(std::memory_order_acquire);
        return kPlatformWaitObject0 + i;
      }
      // Another waiter took this auto-reset signal: look further, then wait again.
    }
    // With ms = 0 the descriptors are still polled once before this returns.
    if (!forever && PlatformTickCount64() >= deadline) return kPlatformWaitTimeout;
  }
}

uint32_t PlatformWaitForHandles(const PlatformHandle* handles, uint32_t count, uint32_t ms) {
  if (count == 0) return kPlatformWaitFailed;
  return PlatformWaitForHandlesAndFd(handles, count, -1, ms);
}

uint32_t PlatformWaitForHandle(PlatformHandle handle, uint32_t ms) {
  return PlatformWaitForHandles(&handle, 1, ms);
}

void PlatformCloseHandle(PlatformHandle handle) {
  if (!handle) return;
  if (handle->kind == LPlatformWaitable::Kind::kThread) {
    // The record owns the exit descriptor and lives until the thread ends too.
    ReleaseThreadRecord(handle->thread);
  } else if (handle->kind == LPlatformWaitable::Kind::kProcess) {
    // Must come before the delete below, since the record is reached through the handle.
    ReleaseProcessRecord(handle);
  } else if (handle->kind == LPlatformWaitable::Kind::kReadable) {
    // The descriptor belongs to whoever made the handle.
  } else if (handle->fd >= 0) {
    close(handle->fd);
  }
  delete handle;
}
