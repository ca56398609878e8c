// The loudness of a cache entry from its peak file alone: the peak bytes in
// windows of a fixed duration, a mean-square level per window, and the level
// that the loudest share of the windows reaches.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/CachedAudioSource.h"

class LProgressSink;

struct LPeakLevelScanOptions {
  int64_t windowMs = 50;
  float fraction = 0.95f;      // the share of windows below the result
  float byteThreshold = 0.0f;  // only bytes above it count
};

// 0 done (*level the level as a fraction of full scale, 0 for silence), 1
// cancelled, 2 a peak file was missing or short (*level 0).
int32_t ScanPeakLevel(const std::vector<LAudioSegment>& segments, int32_t rate, int32_t channels,
                      LPeakLevelScanOptions options, LProgressSink* progress, float* level);
