#include "ui/dark/DarkTheme.h"

#include "platform/controls/StandardControls.h"
#include "ui/dark/ComboListScrollBar.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/dark/DarkTrackbar.h"
#include "platform/Dialog.h"

bool ApplyDarkThemeToChild(PlatformWindow child, int64_t param) {
  (void)param;
  // The installers of each control kind give their dark look; until they
  // come, choosing one changes nothing but the walk's own marks, except for
  // the combo lists' dark bar.
  switch (DarkInstallerFor(child)) {
    case LDarkInstaller::kComboBox:
    case LDarkInstaller::kEditableComboBox: {
      // The drop-down list's dark bar comes now; the field's look with the
      // combo's own installer.
      LComboBoxInfo info;
      if (PlatformGetComboBoxInfo(child, &info)) InstallComboListScrollBar(info.list);
      break;
    }
    case LDarkInstaller::kTrackbar: {
      // The trackbar's handler nodes go on the window object it belongs to.
      PlatformWindow parent = PlatformGetParent(child);
      auto* window = reinterpret_cast<LWindowBase*>(PlatformGetWindowLong(parent, DWLP_USER));
      if (window && window->hwnd == parent) DarkThemeTrackbar(window, PlatformGetDlgCtrlID(child));
      break;
    }
    default:
      break;
  }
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
