#include "ui/dark/DarkTheme.h"

#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/ComboListScrollBar.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkComboBox.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkPushButton.h"
#include "ui/dark/DarkStatic.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/dark/DarkTrackbar.h"
#include "ui/dark/DbLevelControl.h"

bool ApplyDarkThemeToChild(PlatformWindow child, int64_t param) {
  (void)param;
  // The handler nodes go on the window object the control belongs to; a
  // grandchild of a plain window has none and is left alone.
  LWindowBase* window = OwningWindowOf(child);
  const LDarkInstaller installer = DarkInstallerFor(child);
  if (!window) return true;
  const int32_t id = PlatformGetDlgCtrlID(child);
  const auto style = static_cast<uint32_t>(PlatformGetWindowLong(child, GWL_STYLE));
  switch (installer) {
    case LDarkInstaller::kCheckBox: DarkThemeCheckBox(window, id); break;
    case LDarkInstaller::kGroupBox: DarkThemeGroupBox(window, id); break;
    case LDarkInstaller::kRadioButton: DarkThemeRadioButton(window, id); break;
    case LDarkInstaller::kButton: DarkThemeButton(window, id); break;
    case LDarkInstaller::kSeparator: DarkThemeSeparator(window, id); break;
    case LDarkInstaller::kLinkStatic:
      DarkThemeStatic(window, id, {WS_CHILD | WS_VISIBLE, 0}, kDarkLinkText, kDarkDialog, kDarkField);
      break;
    case LDarkInstaller::kStatic: {
      const uint32_t align = (style & SS_RIGHT) ? SS_RIGHT : (style & SS_CENTER) ? SS_CENTER : 0;
      DarkThemeStatic(window, id, {WS_CHILD | WS_VISIBLE | align, 0}, kDarkText, kDarkDialog, kDarkField);
      break;
    }
    case LDarkInstaller::kComboBox: DarkThemeComboBox(window, id); break;
    case LDarkInstaller::kEditableComboBox: DarkThemeEditableComboBox(window, id); break;
    case LDarkInstaller::kTrackbar: DarkThemeTrackbar(window, id); break;
    case LDarkInstaller::kMultilineEdit: DarkThemeMultilineEdit(window, id); break;
    case LDarkInstaller::kEdit: DarkThemeEdit(window, id); break;
    case LDarkInstaller::kTabControl: DarkThemeTabControl(window, id); break;
    case LDarkInstaller::kDbEdit: DarkThemeDBEdit(window, id); break;
    default:
      break;
  }
  return true;
}

int64_t DarkBackgroundHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  // The erase message carries the paint's cairo context.
  if (!window || !window->hwnd || !args->wparam) return 0;
  // A window with a background painter of its own paints it itself.
  for (LMessageHandler* node = window->Handlers(); node; node = node->next)
    if (node->message == WM_ERASEBKGND && node->handler != &DarkBackgroundHandler) return 0;
  PlatformDc dc = PlatformCreateDcOverCairo(reinterpret_cast<_cairo*>(args->wparam));
  if (!dc) return 0;
  LRect client;
  PlatformGetClientRect(window->hwnd, &client);
  PlatformFillRect(dc, client, SharedDarkBrush(kDarkDialog));
  PlatformDeleteDc(dc);
  // Erased, so the class's light background does not follow; later erase
  // nodes still run.
  return 2;
}

int64_t DarkControlColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData*) {
  // A child dialog without an owner wears its parent's colours: the
  // window base hands the message up.
  if (window && window->hwnd && (PlatformGetWindowLong(window->hwnd, GWL_STYLE) & WS_CHILD) &&
      !PlatformGetWindow(window->hwnd, GW_OWNER))
    return 0;
  if (args->wparam) PlatformSetBkMode(static_cast<PlatformDc>(args->wparam), TRANSPARENT);
  return static_cast<int64_t>(SharedDarkBrush(kDarkDialog));
}

void KeepBalloonTipOnControl(LWindowBase* window) { (void)window; }

void ShowMenuItemTip(LWindowBase* window, uint32_t itemId) { (void)window, (void)itemId; }
