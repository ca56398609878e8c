#include "platform/ReadableHandle.h"

#include <new>

#include "platform/Internal.h"

PlatformHandle PlatformCreateReadableHandle(int fd) {
  if (fd < 0) return nullptr;
  auto* handle = new (std::nothrow) LPlatformWaitable;
  if (!handle) return nullptr;
  // The waits poll the descriptor and never read it; data and the end of the
  // stream both count as signalled.
  handle->kind = LPlatformWaitable::Kind::kReadable;
  handle->fd = fd;
  return handle;
}
