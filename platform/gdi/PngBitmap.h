// Images of the program's resources, drawn by us: a PNG (an RCDATA or
// BITMAP resource of the generated asset tables) made into a DIB section
// of premultiplied 32-bit pixels, as menus, buttons and icons take them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/Gdi.h"

// 0 for bytes that are not a PNG.
PlatformGdiObject PlatformLoadPngBitmap(const uint8_t* data, size_t size);
// The BITMAP resource of the id, else the RCDATA one; 0 when neither is a
// PNG.
PlatformGdiObject PlatformLoadBitmapResource(int32_t id);
