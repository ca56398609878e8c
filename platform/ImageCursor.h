// Cursors made from pixels. Their ids lie above the standard cursor ids and
// PlatformSetCursor takes them alike; the display draws them in colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

inline constexpr uint32_t kImageCursorFirstId = 0x10000;

// The colour bitmap's pixels where the mask is black, nothing where it is
// white (both bitmaps of one size; the colour premultiplied, as every
// bitmap is). Ids are never reused; 0 on failure.
uint32_t PlatformCreateImageCursor(PlatformGdiObject color, PlatformGdiObject mask, int32_t hotX, int32_t hotY);
// False for an id that is not a live image cursor.
bool PlatformDestroyImageCursor(uint32_t cursor);

struct LImageCursorPixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  std::vector<uint32_t> argb;  // premultiplied, rows top-down
};
// A copy of a live image cursor's pixels (any thread).
bool PlatformGetImageCursor(uint32_t cursor, LImageCursorPixels* out);
