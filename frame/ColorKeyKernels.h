// Applying a colour key to an image of any 8-bit or 16-bit RGB layout. The
// key itself (the keying effect's settings) is reached through LColorKey,
// which sees BGRA pixels only; each kernel turns its layout into BGRA for
// the key and packs the key's answer back.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The per-pixel contract of a key: for a BGRA source pixel it writes 0 into
// all four destination bytes when the pixel is keyed out, copies the
// source when it is far from the key, and otherwise writes only the
// destination's alpha (the soft band), leaving its colour bytes alone.
class LColorKey {
 public:
  virtual void KeyPixel(const uint8_t source[4], uint8_t destination[4]) const = 0;

 protected:
  ~LColorKey() = default;
};

// In place; 0 done, 2 for an image that is not valid or of another layout.
// BGRA32 keys each pixel in place. RGBA32 keys it with R and B exchanged
// into a scratch starting 0, 0, 0, 255 (soft-band pixels come back black
// with the lowered alpha). BGR24, RGB565 and RGB555 key an opaque pixel
// into a black scratch and keep its colour only (RGB555 keeps bit 15 as it
// was); ARGB1555 keys with alpha 255 or 0 from bit 15 and sets bit 15 from
// the keyed alpha.
int32_t ApplyColorKeyBgra32(const LColorKey& key, LImageBuffer& image);
int32_t ApplyColorKeyRgba32(const LColorKey& key, LImageBuffer& image);
int32_t ApplyColorKeyBgr24(const LColorKey& key, LImageBuffer& image);
int32_t ApplyColorKeyRgb565(const LColorKey& key, LImageBuffer& image);
int32_t ApplyColorKeyArgb1555(const LColorKey& key, LImageBuffer& image);
int32_t ApplyColorKeyRgb555(const LColorKey& key, LImageBuffer& image);
// The kernel of the image's format (0, 5, 1, 2, 3, 4); 2 for any other.
int32_t ApplyColorKey(const LColorKey& key, LImageBuffer& image);
