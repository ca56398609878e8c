/*
 * Keeps a note control attached to the lower edge of a button by wrapping the button's window
 * procedure. The procedure finds the note through properties on the button, which have to be set
 * elsewhere; if the dialog or note is missing, nothing is moved.
 */
#include "ui/dark/DarkInstallers.h"

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "ui/window/WindowBase.h"

namespace {

// SubclassControl uses the same property name by default, so one control can't carry both
// subclasses.
constexpr const char16_t* kOldProc = u"OldWndProc";
constexpr const char16_t* kDialogParent = u"DialogParent";
constexpr const char16_t* kControlId = u"ControlId";
constexpr const char16_t* kSubControlId = u"SubControlId";

// The note goes right under the button, as wide as it.
void PlaceNote(PlatformWindow button) {
  auto dialog = static_cast<PlatformWindow>(PlatformGetProp(button, kDialogParent));
  if (!dialog) return;
  PlatformWindow note = PlatformGetDlgItem(dialog, static_cast<int32_t>(PlatformGetProp(button, kSubControlId)));
  if (!note) return;
  LRect r;
  PlatformGetWindowRect(button, &r);
  LPoint topLeft{r.left, r.bottom};
  PlatformScreenToClient(dialog, &topLeft);
  LRect noteRect;
  PlatformGetWindowRect(note, &noteRect);
  // The note keeps its own height: a button from (20,40) to (220,70) puts a note 15 high at
  // (20,70), 200 wide.
  PlatformMoveWindow(note, topLeft.x, topLeft.y, r.Width(), noteRect.Height(), true);
}

}  // namespace

int64_t CommandLinkEmulationProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(button, kOldProc));
  int64_t answer = old ? PlatformCallWindowProc(old, button, message, wparam, lparam)
                       : PlatformDefWindowProc(button, message, wparam, lparam);
  // The old procedure has already run, so PlaceNote reads the button's new rectangle.
  if (message == WM_WINDOWPOSCHANGED || message == WM_MOVE || message == WM_SIZE) PlaceNote(button);
  if (message == WM_DESTROY) {
    if (old) PlatformSetWindowLong(button, GWLP_WNDPROC, reinterpret_cast<int64_t>(old));
    for (const char16_t* name : {kOldProc, kDialogParent, kControlId, kSubControlId}) PlatformRemoveProp(button, name);
  }
  return answer;
}
