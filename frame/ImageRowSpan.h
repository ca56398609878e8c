// LImageRowSpan: first, last and current row pointer with the stride over
// plane 0 of a buffer, the common way of looping over an image's rows.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LImageRowSpan {
  uint8_t* first = nullptr;
  uint8_t* last = nullptr;  // start of the last row
  uint8_t* current = nullptr;
  int64_t stride = 0;

  // The current row lies between first and last.
  bool IsValid() const { return current && current >= first && current <= last; }
  // Moves to the next row; past the last one the span is no longer valid.
  void Next() {
    current = last && current < last ? current + stride : nullptr;
  }
};

// A span over plane 0 starting byteOffset bytes into each row; all zero when
// the buffer is not valid, has no CPU memory to be had, or a zero stride.
// Reading a lazy or GPU source materialises its pixels in CPU memory, which
// does not change the image it describes.
void GetImageRowSpan(LImageRowSpan& span, const LImageBuffer& buffer, uint64_t byteOffset);
void GetImageRowSpanForWrite(LImageRowSpan& span, LImageBuffer& buffer, uint64_t byteOffset);
