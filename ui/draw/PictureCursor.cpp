/*
 * Turns a picture into an image cursor from two bitmaps of one size: the premultiplied colours and
 * a mask derived from their alpha. The handle the caller held is destroyed and zeroed before the
 * picture is examined, so a failure leaves no cursor rather than the former one.
 */
#include "ui/draw/PictureCursor.h"

#include "frame/ImageBuffer.h"
#include "platform/ImageCursor.h"
#include "ui/draw/InterfaceBitmap.h"

bool CreateCursorFromImageBuffer(uint32_t* cursor, const LImageBuffer& buffer) {
  if (!cursor) return false;
  if (*cursor) PlatformDestroyImageCursor(*cursor);
  *cursor = 0;
  if (!buffer.IsValid()) return false;
  LBitmap color;
  if (!color.CreateFromImageBuffer(buffer)) return false;
  color.PrepareForAlphaBlend();
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(color.bitmap(), &facts) || !facts.bits) return false;
  uint8_t* maskBits = nullptr;
  PlatformGdiObject mask = PlatformCreateDibSection(facts.width, facts.height, &maskBits);
  if (!mask || !maskBits) {
    // A handle can come back without pixel memory; it still has to be deleted.
    if (mask) PlatformDeleteObject(mask);
    return false;
  }
  // The mask shows the pixels whose alpha is not 0.
  for (int32_t y = 0; y < facts.height; ++y) {
    const uint8_t* alpha = facts.bits + facts.stride * y + 3;
    uint8_t* m = maskBits + facts.stride * y;
    for (int32_t x = 0; x < facts.width; ++x, m += 4) {
      const uint8_t shade = alpha[4 * x] ? 0 : 0xFF;
      m[0] = m[1] = m[2] = shade;
      m[3] = 0xFF;
    }
  }
  *cursor = PlatformCreateImageCursor(color.bitmap(), mask, 1, 22);
  // Deleted whether or not a cursor came out of the call.
  PlatformDeleteObject(mask);
  return *cursor != 0;
}
