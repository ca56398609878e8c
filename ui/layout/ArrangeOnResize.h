// Arranges a window's root box over its client area on every WM_SIZE
// (unless minimised), for windows that have no sizer of their own to call
// Layout.
#pragma once

class LWindow;

// Appends the WM_SIZE node; false when out of memory.
bool ArrangeRootBoxOnResize(LWindow* window);
