#include "ui/dark/DarkTheme.h"

#include "ui/dark/DarkThemeWalk.h"

bool ApplyDarkThemeToChild(PlatformWindow child, int64_t param) {
  (void)param;
  // The installers of each control kind give their dark look; until they
  // come, choosing one changes nothing but the walk's own marks.
  (void)DarkInstallerFor(child);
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
