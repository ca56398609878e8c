/*
 * Unpacks the new client width and height from the low and high words of the WM_SIZE lparam and
 * hands them to the window's Layout at 0, 0.
 */
#include "ui/layout/ArrangeOnResize.h"

#include "ui/window/WindowBase.h"

namespace {

int64_t ArrangeOnSize(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  if (args->wparam == SIZE_MINIMIZED) return 0;
  auto* owner = static_cast<LWindow*>(window);
  owner->Layout(0, 0, static_cast<int32_t>(args->lparam & 0xFFFF), static_cast<int32_t>((args->lparam >> 16) & 0xFFFF));
  return 0;
}

}  // namespace

bool ArrangeRootBoxOnResize(LWindow* window) {
  return window && window->AddMessageHandler(WM_SIZE, &ArrangeOnSize, 0, 0, 0);
}
