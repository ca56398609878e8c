// The reader of Windows bitmaps: BMP files and bare device-independent
// bitmaps (the clipboard's form), uncompressed, RLE8, RLE4 or bit fields,
// into BGR24 or (32-bit files) BGRA32.
#pragma once

#include <cstdint>

class LByteStream;
class LProgressSink;
struct LImageBuffer;

// The info header as read, whatever its form on file.
struct LDibHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

struct LDibDecodeRequest {
  LByteStream* stream = nullptr;
  // Stream position of the pixel array; 0: it follows the colour table.
  uint64_t pixelOffset = 0;
  LImageBuffer* target = nullptr;
  int32_t bitCount = 0;  // out, on success
};

// 0, or 2 when a field cannot be read whole or the header size is one no
// layout fits (13 to 39 bytes).
int ReadDibHeader(LByteStream* stream, LDibHeader& header);
int DecodeDib(LProgressSink& sink, LDibDecodeRequest& request);
