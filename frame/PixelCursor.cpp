/*
 * Walks the pixels of an image in any of eight orientations, reading and writing each as four
 * bytes in B, G, R, A order. Setup turns the orientation, pixel size and stride into a start
 * address and signed byte steps, so advancing needs no knowledge of the layout. The reader and
 * writer are function pointers chosen once from the format, which keeps the format switch out of
 * the pixel loop. A setup first empties the cursor, and a refused one leaves it with no pixels and
 * a reader that returns magenta.
 */
#include "frame/PixelCursor.h"

#include <array>
#include <cstdlib>

#include "base/bytes/ByteOrder.h"
#include "frame/ImageBuffer.h"

namespace {

// 5- and 6-bit channels widened to 8 bits as round(v x 255 / max), halves up.
constexpr std::array<uint8_t, 32> MakeWiden5() {
  std::array<uint8_t, 32> t{};
  // Doubling both sides keeps the rounding in integers: 16 gives (8160 + 31) / 62 = 132, where the
  // exact value is 131.6.
  for (int v = 0; v < 32; ++v) t[v] = static_cast<uint8_t>((v * 510 + 31) / 62);
  return t;
}
constexpr std::array<uint8_t, 64> MakeWiden6() {
  std::array<uint8_t, 64> t{};
  for (int v = 0; v < 64; ++v) t[v] = static_cast<uint8_t>((v * 510 + 63) / 126);
  return t;
}
constexpr std::array<uint8_t, 32> kWiden5 = MakeWiden5();
constexpr std::array<uint8_t, 64> kWiden6 = MakeWiden6();

void SetColour(uint8_t c[4], uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  c[0] = b;
  c[1] = g;
  c[2] = r;
  c[3] = a;
}


// Ignores the cursor, so it can be called while current is null.
uint8_t* ReadMagenta(uint8_t c[4], const LPixelCursor&) {
  SetColour(c, 255, 0, 255, 255);
  return c;
}
// The readers fill the caller's four bytes and return that same pointer. They read at current
// without a bounds check, so the caller must stay within count pixels.
uint8_t* ReadBgra32(uint8_t c[4], const LPixelCursor& k) {
  const uint8_t* p = k.current;
  SetColour(c, p[0], p[1], p[2], p[3]);
  return c;
}
uint8_t* ReadBgrOpaque(uint8_t c[4], const LPixelCursor& k) {  // BGR24, BGRX32
  const uint8_t* p = k.current;
  SetColour(c, p[0], p[1], p[2], 255);
  return c;
}
uint8_t* ReadRgbOpaque(uint8_t c[4], const LPixelCursor& k) {  // RGB24, RGBX32
  const uint8_t* p = k.current;
  SetColour(c, p[2], p[1], p[0], 255);
  return c;
}
uint8_t* ReadRgba32(uint8_t c[4], const LPixelCursor& k) {
  const uint8_t* p = k.current;
  SetColour(c, p[2], p[1], p[0], p[3]);
  return c;
}
uint8_t* ReadRgb565(uint8_t c[4], const LPixelCursor& k) {
  uint16_t w = LoadLE16(k.current);
  SetColour(c, kWiden5[w & 31], kWiden6[(w >> 5) & 63], kWiden5[w >> 11], 255);
  return c;
}
uint8_t* ReadArgb1555(uint8_t c[4], const LPixelCursor& k) {
  uint16_t w = LoadLE16(k.current);
  SetColour(c, kWiden5[w & 31], kWiden5[(w >> 5) & 31], kWiden5[(w >> 10) & 31], (w & 0x8000) ? 255 : 0);
  return c;
}
// Colour bits sit as in ARGB1555, so that reader is reused and its alpha from bit 15 is then
// replaced.
uint8_t* ReadRgb555(uint8_t c[4], const LPixelCursor& k) {
  ReadArgb1555(c, k);
  c[3] = 255;
  return c;
}
// The palette index travels in the blue byte, where WriteIndexed8 picks it up again; no palette is
// applied.
uint8_t* ReadIndexed8(uint8_t c[4], const LPixelCursor& k) {
  SetColour(c, k.current[0], 0, 0, 0);
  return c;
}

void WriteNothing(const LPixelCursor&, const uint8_t*) {}
void WriteBgra32(const LPixelCursor& k, const uint8_t* c) {
  uint8_t* p = k.current;
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
  p[3] = c[3];
}
void WriteBgr24(const LPixelCursor& k, const uint8_t* c) {
  uint8_t* p = k.current;
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
}
// Dropping the low bits undoes the widening tables exactly: 5-bit 16 was read as 132, and 132 >> 3
// is 16 again.
void WriteRgb565(const LPixelCursor& k, const uint8_t* c) {
  StoreLE16(k.current, (c[0] >> 3) | ((c[1] >> 2) << 5) | ((c[2] >> 3) << 11));
}
// Also serves RGB555, whose reader reports alpha 255, so an unchanged pixel is written with bit 15
// set.
void WriteArgb1555(const LPixelCursor& k, const uint8_t* c) {
  StoreLE16(k.current, (c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10) | (c[3] >= 128 ? 0x8000 : 0));
}
void WriteRgba32(const LPixelCursor& k, const uint8_t* c) {
  uint8_t* p = k.current;
  p[0] = c[2];
  p[1] = c[1];
  p[2] = c[0];
  p[3] = c[3];
}
void WriteRgb24(const LPixelCursor& k, const uint8_t* c) {
  uint8_t* p = k.current;
  p[0] = c[2];
  p[1] = c[1];
  p[2] = c[0];
}
void WriteBgrx32(const LPixelCursor& k, const uint8_t* c) {
  WriteBgr24(k, c);
  k.current[3] = 255;
}
void WriteRgbx32(const LPixelCursor& k, const uint8_t* c) {
  WriteRgb24(k, c);
  k.current[3] = 255;
}
void WriteIndexed8(const LPixelCursor& k, const uint8_t* c) { k.current[0] = c[0]; }

// How an orientation lays its walk over a w x h rectangle.
struct Walk {
  bool right;   // first pixel on the right edge
  bool bottom;  // first pixel on the bottom edge
  // f is the byte size of a pixel and s the stride in bytes, so a step along a row uses f and a
  // step along a column uses s.
  int pixelF, pixelS;  // pixel step = pixelF x f + pixelS x s
  int lineF, lineS;    // line step likewise
  bool columns;        // lines are columns (h long)
};

constexpr Walk kWalks[8] = {
    {false, false, +1, 0, 0, +1, false},  // 0 rows top to bottom, left to right
    {true, false, 0, +1, -1, 0, true},    // 1 columns right to left, top to bottom
    {true, true, -1, 0, 0, -1, false},    // 2 rows bottom to top, right to left
    {false, true, 0, -1, +1, 0, true},    // 3 columns left to right, bottom to top
    {false, false, 0, +1, +1, 0, true},   // 4 columns left to right, top to bottom
    {false, true, +1, 0, 0, -1, false},   // 5 rows bottom to top, left to right
    {true, true, 0, -1, -1, 0, true},     // 6 columns right to left, bottom to top
    {true, false, -1, 0, 0, +1, false},   // 7 rows top to bottom, right to left
};

// Leaves the writer untouched, so a cursor's owner has to choose it separately.
void MakeEmpty(LPixelCursor& k) {
  k.count = 0;
  k.lineLength = 0;
  k.lineAdjust = k.pixelStep = k.lineStep = 0;
  k.index = 0;
  k.position = 0;
  k.current = k.start = nullptr;
  k.reader = ReadMagenta;
}

}  // namespace

LPixelCursor::LPixelCursor() : reader(ReadMagenta), writer(WriteNothing) {}

int32_t GetCursorPixelBytes(int32_t format) {
  switch (format) {
    case kPixelBgra32:
    case kPixelRgba32:
    case kPixelBgrx32:
    case kPixelRgbx32:
      return 4;
    case kPixelBgr24:
    case kPixelRgb24:
      return 3;
    case kPixelRgb565:
    case kPixelArgb1555:
    case kPixelRgb555:
      return 2;
    // Unlisted formats count as one byte per pixel, which suits 8-bit indexed images.
    default:
      return 1;
  }
}

void LPixelCursor::SetReader(int32_t format) {
  switch (format) {
    case kPixelBgra32: reader = ReadBgra32; break;
    case kPixelBgr24:
    case kPixelBgrx32: reader = ReadBgrOpaque; break;
    case kPixelRgb565: reader = ReadRgb565; break;
    case kPixelArgb1555: reader = ReadArgb1555; break;
    case kPixelRgb555: reader = ReadRgb555; break;
    case kPixelRgba32: reader = ReadRgba32; break;
    case kPixelRgb24:
    case kPixelRgbx32: reader = ReadRgbOpaque; break;
    case kPixelIndexed8: reader = ReadIndexed8; break;
    default: reader = ReadMagenta; break;
  }
}

void LPixelCursor::SetWriter(int32_t format) {
  switch (format) {
    case kPixelBgra32: writer = WriteBgra32; break;
    case kPixelBgr24: writer = WriteBgr24; break;
    case kPixelRgb565: writer = WriteRgb565; break;
    case kPixelArgb1555:
    case kPixelRgb555: writer = WriteArgb1555; break;
    case kPixelRgba32: writer = WriteRgba32; break;
    case kPixelRgb24: writer = WriteRgb24; break;
    case kPixelBgrx32: writer = WriteBgrx32; break;
    case kPixelRgbx32: writer = WriteRgbx32; break;
    case kPixelIndexed8: writer = WriteIndexed8; break;
    default: writer = WriteNothing; break;
  }
}

// Takes the magnitudes of stride, width and height, so base must be the lowest address of the
// area. Only the reader is set here.
void SetupPixelCursor(LPixelCursor& k, uint8_t* base, int32_t format, ptrdiff_t stride, int32_t width,
                      int32_t height, int32_t orientation) {
  MakeEmpty(k);
  if (stride == 0 || width == 0 || height == 0) return;
  // llabs widens first, so even the smallest int32_t has a valid magnitude.
  ptrdiff_t w = std::llabs(width), h = std::llabs(height), s = stride < 0 ? -stride : stride;
  ptrdiff_t f = GetCursorPixelBytes(format);
  k.count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  ptrdiff_t offset = 0;
  if (orientation >= 0 && orientation < 8) {
    const Walk& walk = kWalks[orientation];
    k.pixelStep = walk.pixelF * f + walk.pixelS * s;
    k.lineStep = walk.lineF * f + walk.lineS * s;
    k.lineLength = static_cast<int32_t>(walk.columns ? h : w);
    // Moves the start to the far edge for walks that run backwards; 4 pixels of 4 bytes start at
    // byte 12.
    if (walk.right) offset += (w - 1) * f;
    if (walk.bottom) offset += (h - 1) * s;
  } else {
    // An orientation outside 0 to 7 leaves both steps at 0, so the walk never leaves the first
    // pixel.
    k.lineLength = static_cast<int32_t>(w);  // the first pixel, count times
  }
  // The correction due after lineLength pixel steps to reach the next line. For orientation 1 on 4
  // x 3 pixels of 4 bytes with stride 20, the walk starts at byte 12, three steps of 20 reach 72,
  // and the adjustment of -4 - 60 = -64 lands on 8, the column to the left.
  k.lineAdjust = k.lineStep - k.pixelStep * k.lineLength;
  k.start = k.current = base + offset;
  k.SetReader(format);
}

void InitPixelCursor(LPixelCursor& k, LImageBuffer& buffer, int32_t orientation) {
  MakeEmpty(k);
  // CPU memory is secured before GetBits is asked for an address, and a stride that would not fit
  // a signed 32-bit value is refused.
  if (!buffer.IsValid() || !buffer.EnsureCpuMemory() || buffer.stride0 >= 0x7FFFFFFF) return;
  uint8_t* bits = buffer.GetBits();
  if (!bits) return;
  SetupPixelCursor(k, bits, buffer.format, static_cast<ptrdiff_t>(buffer.stride0), buffer.width, buffer.height,
                   orientation);
}

void InitPixelCursorRect(LPixelCursor& k, LImageBuffer& buffer, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t orientation) {
  MakeEmpty(k);
  if (!buffer.IsValid() || !buffer.EnsureCpuMemory() || buffer.GetDataSize() >= 0x7FFFFFFF) return;
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return;
  // Widened to 64 bits, since x + width could overflow int32_t and slip past the test. A rectangle
  // reaching outside the image is refused, not clipped.
  if (int64_t{x} + width > buffer.width || int64_t{y} + height > buffer.height) return;
  uint8_t* bits = buffer.GetBits();
  if (!bits) return;
  // Only the start address moves; the stride stays that of the whole buffer, so line steps skip
  // the pixels beside the rectangle.
  uint8_t* base = bits + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(buffer.stride0) +
                  static_cast<ptrdiff_t>(x) * GetCursorPixelBytes(buffer.format);
  SetupPixelCursor(k, base, buffer.format, static_cast<ptrdiff_t>(buffer.stride0), width, height, orientation);
  if (!k.current) MakeEmpty(k);
}

void InitPixelReadWriteCursor(LPixelCursor& k, LImageBuffer& buffer, int32_t orientation) {
  k.writer = WriteNothing;
  InitPixelCursor(k, buffer, orientation);
  // InitPixelCursor chooses only the reader, so the writer is taken here from the same format and
  // pixels go back in the layout they came from.
  k.SetWriter(buffer.format);
}
