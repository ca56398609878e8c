// The variable-length-code LZW coder of GIF image data: codes packed least
// significant bit first, from the minimum code size + 1 bits up to 12,
// framed by the clear code and the end-of-information code.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LMemoryWriter;
class LProgressSink;

// A plain record the caller fills; for GIF data of minimum code size m:
// {m + 1, 2^m + 1, 2^m, 0}. Results: 0 done, 1 cancelled, 2 failed (no
// memory, unusable fields, or damaged data).
struct LLzwCoder {
  int32_t initialWidth = 0;
  int32_t endCode = 0;
  int32_t clearCode = 0;
  // Added to the number of codes in the width and table-full tests.
  int32_t countOffset = 0;
  // Decode stops once this many bytes were written (0: no limit), so that
  // a small input cannot unpack into far more than the caller can use.
  uint64_t outputLimit = 0;

  // Packs the input into out (exactly the packed bytes; empty on failure).
  // The input bytes must be root codes (below the clear code); an empty input
  // gives 2. The sink's cancel test runs before each byte.
  int32_t Encode(LProgressSink* sink, LStringA* out, const uint8_t* input, uint64_t length);
  // Unpacks codes into out until the end code or the end of the input, and
  // stores the input bytes read in *consumed. A code past the next free code,
  // or a run that does not begin with a root code, gives 2. An input above
  // 1,000,000 bytes that the memory left cannot hold is read as empty.
  int32_t Decode(LProgressSink* sink, const uint8_t* input, uint64_t length, LMemoryWriter* out,
                 uint64_t* consumed);
};
