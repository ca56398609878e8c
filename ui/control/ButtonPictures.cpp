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
      if (auto bitmap = static_cast<PlatformGdiObject>(PlatformCallWindowProc(previous, w, BM_GETIMAGE, IMAGE_BITMAP, 0)))
        PlatformDeleteObject(bitmap);
      PlatformCallWindowProc(previous, w, BM_SETIMAGE, IMAGE_BITMAP, 0);
    }
    PlatformRemoveProp(w, kOldProc);
    if (previous) PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
  }
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : 0;
}

}  // namespace

void InstallButtonBitmapCleanup(PlatformWindow button) {
  if (!button || PlatformGetProp(button, kOldProc)) return;
  PlatformSetProp(button, kOldProc,
                  PlatformSetWindowLong(button, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ButtonBitmapCleanupWndProc)));
}
