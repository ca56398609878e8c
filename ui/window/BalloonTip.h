// Balloon tips at dialog controls: a tracking "tooltips_class32" balloon
// pointing at the control's lower middle, gone on the owner's next move,
// size, click, key or command, or after kBalloonTipLifeMs.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr uint32_t kBalloonTipLifeMs = 15000;

// The balloon an owner shows; one at a time.
struct LBalloonTip {
  PlatformWindow tip = 0;
  PlatformWindow owner = 0;
  PlatformWindow control = 0;
};

// Shows the balloon (replacing one that shows); icon a TTI_* value.
// False when the control or the tip window could not be had.
bool CreateBalloonTip(PlatformWindow owner, LBalloonTip* balloon, int32_t controlId, const char16_t* text,
                      uint64_t icon, const char16_t* title);
// Focuses the control, then shows the balloon on it.
bool ShowBalloonTipOnItem(PlatformWindow owner, LBalloonTip* balloon, int32_t controlId, const char16_t* text,
                          uint64_t icon, const char16_t* title);
void DestroyBalloonTip(LBalloonTip* balloon);
// The balloon for the control pointing at a screen point (replacing one
// that shows); none while the owner is hidden or its top window minimised.
bool ShowBalloonTipAt(PlatformWindow owner, LBalloonTip* balloon, PlatformWindow control, const char16_t* text,
                      int32_t x, int32_t y, const char16_t* title);
