/*
 * Registers a window class on the first call and forwards its windows' messages through a pointer
 * kept in user data. WM_CREATE clears that pointer, so a control has to be stored after creation.
 */
#include "ui/control/LpcWindowClass.h"

#include <atomic>

#include "platform/WindowInput.h"
#include "ui/control/Control.h"

void RegisterLpcWindowClass() {
  static std::atomic<bool> registered{false};
  if (registered.load(std::memory_order_acquire)) return;
  LWindowClass lpc;
  lpc.name = kLpcClassName;
  lpc.proc = &LpcWindowProc;
  lpc.style = CS_DBLCLKS;
  lpc.windowExtra = 4;
  // A second registration fails on the taken name, which is what we want.
  PlatformRegisterClass(lpc);
  // Set after the attempt, so a caller that reads true knows registration has already run.
  registered.store(true, std::memory_order_release);
}

int64_t LpcWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_CREATE) {
    PlatformSetWindowLong(window, GWLP_USERDATA, 0);
    return 0;
  }
  auto* control = reinterpret_cast<LControl*>(PlatformGetWindowLong(window, GWLP_USERDATA));
  if (!control) return PlatformDefWindowProc(window, message, wparam, lparam);
  return control->WindowProc(window, message, wparam, lparam);
}
