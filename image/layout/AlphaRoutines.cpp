/*
 * Sets, copies and tests alpha in 32-bit pixels, where it is the fourth byte, and in 16-bit
 * pixels, where it is the top bit. The image-level calls at the end look at the formats and pick
 * the matching routine; the narrower ones do not check the format, so their caller must have done
 * so. Image pixels are mostly reached through row spans, with one visitor call per pixel. Two
 * routines work on bare pointers with a pitch instead, and one packs colour rows to 16 bits.
 */
#include "image/layout/AlphaRoutines.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"

namespace {

bool Is32(const LImageBuffer& image) { return image.format == kPixelBgra32 || image.format == kPixelRgba32; }

// Walks the rows of a destination and a source together, width pixels each.
template <typename Visit>
void WalkPairs(LImageBuffer& image, const LImageBuffer& source, Visit visit) {
  // The walk ends with the shorter of the two images, in rows and in columns, so a size mismatch
  // does not run past either.
  LImageRowSpan to;
  LImageRowSpan from;
  GetImageRowSpanForWrite(to, image, 0);
  GetImageRowSpan(from, source, 0);
  for (; to.IsValid() && from.IsValid(); to.Next(), from.Next()) {
    for (int32_t x = 0; x < image.width && x < source.width; ++x) visit(to.current, from.current, x);
  }
}

template <typename Visit>
void WalkRows(LImageBuffer& image, Visit visit) {
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  for (; span.IsValid(); span.Next()) {
    for (int32_t x = 0; x < image.width; ++x) visit(span.current, x);
  }
}

// The 16-bit pixels are read and written low byte first, whatever the machine's own order.
uint16_t Pixel16(const uint8_t* row, int32_t x) { return LoadLE16(row + 2 * x); }
void Store16(uint8_t* row, int32_t x, uint16_t v) {
  row[2 * x] = static_cast<uint8_t>(v & 0xFF);
  row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void SetAlphaBit16(LImageBuffer& image, uint8_t alpha) {
  // One bit is all there is: alpha 128 and above sets it, 127 and below clears it. The other 15
  // bits hold colour and are kept.
  const uint16_t bit = static_cast<uint16_t>((alpha >> 7) << 15);
  WalkRows(image, [bit](uint8_t* row, int32_t x) { Store16(row, x, static_cast<uint16_t>((Pixel16(row, x) & 0x7FFF) | bit)); });
}

void CopyAlpha32(LImageBuffer& image, const LImageBuffer& source) {
  WalkPairs(image, source, [](uint8_t* to, const uint8_t* from, int32_t x) { to[4 * x + 3] = from[4 * x + 3]; });
}

void AlphaFromBit16(LImageBuffer& image, const LImageBuffer& source) {
  WalkPairs(image, source, [](uint8_t* to, const uint8_t* from, int32_t x) {
    // The single bit widens to the two ends of the range, so copying it back with AlphaBitFrom32
    // gives the same bit.
    to[4 * x + 3] = (Pixel16(from, x) & 0x8000) ? 255 : 0;
  });
}

void AlphaBitFrom32(LImageBuffer& image, const LImageBuffer& source) {
  WalkPairs(image, source, [](uint8_t* to, const uint8_t* from, int32_t x) {
    // Testing 0x80 puts the threshold at 128, the same as in SetAlphaBit16.
    const uint16_t bit = (from[4 * x + 3] & 0x80) ? 0x8000 : 0;
    Store16(to, x, static_cast<uint16_t>((Pixel16(to, x) & 0x7FFF) | bit));
  });
}

void CopyAlphaBit16(LImageBuffer& image, const LImageBuffer& source) {
  WalkPairs(image, source, [](uint8_t* to, const uint8_t* from, int32_t x) {
    Store16(to, x, static_cast<uint16_t>((Pixel16(to, x) & 0x7FFF) | (Pixel16(from, x) & 0x8000)));
  });
}

bool IsAlphaBitUniform(const LImageBuffer& image, uint8_t* alpha) {
  LImageRowSpan span;
  GetImageRowSpan(span, image, 0);
  // An image without rows counts as uniform, and alpha keeps what the caller put there.
  if (!span.IsValid()) return true;
  const uint16_t first = Pixel16(span.current, 0) & 0x8000;
  // Stored before the scan, so on a false result alpha holds the first pixel's value, not a common
  // one.
  if (alpha) *alpha = first ? 255 : 0;
  for (; span.IsValid(); span.Next()) {
    for (int32_t x = 0; x < image.width; ++x) {
      if ((Pixel16(span.current, x) & 0x8000) != first) return false;
    }
  }
  return true;
}

bool IsAlpha32Uniform(const LImageBuffer& image, uint8_t* alpha) {
  LImageRowSpan span;
  GetImageRowSpan(span, image, 0);
  if (!span.IsValid()) return true;
  // Here the whole byte is compared, so 254 next to 255 is already not uniform.
  const uint8_t first = span.current[3];
  if (alpha) *alpha = first;
  for (; span.IsValid(); span.Next()) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (span.current[4 * x + 3] != first) return false;
    }
  }
  return true;
}

void PackBgraRowToRgb565(uint16_t* destination, const uint32_t* source, uint64_t n) {
  uint64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 8; ++k) {
      const uint32_t v = source[i + k];
      // Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xFF336699 becomes
      // 0x3000 | 0x0320 | 0x0013 = 0x3333.
      destination[i + k] = static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F));
    }
  }
  // Takes what the blocks of eight leave over: for n = 19, the last 3 pixels.
  for (; i < n; ++i) {
    const uint32_t v = source[i];
    destination[i] = static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F));
  }
}

bool IsAlphaUniform32(const uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, uint8_t alpha,
                      uint8_t* uniform) {
  // The return value only says whether there were pixels to look at; the answer itself goes to
  // uniform, which stays untouched on null pixels. A width or height of 0 counts as uniform.
  if (!pixels) return false;
  uint8_t same = 1;
  for (int32_t y = 0; y < height && same; ++y) {
    // The pitch is signed and multiplied in 64 bits, so rows stored bottom up work with a negative
    // pitch and a pointer to the top row.
    const uint8_t* row = pixels + pitch * y;
    for (int32_t x = 0; x < width; ++x) {
      if (row[4 * x + 3] != alpha) {
        same = 0;
        break;
      }
    }
  }
  if (uniform) *uniform = same;
  return true;
}

bool FillAlpha32(uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, uint8_t alpha) {
  if (!pixels) return false;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + pitch * y;
    for (int32_t x = 0; x < width; ++x) row[4 * x + 3] = alpha;
  }
  return true;
}

void SetImageAlpha(LImageBuffer& image, uint8_t alpha) {
  if (!image.IsValid()) return;
  if (Is32(image)) {
    uint8_t* bits = image.GetBits();
    // FillAlpha32 refuses a null pointer, so when GetBits yields none the row spans do the work
    // instead.
    if (!FillAlpha32(bits, image.width, image.height, static_cast<int64_t>(image.stride0), alpha)) {
      WalkRows(image, [alpha](uint8_t* row, int32_t x) { row[4 * x + 3] = alpha; });
    }
  } else if (image.format == kPixelArgb1555) {
    SetAlphaBit16(image, alpha);
  }
}

void CopyImageAlphaFrom(LImageBuffer& image, const LImageBuffer& source) {
  auto alphaFormat = [](int32_t f) { return f == kPixelBgra32 || f == kPixelArgb1555 || f == kPixelRgba32; };
  // Both images must carry alpha and have the same size; otherwise the call changes nothing.
  if (!image.IsValid() || !source.IsValid() || !alphaFormat(image.format) || !alphaFormat(source.format) ||
      image.width != source.width || image.height != source.height)
    return;
  // The destination's layout is decided first, then the source's, which gives four cases: byte to
  // byte, bit to byte, byte to bit and bit to bit.
  if (Is32(image)) {
    if (Is32(source))
      CopyAlpha32(image, source);
    else
      AlphaFromBit16(image, source);
  } else if (Is32(source)) {
    AlphaBitFrom32(image, source);
  } else {
    CopyAlphaBit16(image, source);
  }
}

bool GetUniformAlpha(const LImageBuffer& image, uint8_t* alpha) {
  // 255 is the answer for invalid images and for formats other than the three with alpha, which
  // therefore count as uniformly opaque. The scans below overwrite it with the first pixel's
  // alpha.
  if (alpha) *alpha = 255;
  if (!image.IsValid()) return true;
  if (image.format == kPixelArgb1555) return IsAlphaBitUniform(image, alpha);
  if (!Is32(image)) return true;
  return IsAlpha32Uniform(image, alpha);
}
