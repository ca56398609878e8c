// A growing array of colour triples (three bytes each) that palette and
// colour-list builders append to one at a time.
#pragma once

#include <cstdint>

struct LRgbTriple {
  uint8_t c[3];
};

struct LRgbArray {
  LRgbTriple* items = nullptr;
  int32_t count = 0;
  int32_t lastIndex = 0;  // index of the last appended triple
};

// Frees the items and makes room for n triples; the count is left to the
// caller, except that a failed allocation sets it to 0.
void RgbArrayReset(LRgbArray* array, uint64_t n);

// Grows the items to count + 1 keeping the old ones and appends the triple;
// a failed allocation leaves the array empty with count 0 and writes nothing.
void RgbArrayAppend(LRgbArray* array, LRgbTriple triple);

// Frees the items; count 0.
void RgbArrayFree(LRgbArray* array);
