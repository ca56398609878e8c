// The two bitmaps behind an icon: its colour pixels and the mask that says
// where it shows, as a program reads them to turn an icon into a bitmap.
#pragma once

#include "platform/gdi/Gdi.h"

struct LIconInfo {
  PlatformGdiObject color = 0;  // premultiplied 32-bit pixels
  PlatformGdiObject mask = 0;   // white where the icon is transparent, black where it shows
};

// New DIB sections the caller deletes; false for a bad icon.
bool PlatformGetIconInfo(PlatformGdiObject icon, LIconInfo* out);
