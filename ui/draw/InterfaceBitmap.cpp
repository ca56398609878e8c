/*
 * Loads interface pictures from resources, image buffers or icons, keeps them as DIB sections and
 * draws them with alpha or a colour key. Pixel loops over these sections step four bytes a pixel;
 * the depth field tells how the pixels are to be read, and the premultiplied flag whether their
 * colours already include alpha. In the alpha classes a load creates the bitmap and then prepares
 * it for blending, and the state bitmap derives its disabled picture from that result. The
 * key-colour drawing at the end works on bare handles and uses none of this state.
 */
#include "ui/draw/InterfaceBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "image/still/ImageMemory.h"
#include "platform/Resources.h"
#include "platform/gdi/IconInfo.h"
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
  // HALFTONE averages source pixels when shrinking, where the default mode would drop them.
  PlatformSetStretchBltMode(to, HALFTONE);
  PlatformStretchBlt(to, 0, 0, width, height, from, 0, 0, facts.width, facts.height, SRCCOPY);
  // The bitmaps are selected out before their DCs go, which leaves the copy free for the caller to
  // use and delete.
  PlatformSelectObject(from, oldFrom);
  PlatformSelectObject(to, oldTo);
  PlatformDeleteDc(from);
  PlatformDeleteDc(to);
  return copy;
}

// PNG stores its lengths with the high byte first: 00 00 01 00 is 256.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The depth a bitmap resource was stored in, from its PNG header: a palette
// or grey levels count as 8 bits, colours without transparency as 24, the
// rest as 32.
int32_t ResourceBitsPerPixel(int32_t id) {
  for (uint16_t type : {RT_BITMAP, RT_RCDATA}) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!PlatformFindResource(type, id, &data, &size)) continue;
    // 33 bytes hold the 8-byte signature and the whole 25-byte IHDR chunk. The chunk's name is at
    // offset 12 and its colour type at 25, so both reads stay inside the data.
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) continue;
    const uint8_t colourType = data[25];
    if (colourType == 0 || colourType == 3) return 8;
    if (colourType != 2) return 32;
    // Colours with a transparent key carry alpha after decoding.
    for (size_t at = 8; at + 8 <= size;) {
      const uint32_t length = BigEndian32(data + at);
      if (std::memcmp(data + at + 4, "tRNS", 4) == 0) return 32;
      // A tRNS chunk has to come before the image data, so the search can end here.
      if (std::memcmp(data + at + 4, "IDAT", 4) == 0) break;
      // The loop condition keeps size - at - 8 from wrapping below zero, and this test stops a
      // damaged length from carrying the position past the end.
      if (length > size - at - 8) break;
      // Length, name and checksum take 12 bytes besides the data: IHDR with 13 data bytes moves
      // the position from 8 to 33.
      at += 12 + static_cast<size_t>(length);
    }
    return 24;
  }
  return 32;
}

}  // namespace

int64_t DwordAlignedStride(int32_t width, int32_t pixelFormat) {
  if (pixelFormat >= 11 && pixelFormat <= 13) return width;
  // Adding 3 and clearing the two low bits rounds up to a multiple of 4: a row of 15 bytes becomes
  // 16, and one of 16 stays 16.
  return (int64_t{width} * BytesPerPixel(pixelFormat) + 3) & ~int64_t{3};
}

LBitmap::~LBitmap() { Replace(0); }

// Takes ownership of the new handle and deletes the old one, unless both are the same. Depth and
// flag fall back to 32 and premultiplied, so a caller whose pixels differ must set them after this
// call, not before.
void LBitmap::Replace(PlatformGdiObject bitmap) {
  if (bitmap_ && bitmap_ != bitmap) PlatformDeleteObject(bitmap_);
  bitmap_ = bitmap;
  bitsPerPixel_ = 32;
  premultiplied_ = true;
}

bool LBitmap::LoadById(int32_t id) { return LoadFromResource(id); }

bool LBitmap::LoadFromResource(int32_t id) {
  Replace(PlatformLoadBitmapResource(id));
  // Must follow Replace, which has just reset the depth to 32.
  if (bitmap_) bitsPerPixel_ = ResourceBitsPerPixel(id);
  return bitmap_ != 0;
}

// Decodes a PNG, scales it to the requested size in an image buffer and turns that into the
// bitmap. The current bitmap stays in place if anything fails before the last step.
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
  // From here on a failure leaves this object without a bitmap, whereas an invalid buffer above
  // leaves the old one alone.
  Replace(0);
  const LImageBuffer* source = &buffer;
  LImageBuffer converted;
  // Only the two formats a DIB can take directly are used as they are; others go through a 32-bit
  // copy.
  if (buffer.format != kPixelBgra32 && buffer.format != kPixelBgr24) {
    converted.Allocate(LImageFormat(kPixelBgra32, buffer.width, buffer.height));
    if (!converted.IsValid() || !converted.ConvertFrom(buffer) || converted.stride0 % 4 != 0) return false;
    source = &converted;
  }
  // Texture stores come back into CPU memory here.
  const uint8_t* rows = const_cast<LImageBuffer*>(source)->GetBits();
  if (!rows) return false;
  uint8_t* bits = nullptr;
  PlatformGdiObject made = PlatformCreateDibSection(source->width, source->height, &bits);
  if (!made) return false;
  LDibRows header;
  header.width = source->width;
  header.bitsPerPixel = source->format == kPixelBgr24 ? 24 : 32;
  const int64_t dibStride = DwordAlignedStride(source->width, source->format);
  int32_t written = 0;
  // Rows already spaced as a DIB expects can go over in one call.
  if (static_cast<int64_t>(source->stride0) == dibStride) {
    header.height = -source->height;  // the buffer's rows run top-down
    written = PlatformSetDiBits(made, 0, source->height, rows, header);
  } else {
    // Row by row through a padded copy: the buffer's last row may end
    // before the DIB row size does.
    header.height = source->height;
    std::vector<uint8_t> row(static_cast<size_t>(dibStride), 0);
    // Just the pixel bytes are copied: five 24-bit pixels use 15 bytes and the 16th stays zero.
    const size_t used = static_cast<size_t>(source->width) * header.bitsPerPixel / 8;
    for (int32_t line = 0; line < source->height; ++line) {
      std::memcpy(row.data(), rows + source->stride0 * static_cast<size_t>(source->height - 1 - line), used);
      written += PlatformSetDiBits(made, line, 1, row.data(), header);
    }
  }
  // The calls report the scan lines they copied; fewer than the height means an incomplete
  // picture, which is discarded.
  if (written != source->height) {
    PlatformDeleteObject(made);
    return false;
  }
  Replace(made);
  bitsPerPixel_ = header.bitsPerPixel;
  // 32-bit pixels are taken to have straight alpha, so PrepareForAlphaBlend still has to multiply
  // them. 24-bit pixels have no alpha to apply.
  premultiplied_ = header.bitsPerPixel != 32;
  return true;
}

// The icon query hands over two new bitmaps, colour and mask, which must be deleted here unless
// kept. The colour bitmap is adopted when both can be read and match in size, and the icon itself
// is left untouched.
bool LBitmap::CreateFromIcon(PlatformGdiObject icon) {
  LIconInfo info;
  if (!PlatformGetIconInfo(icon, &info)) return false;
  LBitmapFacts color, mask;
  bool made = false;
  if (PlatformGetBitmapFacts(info.color, &color) && PlatformGetBitmapFacts(info.mask, &mask) && color.bits &&
      mask.bits && color.width == mask.width && color.height == mask.height) {
    bool anyAlpha = false;
    for (int32_t y = 0; y < color.height && !anyAlpha; ++y) {
      const uint8_t* p = color.bits + color.stride * y;
      for (int32_t x = 0; x < color.width && !anyAlpha; ++x) anyAlpha = p[4 * x + 3] != 0;
    }
    // Pixels without any alpha take their shape from the mask.
    if (!anyAlpha) {
      for (int32_t y = 0; y < color.height; ++y) {
        uint8_t* p = color.bits + color.stride * y;
        const uint8_t* m = mask.bits + mask.stride * y;
        for (int32_t x = 0; x < color.width; ++x) {
          // A black mask pixel means the icon is opaque there, so it gets full alpha; the others
          // keep alpha 0 and stay invisible.
          if (m[4 * x] == 0) p[4 * x + 3] = 0xFF;
        }
      }
    }
    Replace(info.color);  // the colour bitmap becomes ours
    // Clearing the handle keeps the clean-up below from deleting the bitmap just adopted.
    info.color = 0;
    made = true;
  }
  if (info.color) PlatformDeleteObject(info.color);
  PlatformDeleteObject(info.mask);
  return made;
}

// Brings 32-bit and 8-bit pictures into the premultiplied form AlphaBlend expects, changing the
// pixels in place. The flags set at the end make a second call return early, as multiplying twice
// would darken the picture. 24-bit pictures are left as they are.
void LBitmap::PrepareForAlphaBlend() {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts) || !facts.bits) return;
  if (bitsPerPixel_ == 32) {
    if (premultiplied_) return;
    for (int32_t y = 0; y < facts.height; ++y) {
      uint8_t* p = facts.bits + facts.stride * y;
      for (int32_t x = 0; x < facts.width; ++x, p += 4) {
        // A colour of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * p[3] / 255);
      }
    }
  } else if (bitsPerPixel_ == 8) {
    // Palette pictures have no alpha: light grey is their transparent key.
    for (int32_t y = 0; y < facts.height; ++y) {
      uint8_t* p = facts.bits + facts.stride * y;
      for (int32_t x = 0; x < facts.width; ++x, p += 4) {
        const uint32_t a = p[3];
        // Divides the alpha back out so that the key is compared with the plain colour: 100 at
        // alpha 128 becomes 199. Alpha 0 gives 0 and avoids a division by zero.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(a ? std::min<uint32_t>(255, p[c] * 255 / a) : 0);
        const bool key = p[0] == 0xC0 && p[1] == 0xC0 && p[2] == 0xC0;
        if (key) p[0] = p[1] = p[2] = 0;
        p[3] = key ? 0 : 0xFF;
      }
    }
  } else {
    return;
  }
  bitsPerPixel_ = 32;
  premultiplied_ = true;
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
  // Per-pixel alpha is used only at depth 32; at other depths the fourth byte is ignored.
  blend.alphaFormat = bitsPerPixel_ == 32 ? AC_SRC_ALPHA : 0;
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
    // A resource that is found but cannot be decoded ends the load with no bitmap; the plain
    // bitmap resource below is tried only when there is no RCDATA entry.
    if (LoadImageFromMemory(decoded, data, size, kMemoryImagePng) == 0 || !CreateFromImageBuffer(decoded)) {
      Replace(0);
      return false;
    }
    PrepareForAlphaBlend();
    return true;
  }
  if (!LBitmap::LoadFromResource(id)) return false;
  PrepareForAlphaBlend();
  return true;
}

LStateBitmap::~LStateBitmap() {
  // Only the disabled picture is released here; the base destructor deletes the main bitmap.
  if (disabled_) PlatformDeleteObject(disabled_);
}

bool LStateBitmap::LoadById(int32_t id) { return LoadFromResource(id); }

bool LStateBitmap::LoadResourceImage(int32_t id, int32_t width, int32_t height) {
  // The first successful load wins: later calls return true whatever id or size they ask for.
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

// Rebuilds the disabled picture as a grey copy at half alpha. It reads the prepared pixels, so it
// has to run after the load has finished.
void LStateBitmap::MakeDisabledImage() {
  if (disabled_) PlatformDeleteObject(disabled_);
  disabled_ = 0;
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap_, &facts) || !facts.bits || (bitsPerPixel_ != 32 && bitsPerPixel_ != 24)) return;
  uint8_t* bits = nullptr;
  disabled_ = PlatformCreateDibSection(facts.width, facts.height, &bits);
  if (!disabled_ || !bits) return;
  for (int32_t y = 0; y < facts.height; ++y) {
    const uint8_t* s = facts.bits + facts.stride * y;
    uint8_t* d = bits + static_cast<size_t>(facts.width) * 4 * static_cast<size_t>(y);
    for (int32_t x = 0; x < facts.width; ++x, s += 4, d += 4) {
      int32_t grey = static_cast<int32_t>(0.3 * s[2] + 0.59 * s[1] + 0.11 * s[0]);
      int32_t alpha = s[3] / 2;
      // The grey is scaled by the new alpha to stay premultiplied. Opaque red gives grey 76 and
      // alpha 127, so each colour byte becomes 76 * 127 / 255 = 37.
      uint8_t value = static_cast<uint8_t>(grey * alpha / 255);
      d[0] = d[1] = d[2] = value;
      d[3] = static_cast<uint8_t>(alpha);
    }
  }
}

// Scales the current pictures, not the original resource, so repeated resizing adds up its losses.
// The width is raised to at least 2, and the main bitmap stays as it was if its copy cannot be
// made.
void LStateBitmap::Resize(int32_t cx, int32_t cy) {
  cx = std::max(cx, 2);
  if (PlatformGdiObject copy = StretchedCopy(bitmap_, cx, cy)) {
    // The copy keeps what the pixels were.
    const int32_t depth = bitsPerPixel_;
    // Depth and flag are saved before Replace, which would reset them.
    const bool premultiplied = premultiplied_;
    Replace(copy);
    bitsPerPixel_ = depth;
    premultiplied_ = premultiplied;
  }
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
  // The first xor mixes image and target, the and clears what lies outside the key, and the second
  // xor finishes the job. Under a white mask, target 0x50 and image 0xC0 give 0x90, 0x90, then
  // 0x50 again; under a black one the target is cleared and the image's own value appears. The
  // order must not change.
  for (auto [source, rop] : {std::pair{image, SRCINVERT}, std::pair{shape, SRCAND}, std::pair{image, SRCINVERT}}) {
    if (stretch) {
      PlatformStretchBlt(dc, x, 0, width, height, source, 0, 0, facts.width, facts.height, rop);
    } else {
      PlatformBitBlt(dc, 0, 0, facts.width, facts.height, source, 0, 0, rop);
    }
  }
  // The DC belongs to the caller, so its text colour is put back.
  PlatformSetTextColor(dc, oldText);
  PlatformSelectObject(image, oldImage);
  PlatformSelectObject(shape, oldShape);
  PlatformDeleteDc(image);
  PlatformDeleteDc(shape);
  PlatformDeleteObject(mask);
}

}  // namespace

// The position and size passed here go unused: without stretching, the bitmap is drawn at (0, 0)
// in its own size.
void DrawTransparentBitmap(PlatformGdiObject bitmap, PlatformDc dc) { TransparentBlit(bitmap, dc, 0, 0, 0, false); }

void DrawTransparentBitmapStretched(PlatformGdiObject bitmap, PlatformDc dc, int32_t x, int32_t width, int32_t height) {
  TransparentBlit(bitmap, dc, x, width, height, true);
}
