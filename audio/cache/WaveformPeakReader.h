// Reading the waveform peaks of a segment list from the entries' ".grf"
// files, and reducing them into display columns (each column the byte-wise
// maximum of the blocks that cover its frames).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/CachedAudioSource.h"

struct LPeakReadOptions {
  bool applyGain = false;  // scale each segment's peaks by its gain
  bool mono = false;       // one pair per block instead of one per channel
};

// Pairs for [firstFrame, firstFrame + frameSpan): one block of 256 frames
// after another, each 2 × channels bytes (2 with mono). Silent segments give
// zero pairs; a file that cannot be read ends the result. The number of blocks.
int64_t ReadSegmentPeaks(const std::vector<LAudioSegment>& segments, int32_t channels, int64_t firstFrame,
                         int64_t frameSpan, LPeakReadOptions options, std::vector<uint8_t>* pairs);

// columns pairs (of pairWidth bytes) from blocks that cover frameSpan frames;
// a block on the border of two columns counts in both. The number of columns.
int64_t ReducePeakColumns(const std::vector<uint8_t>& pairs, int32_t pairWidth, int64_t frameSpan, int64_t columns,
                          std::vector<uint8_t>* out);
