/*
 * Works out where a dialog has to go for its buttons to lie under the mouse, and moves it there if
 * it still fits inside its topmost window. The callback starts this once the task dialog is
 * created, when its buttons exist and can be measured. Under Wine a dialog that would not fit is
 * centred over that window instead.
 */
#include "ui/window/MessageBoxPlacement.h"

#include <string>
#include <vector>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/WindowClassName.h"
#include "platform/WindowInput.h"
#include "platform/controls/TaskDialog.h"

namespace {

bool CollectButton(PlatformWindow window, int64_t param) {
  char16_t name[16] = {};
  PlatformGetClassName(window, name, 16);
  // The buffer cuts longer class names at 15 characters, which cannot make them equal to "Button".
  if (std::u16string(name) == u"Button") {
    LRect r;
    PlatformGetWindowRect(window, &r);
    reinterpret_cast<std::vector<LRect>*>(param)->push_back(r);
  }
  return true;
}

bool Inside(const LRect& inner, const LRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}  // namespace

bool PlaceDialogUnderMouse(PlatformWindow dialog) {
  std::vector<LRect> buttons;
  PlatformEnumChildWindows(dialog, &CollectButton, reinterpret_cast<int64_t>(&buttons));
  if (buttons.empty()) return false;
  LPoint aim;
  // A single button is aimed at 8 dialog units in from its right edge. With more, the aim is the
  // middle of the gap between the first two found: edges at 180 and 190 give 185.
  if (buttons.size() == 1) {
    LRect dlu{0, 0, 8, 8};
    PlatformMapDialogRect(dialog, &dlu);
    aim.x = buttons[0].right - dlu.Width();
  } else {
    aim.x = (buttons[0].right + buttons[1].left) / 2;
  }
  aim.y = (buttons[0].top + buttons[0].bottom) / 2;
  LPoint cursor;
  if (!PlatformGetCursorPos(&cursor)) return false;
  LRect r;
  PlatformGetWindowRect(dialog, &r);
  // The whole dialog shifts by the distance from aim to cursor. An aim at 185 and a cursor at 500
  // move it 315 to the right.
  const int32_t dx = cursor.x - aim.x, dy = cursor.y - aim.y;
  const LRect moved{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  // The top of the chain: owners under Wine, parents elsewhere.
  const bool wine = IsRunningUnderWine();
  PlatformWindow top = dialog;
  // The step limit ends the walk even if the chain does not.
  for (int32_t guard = 0; guard < 64; ++guard) {
    PlatformWindow up = wine ? PlatformGetWindow(top, GW_OWNER) : PlatformGetParent(top);
    if (!up) break;
    top = up;
  }
  LRect bounds;
  PlatformGetWindowRect(top, &bounds);
  // When the dialog has nothing above it, top is still the dialog itself and it stays where it is.
  if (top != dialog && Inside(moved, bounds)) {
    PlatformSetWindowPos(dialog, 0, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return true;
  }
  if (wine && top != dialog) {
    const int32_t left = (bounds.left + bounds.right - r.Width()) / 2, up = (bounds.top + bounds.bottom - r.Height()) / 2;
    PlatformSetWindowPos(dialog, 0, left, up, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  return false;
}

int64_t MessageBoxPlacementCallback(PlatformWindow dialog, uint32_t notification, uint64_t, int64_t, int64_t) {
  if (notification != TDN_CREATED || !dialog) return 0;
  if (!PlatformGetParent(dialog)) {
    PlatformShowWindow(dialog, SW_SHOWNORMAL);
    PlatformSetActiveWindow(dialog);
  }
  PlaceDialogUnderMouse(dialog);
  return 0;
}
