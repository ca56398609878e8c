// The switch by which a preview window goes full screen over a monitor and
// comes back to exactly where it was, the main window's menu hidden
// meanwhile.
#pragma once

#include <cstdint>

#include "platform/Menu.h"
#include "platform/Window.h"

struct LFullScreenState {
  // Does nothing when already full screen.
  void Enter(const LRect& monitor);
  // Only when full screen and a window is set.
  void Leave();

  PlatformWindow window = 0;
  LRect saved{};
  bool fullScreen = false;
  PlatformWindow mainWindow = 0;
  PlatformMenu savedMenu = 0;
  int64_t savedStyle = 0;
  int64_t savedExStyle = 0;
};
