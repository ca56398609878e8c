// The dark theme's entry points that the window base calls: the walk that
// themes a dialog's children at WM_INITDIALOG and the dialog's background
// and colour nodes. Balloon tips and menu tips come with their own work;
// until then those two do nothing.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/WindowBase.h"

// An EnumChildWindows callback that themes one control by its class.
bool ApplyDarkThemeToChild(PlatformWindow child, int64_t param);
// The handler nodes WM_INITDIALOG adds: WM_ERASEBKGND, and the control
// colours (WM_CTLCOLORSTATIC, WM_CTLCOLORDLG, WM_CTLCOLORBTN).
int64_t DarkBackgroundHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t DarkControlColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
// Keeps a window's balloon tip over its control while the window moves.
void KeepBalloonTipOnControl(LWindowBase* window);
// Shows the tip of a menu item chosen with the mouse.
void ShowMenuItemTip(LWindowBase* window, uint32_t itemId);
