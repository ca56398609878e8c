// Where framework windows open: the placement a window saved to its
// settings section ("Maximized", "X", "Y", "Width", "Height", written by
// LWindowBase::SavePlacement) restored, dialogs centred on their parent or
// the screen, and moves kept inside the desktop.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// Places the window from its section. Defaults (dw x dh, centred in the
// primary monitor's work area, never larger than it) stand in for missing
// values; stored sizes are kept as they are. A window whose parent is on
// another monitor is centred there at the default size; a stored rectangle
// that meets no monitor's work area is centred on the primary monitor.
void RestorePlacement(PlatformWindow window, const char16_t* section, int32_t defaultWidth, int32_t defaultHeight);

// Centres the window on its parent inside the parent monitor's work area
// (a window wider than the area starts at its left edge); on the screen
// when it has no parent or the parent is minimised.
void CenterOnParent(PlatformWindow window);
// Centres the window on the primary screen (at 10, 10 when larger), then
// clamps it to the screen.
void CenterOnScreen(PlatformWindow window);
// Moves and sizes the window with repaint; with clamp the rectangle is
// first cut to the screen's size and moved inside it.
void MoveWindowClamped(PlatformWindow window, int32_t x, int32_t y, int32_t width, int32_t height, bool clamp);
// Sizes the window so that its client area has the size, at the position,
// clamped to the screen.
void SetClientRectPos(PlatformWindow window, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);
// The same at the current position, not clamped; with and without repaint.
void SetClientSize(PlatformWindow window, int32_t clientWidth, int32_t clientHeight);
void SetClientSizeNoRedraw(PlatformWindow window, int32_t clientWidth, int32_t clientHeight);
// Takes the window out of the topmost band without moving or sizing it.
void SetNotTopmost(PlatformWindow window);
