// Small operations controls share: the checked bit of owner-drawn toggle
// buttons kept in their window data, the background colour a control
// paints under its content, whether a window's vertical bar shows, and the
// current cursor.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// Bit 1 of an owner-drawn toggle button's window data is its checked
// state; bit 2 asks for a repaint whatever the state.
inline constexpr int64_t kToggleChecked = 2;
inline constexpr int64_t kToggleForceRepaint = 4;

// Clears the checked bit of the owner's item (and repaints it, without
// erasing) when it is set or a repaint is asked for.
void ClearToggleButton(LWindowBase* owner, int32_t itemId);
// Sets the checked bit to checked when it differs or a repaint is asked
// for, and repaints the item without erasing.
void SetToggleButton(LWindowBase* owner, int32_t itemId, bool checked);
// 0x4B4B4B under the dark theme, the system's button face otherwise.
uint32_t GetControlBackColour(const LWindowBase* owner);
// Whether the window's own vertical bar shows (neither hidden nor off
// screen); false for a window without one.
bool IsVScrollBarShown(PlatformWindow window);
uint32_t GetCurrentCursorHandle();
