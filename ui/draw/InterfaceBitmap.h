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
  // buffer or a size below 1. Formats other than BGRA32 are converted.
  bool CreateFromImageBuffer(const LImageBuffer& buffer);
  // Each colour channel times alpha / 255, once after loading.
  void PrepareForAlphaBlend();
  // At its own size, or stretched; nothing for an empty holder.
  void AlphaBlendTo(PlatformDc dc, int32_t x, int32_t y) const;
  void AlphaBlendStretch(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height) const;

  PlatformGdiObject bitmap() const { return bitmap_; }
  void Replace(PlatformGdiObject bitmap);

 protected:
  PlatformGdiObject bitmap_ = 0;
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

// Draws the bitmap at (0, 0) of the DC (stretched into x, 0, width, height)
// with its light grey (192, 192, 192) pixels left out.
void DrawTransparentBitmap(PlatformGdiObject bitmap, PlatformDc dc);
void DrawTransparentBitmapStretched(PlatformGdiObject bitmap, PlatformDc dc, int32_t x, int32_t width, int32_t height);
