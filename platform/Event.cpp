#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <new>

#include "platform/Internal.h"

namespace {

bool IsEvent(PlatformHandle h) {
  return h && h->fd >= 0 &&
         (h->kind == LPlatformWaitable::Kind::kManualEvent || h->kind == LPlatformWaitable::Kind::kAutoEvent);
}

}  // namespace

PlatformHandle PlatformCreateEvent(bool manualReset, bool initiallySignalled) {
  int fd = eventfd(initiallySignalled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return nullptr;
  auto* event = new (std::nothrow) LPlatformWaitable;
  if (!event) {
    close(fd);
    return nullptr;
  }
  event->kind = manualReset ? LPlatformWaitable::Kind::kManualEvent : LPlatformWaitable::Kind::kAutoEvent;
  event->fd = fd;
  return event;
}

bool PlatformSetEvent(PlatformHandle event) {
  // The counter only grows; a reset or a consuming wait reads it back to zero,
  // so setting a signalled event leaves one signal, as it should.
  return IsEvent(event) && SignalWaitable(event->sync, event->fd);
}

bool PlatformResetEvent(PlatformHandle event) {
  if (!IsEvent(event)) return false;
  DrainEventFd(event->fd);
  return true;
}

bool PlatformIsEventSet(PlatformHandle event) {
  if (!IsEvent(event)) return false;
  pollfd fd = {event->fd, POLLIN, 0};
  if (poll(&fd, 1, 0) != 1 || !(fd.revents & POLLIN)) return false;
  event->sync->load(std::memory_order_acquire);
  return true;
}
