// The window of an element pop-up (a drop-down's list): a borderless
// pop-up owned by the host's window whose one "LPC" control carries the
// pop-up's element host, shown at a screen rectangle without taking the
// activation. Closing only hides it, so a choice made inside its own
// messages never destroys the window under them; it goes with its owner
// object.
#pragma once

#include <cstdint>

#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

class LElementHost;

inline constexpr int32_t kPopupHostItem = 100;

class LElementPopupWindow : public LWindow {
 public:
  explicit LElementPopupWindow(LElementHost* shown) : host(shown) {}
  ~LElementPopupWindow() override;
  LElementPopupWindow(const LElementPopupWindow&) = delete;
  LElementPopupWindow& operator=(const LElementPopupWindow&) = delete;
  void OnInitDialog() override;

  // Makes the window on first use and shows it at the rectangle.
  bool Show(PlatformWindow owner, const LFloatRect& screenRect);
  void Hide();
  bool Shown() const;

  LElementHost* host;
  bool attached = false;
};
