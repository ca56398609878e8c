// The JPEG decode of a block in memory, shared by the JPEG and MPO readers:
// BGR24 rows, EXIF orientation applied, JFIF density as resolution.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LJpegDecodeOut {
  LImageBuffer* target = nullptr;
  int32_t bitDepth = 0;
  int32_t orientation = 1;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint8_t* cmykRow = nullptr;  // scratch of the decode
  uint64_t dataSize = 0;
};

int DecodeJpegMemory(LProgressSink& sink, const uint8_t* data, uint64_t size, LJpegDecodeOut& out);
