// Interface bitmaps: holders of 32-bit DIB sections loaded from the
// program's resources or made from image buffers, premultiplied once for
// AlphaBlend, with a greyed copy for disabled buttons (LStateBitmap).
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

struct LImageBuffer;

class LBitmap {
 public:
  LBitmap() = default;
  virtual ~LBitmap();
  LBitmap(const LBitmap&) = delete;
  LBitmap& operator=(const LBitmap&) = delete;

  // The resource of that id (by LoadFromResource).
  virtual bool LoadById(int32_t id);
  // The RCDATA picture of that id decoded and scaled smoothly to width x
  // height; false for a missing resource, a failed decode or a size below 1.
  virtual bool LoadResourceImage(int32_t id, int32_t width, int32_t height);
  // The BITMAP resource of that id (already premultiplied as loaded).
  virtual bool LoadFromResource(int32_t id);

  // The buffer's pixels as they are (straight alpha); false for an empty
  // buffer or a size below 1. BGR24 rows make an opaque 24-bit bitmap;
  // formats other than BGRA32 and BGR24 are converted to BGRA32.
  bool CreateFromImageBuffer(const LImageBuffer& buffer);
  // The icon's pixels (an icon without any alpha takes its shape from its
  // mask); false when the icon has no pixels.
  bool CreateFromIcon(PlatformGdiObject icon);
  // 32 bits: each colour channel times alpha / 255, once. 8 bits: the
  // light grey (192, 192, 192) of the palette becomes transparent and every
  // other colour opaque, in 32 bits. 24 bits stay as they are.
  void PrepareForAlphaBlend();
  // At its own size, or stretched; nothing for an empty holder.
  void AlphaBlendTo(PlatformDc dc, int32_t x, int32_t y) const;
  void AlphaBlendStretch(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height) const;

  PlatformGdiObject bitmap() const { return bitmap_; }
  // Takes a premultiplied 32-bit bitmap (or 0).
  void Replace(PlatformGdiObject bitmap);
  // The depth the pixels came in: 8 (a palette), 24 or 32.
  int32_t bitsPerPixel() const { return bitsPerPixel_; }

 protected:
  PlatformGdiObject bitmap_ = 0;
  int32_t bitsPerPixel_ = 32;
  bool premultiplied_ = true;
};

// Loads pictures from RCDATA (straight alpha, premultiplied here) before
// BITMAP resources.
class LAlphaBitmap : public LBitmap {
 public:
  bool LoadResourceImage(int32_t id, int32_t width, int32_t height) override;
  bool LoadFromResource(int32_t id) override;
};

// Loads once (a held image makes later loads succeed at once) and keeps a
// greyed, half-transparent copy for the disabled state.
class LStateBitmap : public LAlphaBitmap {
 public:
  ~LStateBitmap() override;
  bool LoadById(int32_t id) override;
  bool LoadResourceImage(int32_t id, int32_t width, int32_t height) override;
  bool LoadFromResource(int32_t id) override;
  // grey = 0.3 R + 0.59 G + 0.11 B of each pixel at half its alpha.
  void MakeDisabledImage();
  // Both images copied to cx x cy (cx at least 2).
  void Resize(int32_t cx, int32_t cy);
  PlatformGdiObject disabled() const { return disabled_; }

 private:
  PlatformGdiObject disabled_ = 0;
};

// The row size of a bottom-up bitmap of the width in the pixel format: a
// multiple of 4 bytes; the planar YUV formats (11 to 13) count the width.
int64_t DwordAlignedStride(int32_t width, int32_t pixelFormat);

// Draws the bitmap at (0, 0) of the DC (stretched into x, 0, width, height)
// with its light grey (192, 192, 192) pixels left out.
void DrawTransparentBitmap(PlatformGdiObject bitmap, PlatformDc dc);
void DrawTransparentBitmapStretched(PlatformGdiObject bitmap, PlatformDc dc, int32_t x, int32_t width, int32_t height);
