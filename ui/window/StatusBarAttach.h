// Attaching the dark status bar to a window: the bar's control is made in
// the window, subclassed dark, and the window draws its owner-drawn parts.
#pragma once

class LStatusBar;
class LWindowBase;

// False when the control could not be made or subclassed.
bool AttachStatusBar(LStatusBar* bar, LWindowBase* window);
