/*
 * Describes an image format as a bitmap header in two forms: an allocated info header for the
 * format's own size, and a version 4 header filled in place for a size the caller gives. Both take
 * the 16-bit colour masks from one shared lookup, whose result decides between bit-field and plain
 * compression. Both store the height negated, which marks the rows as top-down.
 */
#include "frame/DibHeaders.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/media/PixelSizes.h"

namespace {

// Top-down rows: the negated height (in unsigned arithmetic, so that no
// height can overflow).
int32_t TopDown(int32_t height) { return static_cast<int32_t>(0u - static_cast<uint32_t>(height)); }

struct LColorMasks {
  uint32_t red, green, blue, alpha;
};

// The 16-bit layouts are described by bit fields; the others need none.
bool MasksOf(int32_t format, LColorMasks* masks) {
  if (format == kPixelRgb565) {
    *masks = {0xF800, 0x07E0, 0x001F, 0};
    return true;
  }
  if (format == kPixelArgb1555) {
    *masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    return true;
  }
  // The masks stay unset here, so callers may read them only after a true result.
  return false;
}

}  // namespace

LBitmapInfoHeader* CreateBitmapInfoHeader(const LImageFormat& format) {
  if (format.format < 0 || format.format > 9) return nullptr;
  // The layout is updated on a copy, as the caller's format is const.
  LImageFormat f = format;
  f.UpdateLayout();
  LColorMasks masks;
  bool bitFields = MasksOf(f.format, &masks);
  size_t bytes = sizeof(LBitmapInfoHeader) + (bitFields ? 12 : 4);
  auto* block = static_cast<uint8_t*>(CheckedMalloc(bytes));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  auto* header = reinterpret_cast<LBitmapInfoHeader*>(block);
  header->biSize = sizeof(LBitmapInfoHeader);
  header->biWidth = f.width;
  header->biHeight = TopDown(f.height);
  header->biPlanes = 1;
  header->biBitCount = static_cast<uint16_t>(BitsPerPixel(f.format));
  header->biCompression = bitFields ? kBitmapBitFields : kBitmapPlain;
  uint64_t size = f.GetPackedSize();
  // A size past 32 bits is stored as 0 instead of its low bits: 4294967300 would otherwise read as
  // 4.
  header->biSizeImage = size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
  if (bitFields) {
    // The info header's masks carry no alpha.
    uint32_t rgb[3] = {masks.red, masks.green, masks.blue};
    std::memcpy(block + sizeof(LBitmapInfoHeader), rgb, sizeof(rgb));
  }
  return header;
}

void LImageFormat::FillBitmapV4Header(int32_t w, int32_t h, LBitmapV4Header* header) const {
  std::memset(header, 0, sizeof(*header));
  header->size = sizeof(LBitmapV4Header);
  header->width = w;
  header->height = TopDown(h);
  header->planes = 1;
  LColorMasks masks;
  // The zeroed header already means plain compression, so only this branch sets the field; a
  // format that matches no branch keeps bitCount 0.
  if (MasksOf(format, &masks)) {
    header->bitCount = 16;
    header->compression = kBitmapBitFields;
    header->redMask = masks.red;
    header->greenMask = masks.green;
    header->blueMask = masks.blue;
    header->alphaMask = masks.alpha;
  } else if (format == kPixelBgra32 || format == kPixelRgba32 || format == kPixelBgrx32) {
    // RGBA32 is described with the bitmap's blue-first order, as it is drawn.
    header->bitCount = 32;
  } else if (format == kPixelBgr24 || format == kPixelRgb24) {
    header->bitCount = 24;
  }
}
