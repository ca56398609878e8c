#include "ui/window/ScreenFormats.h"

#include "frame/ImageFormat.h"
#include "frame/PixelFormat.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/ScreenUtilities.h"

namespace {

// The bits per pixel of a small bitmap made for the display.
int32_t DisplayBitsPerPixel() {
  PlatformDc display = PlatformCreateDisplayDc();
  if (!display) return 0;
  int32_t bits = 0;
  if (PlatformGdiObject bitmap = PlatformCreateCompatibleBitmap(display, 10, 10)) {
    LBitmapFacts facts;
    if (PlatformGetBitmapFacts(bitmap, &facts)) bits = facts.bitsPerPixel;
    PlatformDeleteObject(bitmap);
  }
  PlatformDeleteDc(display);
  return bits;
}

}  // namespace

bool MakeScreenImageFormat(LImageFormat* format, int32_t index) {
  if (!format) return false;
  int32_t pixel = kPixelNone;
  switch (DisplayBitsPerPixel()) {
    case 32: pixel = kPixelBgra32; break;
    case 24: pixel = kPixelBgr24; break;
    case 16: pixel = kPixelArgb1555; break;
    default: break;
  }
  const LRect r = GetMonitorRect(index);
  *format = LImageFormat(pixel, r.right - r.left, r.bottom - r.top);
  return pixel != kPixelNone;
}

bool GetMonitorScale(PlatformMonitor monitor, double* scaleX, double* scaleY) {
  LMonitorInfo info;
  if (!PlatformGetMonitorInfo(monitor, &info)) return false;
  // The layer places windows in the monitor's own pixels: its current mode
  // is its rectangle, so a scale other than 1 never arises here.
  const int32_t width = info.monitor.right - info.monitor.left;
  const int32_t height = info.monitor.bottom - info.monitor.top;
  const int32_t modeWidth = width, modeHeight = height;
  if (width != 0 && scaleX) *scaleX = static_cast<double>(modeWidth) / width;
  if (height != 0 && scaleY) *scaleY = static_cast<double>(modeHeight) / height;
  return true;
}
