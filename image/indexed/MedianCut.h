// The median-cut quantiser: colour entries (6-bit histogram cells with
// their pixel counts, or every pixel's full colour) are split into boxes
// along their widest channel until there are as many boxes as wanted.
#pragma once

#include <cstdint>

class LProgressSink;

// Channel 0 red, 1 green, 2 blue.
struct LHistogramEntry {
  uint8_t channel[3];
  uint64_t count;
};
struct LPixelEntry {
  uint8_t channel[3];
};

// A run of entries in the set's array.
struct LMedianCutBox {
  LMedianCutBox* next = nullptr;
  uint64_t first = 0;  // index of the first entry
  uint64_t count = 0;
  bool hasBounds = false;
  uint8_t minimum[3] = {0, 0, 0};
  uint8_t maximum[3] = {0, 0, 0};
  int sortChannel = -1;

  int Width() const;
};

// The entries to split (not owned) and the box list, widest box first.
struct LMedianCutSet {
  LHistogramEntry* histogram = nullptr;
  LPixelEntry* pixels = nullptr;
  uint64_t count = 0;
  LMedianCutBox* boxes = nullptr;

  LMedianCutSet() = default;
  ~LMedianCutSet();
  LMedianCutSet(const LMedianCutSet&) = delete;
  LMedianCutSet& operator=(const LMedianCutSet&) = delete;
};

void FreeBoxList(LMedianCutBox*& list);
// Inserts by descending width; among equal widths the newest first.
void InsertBoxByWidth(LMedianCutBox*& list, LMedianCutBox* box);

// Results 0 done, 1 cancelled. The histogram split halves the pixel count
// (weighted median), the pixel split the number of entries.
int SplitHistogramBoxes(LMedianCutSet& set, LProgressSink& sink, uint64_t wanted);
int SplitPixelBoxes(LMedianCutSet& set, LProgressSink& sink, uint64_t wanted);
