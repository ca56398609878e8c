#include "ui/draw/InterfaceBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "platform/gdi/PngBitmap.h"

namespace {

// A copy of the bitmap at another size, box-filtered.
PlatformGdiObject StretchedCopy(PlatformGdiObject source, int32_t width, int32_t height) {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(source, &facts) || width < 1 || height < 1) return 0;
  uint8_t* bits = nullptr;
  PlatformGdiObject copy = PlatformCreateDibSection(width, height, &bits);
  if (!copy) return 0;
  PlatformDc from = PlatformCreateDisplayDc(), to = PlatformCreateDisplayDc();
  PlatformGdiObject oldFrom = PlatformSelectObject(from, source), oldTo = PlatformSelectObject(to, copy);
  PlatformSetStretchBltMode(to, HALFTONE);
  PlatformStretchBlt(to, 0, 0, width, height, from, 0, 0, facts.width, facts.height, SRCCOPY);
  PlatformSelectObject(from, oldFrom);
  PlatformSelectObject(to, oldTo);
  PlatformDeleteDc(from);
  PlatformDeleteDc(to);
  return copy;
}

}  // namespace

LBitmap::~LBitmap() { Replace(0); }

void LBitmap::Replace(PlatformGdiObject bitmap) {
  if (bitmap_ && bitmap_ != bitmap) PlatformDeleteObject(bitmap_);
  bitmap_ = bitmap;
}

bool LBitmap::LoadById(int32_t id) { return LoadFromResource(id); }

bool LBitmap::LoadFromResource(int32_t id) {
  Replace(PlatformLoadBitmapResource(id));
  return bitmap_ != 0;
}

bool LBitmap::LoadResourceImage(int32_t id, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_RCDATA, id, &data, &size)) return false;
  LImageBuffer decoded;
  if (LoadImageFromMemory(decoded, data, size, kMemoryImagePng) == 0 || !decoded.IsValid()) return false;
  LImageBuffer scaled;
  LImageFormat format(decoded.format, width, height);
  format.xPelsPerMeter = decoded.xPelsPerMeter;
  format.yPelsPerMeter = decoded.yPelsPerMeter;
  scaled.Allocate(format);
  if (!scaled.IsValid()) return false;
  ScaleImageSmooth(scaled, decoded);
  return CreateFromImageBuffer(scaled);
}

bool LBitmap::CreateFromImageBuffer(const LImageBuffer& buffer) {
  if (!buffer.IsValid()) return false;
  Replace(0);
  const LImageBuffer* source = &buffer;
  LImageBuffer converted;
  if (buffer.format != kPixelBgra32) {
    converted.Allocate(LImageFormat(kPixelBgra32, buffer.width, buffer.height));
    if (!converted.IsValid() || !converted.ConvertFrom(buffer)) return false;
    source = &converted;
  }
  uint8_t* bits = nullptr;
  PlatformGdiObject made = PlatformCreateDibSection(source->width, source->height, &bits);
  if (!made || !bits) return false;
  // Rows copied as they are; PrepareForAlphaBlend premultiplies.
  const uint8_t* rows = const_cast<LImageBuffer*>(source)->GetBits();
  if (!rows) {
    PlatformDeleteObject(made);
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(source->width) * 4;
  for (int32_t y = 0; y < source->height; ++y)
    std::memcpy(bits + rowBytes * static_cast<size_t>(y), rows + source->stride0 * static_cast<size_t>(y), rowBytes);
  Replace(made);
  return true;
}

void LBitmap::PrepareForAlphaBlend() {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts) || !facts.bits || facts.bitsPerPixel != 32) return;
  for (int32_t y = 0; y < facts.height; ++y) {
    uint8_t* p = facts.bits + facts.stride * y;
    for (int32_t x = 0; x < facts.width; ++x, p += 4) {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * p[3] / 255);
    }
  }
}

void LBitmap::AlphaBlendTo(PlatformDc dc, int32_t x, int32_t y) const {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts)) return;
  AlphaBlendStretch(dc, x, y, facts.width, facts.height);
}

void LBitmap::AlphaBlendStretch(PlatformDc dc, int32_t x, int32_t y, int32_t width, int32_t height) const {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts)) return;
  PlatformDc source = PlatformCreateCompatibleDc(dc);
  PlatformGdiObject old = PlatformSelectObject(source, bitmap_);
  LBlendFunction blend;
  blend.alphaFormat = facts.bitsPerPixel == 32 ? AC_SRC_ALPHA : 0;
  PlatformAlphaBlend(dc, x, y, width, height, source, 0, 0, facts.width, facts.height, blend);
  PlatformSelectObject(source, old);
  PlatformDeleteDc(source);
}

bool LAlphaBitmap::LoadResourceImage(int32_t id, int32_t width, int32_t height) {
  if (!LBitmap::LoadResourceImage(id, width, height)) return false;
  PrepareForAlphaBlend();
  return true;
}

bool LAlphaBitmap::LoadFromResource(int32_t id) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (PlatformFindResource(RT_RCDATA, id, &data, &size)) {
    LImageBuffer decoded;
    if (LoadImageFromMemory(decoded, data, size, kMemoryImagePng) == 0 || !CreateFromImageBuffer(decoded)) {
      Replace(0);
      return false;
    }
    PrepareForAlphaBlend();
    return true;
  }
  // BITMAP resources come premultiplied from the loader.
  return LBitmap::LoadFromResource(id);
}

LStateBitmap::~LStateBitmap() {
  if (disabled_) PlatformDeleteObject(disabled_);
}

bool LStateBitmap::LoadById(int32_t id) { return LoadFromResource(id); }

bool LStateBitmap::LoadResourceImage(int32_t id, int32_t width, int32_t height) {
  if (bitmap_) return true;
  if (!LAlphaBitmap::LoadResourceImage(id, width, height)) return false;
  MakeDisabledImage();
  return true;
}

bool LStateBitmap::LoadFromResource(int32_t id) {
  if (bitmap_) return true;
  if (!LAlphaBitmap::LoadFromResource(id)) return false;
  MakeDisabledImage();
  return true;
}

void LStateBitmap::MakeDisabledImage() {
  if (disabled_) PlatformDeleteObject(disabled_);
  disabled_ = 0;
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts) || !facts.bits || facts.bitsPerPixel != 32) return;
  uint8_t* bits = nullptr;
  disabled_ = PlatformCreateDibSection(facts.width, facts.height, &bits);
  if (!disabled_ || !bits) return;
  for (int32_t y = 0; y < facts.height; ++y) {
    const uint8_t* s = facts.bits + facts.stride * y;
    uint8_t* d = bits + static_cast<size_t>(facts.width) * 4 * static_cast<size_t>(y);
    for (int32_t x = 0; x < facts.width; ++x, s += 4, d += 4) {
      int32_t grey = static_cast<int32_t>(0.3 * s[2] + 0.59 * s[1] + 0.11 * s[0]);
      int32_t alpha = s[3] / 2;
      uint8_t value = static_cast<uint8_t>(grey * alpha / 255);
      d[0] = d[1] = d[2] = value;
      d[3] = static_cast<uint8_t>(alpha);
    }
  }
}

void LStateBitmap::Resize(int32_t cx, int32_t cy) {
  cx = std::max(cx, 2);
  if (PlatformGdiObject copy = StretchedCopy(bitmap_, cx, cy)) Replace(copy);
  if (disabled_) {
    PlatformGdiObject copy = StretchedCopy(disabled_, cx, cy);
    PlatformDeleteObject(disabled_);
    disabled_ = copy;
  }
}

namespace {

// White where the bitmap has the key colour, black elsewhere: the mask the
// xor, and, xor sequence keeps the target under.
PlatformGdiObject KeyMask(const LBitmapFacts& facts) {
  uint8_t* bits = nullptr;
  PlatformGdiObject mask = PlatformCreateDibSection(facts.width, facts.height, &bits);
  if (!mask || !bits) return mask;
  for (int32_t y = 0; y < facts.height; ++y) {
    const uint8_t* s = facts.bits + facts.stride * y;
    uint8_t* d = bits + static_cast<size_t>(facts.width) * 4 * static_cast<size_t>(y);
    for (int32_t x = 0; x < facts.width; ++x, s += 4, d += 4) {
      bool key = s[0] == 0xC0 && s[1] == 0xC0 && s[2] == 0xC0;
      d[0] = d[1] = d[2] = key ? 0xFF : 0;
      d[3] = 0xFF;
    }
  }
  return mask;
}

void TransparentBlit(PlatformGdiObject bitmap, PlatformDc dc, int32_t x, int32_t width, int32_t height, bool stretch) {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap, &facts) || !facts.bits) return;
  PlatformGdiObject mask = KeyMask(facts);
  if (!mask) return;
  PlatformDc image = PlatformCreateCompatibleDc(dc), shape = PlatformCreateCompatibleDc(dc);
  PlatformGdiObject oldImage = PlatformSelectObject(image, bitmap), oldShape = PlatformSelectObject(shape, mask);
  uint32_t oldText = PlatformGetTextColor(dc);
  if (stretch) PlatformSetTextColor(dc, 0);
  for (auto [source, rop] : {std::pair{image, SRCINVERT}, std::pair{shape, SRCAND}, std::pair{image, SRCINVERT}}) {
    if (stretch) {
      PlatformStretchBlt(dc, x, 0, width, height, source, 0, 0, facts.width, facts.height, rop);
    } else {
      PlatformBitBlt(dc, 0, 0, facts.width, facts.height, source, 0, 0, rop);
    }
  }
  PlatformSetTextColor(dc, oldText);
  PlatformSelectObject(image, oldImage);
  PlatformSelectObject(shape, oldShape);
  PlatformDeleteDc(image);
  PlatformDeleteDc(shape);
  PlatformDeleteObject(mask);
}

}  // namespace

void DrawTransparentBitmap(PlatformGdiObject bitmap, PlatformDc dc) { TransparentBlit(bitmap, dc, 0, 0, 0, false); }

void DrawTransparentBitmapStretched(PlatformGdiObject bitmap, PlatformDc dc, int32_t x, int32_t width, int32_t height) {
  TransparentBlit(bitmap, dc, x, width, height, true);
}
