// The dark menu bar: a subclass of a top-level window that draws the
// owner-drawn menus of its bar (those BuildMenuFromTable puts there) in
// the dark palette, measures them in the menu font, draws the line under
// the bar and opens a menu by its "&" letter. Each window keeps its own
// previous procedure in its property "OldWndProc", so windows of any
// procedure may be subclassed.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr const char16_t* kMenuBarOldProcProp = u"OldWndProc";
inline constexpr uint32_t kMenuBarFace = 0x404040;
inline constexpr uint32_t kMenuBarHot = 0x5C5C5C;
inline constexpr uint32_t kMenuBarHotFrame = 0x7D7D7D;
inline constexpr uint32_t kMenuBarLine = 0x646464;

int64_t MenuBarWndProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);

// Subclasses the window once; true when it wears the dark bar procedure
// (now or before). False for no window, or one whose "OldWndProc" already
// belongs to another subclass.
bool InstallDarkMenuBar(PlatformWindow window);
