// LPixelCursor: walks the pixels of a rectangle of an image buffer one at a
// time in one of eight orientations, reading and writing each pixel as a
// B, G, R, A colour through routines chosen once for the pixel format.
#pragma once

#include <cstddef>
#include <cstdint>

struct LImageBuffer;
struct LPixelCursor;

using LPixelReader = uint8_t* (*)(uint8_t colour[4], const LPixelCursor& cursor);
using LPixelWriter = void (*)(const LPixelCursor& cursor, const uint8_t colour[4]);

// Orientations: reading in orientation k and writing in order to a buffer
// walked in orientation 0 gives 0 a copy, 1 a quarter turn counter-clockwise,
// 2 a half turn, 3 a quarter turn clockwise, 4 the transpose, 5 a flip top to
// bottom, 6 the transpose across the other diagonal, 7 a mirror left to
// right. 1, 3, 4 and 6 walk columns, so their partner is h wide and w high.
//
// The cursor holds no reference to the buffer and stays usable only while
// the buffer's memory stays where it is. Steps are ptrdiff_t so that turned
// walks over images past 2 GiB cannot overflow.
struct LPixelCursor {
  uint64_t count = 0;        // pixels to visit; 0 for an empty cursor
  int32_t lineLength = 0;    // pixels in one walk line
  ptrdiff_t lineAdjust = 0;  // bytes added after a line's last pixel
  ptrdiff_t pixelStep = 0;   // bytes from one pixel to the next along a line
  ptrdiff_t lineStep = 0;    // bytes from one line's start to the next
  uint64_t index = 0;        // pixels visited so far
  uint8_t* current = nullptr;
  int32_t position = 0;  // index of the current pixel within its line
  LPixelReader reader;
  uint8_t* start = nullptr;
  LPixelWriter writer;

  LPixelCursor();

  void SetReader(int32_t format);
  void SetWriter(int32_t format);
  uint8_t* Read(uint8_t colour[4]) const { return reader(colour, *this); }
  void Write(const uint8_t colour[4]) const { writer(*this, colour); }
  bool Done() const { return index >= count; }
  // Moves to the next pixel of the walk; nothing once all were visited.
  void Next() {
    if (index >= count) return;
    ++index;
    Advance(pixelStep);
    if (++position == lineLength) {
      position = 0;
      Advance(lineAdjust);
    }
  }

 private:
  // Address arithmetic on integers: the walk's last step may point outside
  // the image, which is never dereferenced.
  void Advance(ptrdiff_t bytes) {
    current = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(current) + static_cast<uintptr_t>(bytes));
  }
};

// Bytes from one pixel to the next: 4, 3, 2 for the packed RGB formats, 1
// for every other code.
int32_t GetCursorPixelBytes(int32_t format);

// A cursor over the whole buffer (its pixels brought into CPU memory); empty
// when the buffer is not valid, has no memory or stride0 reaches 2^31 - 1.
// The writer is left as it was.
void InitPixelCursor(LPixelCursor& cursor, LImageBuffer& buffer, int32_t orientation);
// A cursor over a rectangle that must lie inside the buffer; empty otherwise
// and for buffers whose data reaches 0x7FFFFFFF bytes.
void InitPixelCursorRect(LPixelCursor& cursor, LImageBuffer& buffer, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t orientation);
// InitPixelCursor with the writer of the buffer's format.
void InitPixelReadWriteCursor(LPixelCursor& cursor, LImageBuffer& buffer, int32_t orientation);
// Lays a walk over memory at base; empty when stride, width or height is 0;
// negative values count by their absolute value.
void SetupPixelCursor(LPixelCursor& cursor, uint8_t* base, int32_t format, ptrdiff_t stride, int32_t width,
                      int32_t height, int32_t orientation);
