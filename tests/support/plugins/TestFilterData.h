// The instance data of the test filter module's filters, which the tests
// read back to see what the filter was handed.
#pragma once

#include <cstdint>

struct LTestFilterData {
  int32_t seenWidth;
  int32_t seenHeight;
  int32_t seenPitch;
  int32_t runs;
  int32_t starts;
  int32_t ends;
  int32_t amount;
  char label[64];
  int32_t firstPixelGreen;  // the green byte of the first pixel the filter read
};
