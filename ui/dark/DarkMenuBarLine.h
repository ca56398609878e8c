// The grey line a dark top-level window draws between its menu bar and its
// client area, so the bar does not run into the content.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr uint32_t kDarkMenuBarLine = 0x7D7D7D;

// Window procedure set on a top-level window with a menu bar; the replaced
// one is kept in "OldWndProc".
int64_t DarkMenuBarLineProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
// Subclasses a top-level window that has a menu bar and no other subclass
// ("OldWndProc" taken); true when the line procedure was installed.
bool InstallDarkMenuBarLine(PlatformWindow window);
// The row, in window coordinates, the line is drawn on: the last one above
// the client area for the window's style and menu.
int32_t DarkMenuBarLineRow(PlatformWindow window);
