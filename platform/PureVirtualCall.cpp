#include "platform/PureVirtualCall.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<PlatformPureVirtualHandler> g_handler{nullptr};

}  // namespace

void PlatformSetPureVirtualHandler(PlatformPureVirtualHandler handler) {
  g_handler.store(handler, std::memory_order_release);
}

// The run-time calls this through the slot of a pure virtual function. Our
// definition takes the place of the C++ library's in any program that links
// this file (that is, registers a handler).
extern "C" void __cxa_pure_virtual() {
  static const char kMessage[] = "pure virtual method called\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  PlatformPureVirtualHandler handler = g_handler.load(std::memory_order_acquire);
  if (!handler) std::abort();
  handler();
  _exit(3);
}
