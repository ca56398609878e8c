/*
 * Subclasses a button so that its picture is deleted along with it. The window procedure being
 * replaced is kept as a property of the window, and the new one forwards messages to it, undoing
 * the subclassing on WM_DESTROY.
 */
#include "ui/control/ButtonPictures.h"

#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr const char16_t* kOldProc = u"OCb";

int64_t ButtonBitmapCleanupWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto previous = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldProc));
  if (message == WM_DESTROY) {
    if (previous) {
      // Both asked before either is cleared: a button holds one picture.
      PlatformGdiObject pictures[2] = {};
      uint64_t kinds[2] = {IMAGE_BITMAP, IMAGE_ICON};
      for (int i = 0; i < 2; ++i)
        pictures[i] = static_cast<PlatformGdiObject>(PlatformCallWindowProc(previous, w, BM_GETIMAGE, kinds[i], 0));
      for (int i = 0; i < 2; ++i)
        if (pictures[i]) {
          // The button gives the picture up before the object is deleted, so it does not keep a
          // dead handle.
          PlatformCallWindowProc(previous, w, BM_SETIMAGE, kinds[i], 0);
          PlatformDeleteObject(pictures[i]);
        }
    }
    PlatformRemoveProp(w, kOldProc);
    if (previous) PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
  }
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0;
}

}  // namespace

void InstallButtonBitmapCleanup(PlatformWindow button) {
  // The property doubles as the installed mark: a second install would save the cleanup procedure
  // as its own predecessor and forward to itself without end.
  if (!button || PlatformGetProp(button, kOldProc)) return;
  PlatformSetProp(button, kOldProc,
                  PlatformSetWindowLong(button, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ButtonBitmapCleanupWndProc)));
}
