#include "ui/dark/DarkTheme.h"

bool ApplyDarkThemeToChild(PlatformWindow child, int64_t param) {
  (void)child, (void)param;
  return true;
}

int64_t DarkBackgroundHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  (void)window, (void)args, (void)data;
  return 0;
}

int64_t DarkControlColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  (void)window, (void)args, (void)data;
  return 0;
}

void KeepBalloonTipOnControl(LWindowBase* window) { (void)window; }

void ShowMenuItemTip(LWindowBase* window, uint32_t itemId) { (void)window, (void)itemId; }
