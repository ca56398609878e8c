#include "platform/ImageCursor.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex g_cursorLock;
std::map<uint32_t, LImageCursorPixels> g_cursors;
uint32_t g_nextCursor = kImageCursorFirstId;

}  // namespace

uint32_t PlatformCreateImageCursor(PlatformGdiObject color, PlatformGdiObject mask, int32_t hotX, int32_t hotY) {
  LBitmapFacts colorFacts, maskFacts;
  if (!PlatformGetBitmapFacts(color, &colorFacts) || !PlatformGetBitmapFacts(mask, &maskFacts) || !colorFacts.bits ||
      !maskFacts.bits || colorFacts.width != maskFacts.width || colorFacts.height != maskFacts.height ||
      colorFacts.width < 1 || colorFacts.height < 1)
    return 0;
  LImageCursorPixels made;
  made.width = colorFacts.width;
  made.height = colorFacts.height;
  made.hotX = hotX;
  made.hotY = hotY;
  made.argb.resize(static_cast<size_t>(made.width) * static_cast<size_t>(made.height));
  for (int32_t y = 0; y < made.height; ++y) {
    const uint8_t* c = colorFacts.bits + colorFacts.stride * y;
    const uint8_t* m = maskFacts.bits + maskFacts.stride * y;
    for (int32_t x = 0; x < made.width; ++x) {
      uint32_t pixel = 0;
      if (m[4 * x] == 0) std::memcpy(&pixel, c + 4 * x, 4);
      made.argb[static_cast<size_t>(y) * static_cast<size_t>(made.width) + static_cast<size_t>(x)] = pixel;
    }
  }
  std::lock_guard<std::mutex> hold(g_cursorLock);
  const uint32_t id = g_nextCursor++;
  g_cursors.emplace(id, std::move(made));
  return id;
}

bool PlatformDestroyImageCursor(uint32_t cursor) {
  std::lock_guard<std::mutex> hold(g_cursorLock);
  return g_cursors.erase(cursor) != 0;
}

bool PlatformGetImageCursor(uint32_t cursor, LImageCursorPixels* out) {
  std::lock_guard<std::mutex> hold(g_cursorLock);
  auto found = g_cursors.find(cursor);
  if (found == g_cursors.end() || !out) return false;
  *out = found->second;
  return true;
}
