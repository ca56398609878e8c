// The DIB half of the BMP writer, also used on its own: the info header
// (40 bytes, or 124 with bit-field masks for 32 bits) and bottom-up rows.
#pragma once

#include <cstdint>

class LByteStream;
class LProgressSink;
struct LDibHeader;
struct LImageBuffer;

struct LDibEncodeRequest {
  const LImageBuffer* source = nullptr;
  int32_t format = 1;  // 0 BGRA32 (32 bits), 1 BGR24 or 2 RGB565 (24 bits)
  LByteStream* stream = nullptr;
  uint64_t colourCount = 0;  // out: colours used
};

// Fills size, planes and colours important, then writes the header.
int WriteDibInfoHeader(LByteStream* stream, LDibHeader& header);
int EncodeDib(LProgressSink& sink, LDibEncodeRequest& request);
