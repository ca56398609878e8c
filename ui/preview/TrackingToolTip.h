// A tracking tooltip: one "tooltips_class32" window that its owner places
// at a screen point with a text, made on first use and destroyed when the
// pointer leaves what it describes.
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct LTrackingToolTip {
  PlatformWindow tip = 0;
  PlatformWindow owner = 0;
};

// Shows the text at the screen point (creating the window owned by owner
// on first use; a new text replaces the old one). False when the window
// could not be made.
bool ShowTrackingToolTip(LTrackingToolTip& tooltip, PlatformWindow owner, const char16_t* text, int32_t x, int32_t y);
// The text shown now into buffer (count characters); false without a tip.
bool GetTrackingToolTipText(const LTrackingToolTip& tooltip, char16_t* buffer, int32_t count);
void DestroyTrackingToolTip(LTrackingToolTip& tooltip);
