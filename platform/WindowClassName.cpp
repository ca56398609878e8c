/*
 * Copies a window's class name out under the window lock, cut to fit with its terminator: size 4
 * holds three characters. An unknown window leaves an empty string.
 */
#include "platform/WindowClassName.h"

#include <algorithm>

#include "platform/WindowInternal.h"

int32_t PlatformGetClassName(PlatformWindow window, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !r->windowClass) {
    buffer[0] = 0;
    return 0;
  }
  const std::u16string& name = r->windowClass->name;
  size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int32_t>(n);
}
