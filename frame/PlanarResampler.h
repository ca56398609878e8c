// The smooth scaler of I420 pictures: each plane resized on its own with
// cubic filter tables, horizontally once per source row into a ring of
// 16-bit rows, then vertically into the destination; no RGB step.
#pragma once

#include <cstdint>

#include "frame/ResampleTable.h"

struct LImageBuffer;

// The six tables of one call (luma, plane 1, plane 2; horizontal then
// vertical), the ring of filtered rows and the table of which ring row holds
// which source row.
struct LResampleContext {
  LResampleTable tables[6];
  int16_t** ring = nullptr;
  int64_t ringRows = 0;
  int64_t ringSamples = 0;  // samples in one ring row: the luma width rounded up to 16
  int16_t** rowTable = nullptr;
  int64_t rowTableSize = 0;  // source luma height + 1
};

// Sizes: luma, then plane 1, then plane 2, each as source width, source
// height, destination width, destination height. Null when memory is short
// or a table cannot be built.
LResampleContext* BuildResampleContext(const int64_t sizes[12], int64_t alignment, bool padding);
void FreeResampleContext(LResampleContext* context);

// Both buffers I420 of the same range; the destination's format and size
// set and its memory allocated by the caller. Writes nothing for other
// formats, unaddressable planes or when memory is short.
void ScaleImagePlanar(LImageBuffer& destination, const LImageBuffer& source);
