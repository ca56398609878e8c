// Where the sound of a cache entry begins and ends: a noise floor and a
// silence threshold from a level histogram of its peaks, scans of the peaks
// from both ends, then a walk over 40 ms sample windows while the level
// keeps falling. Gives the silent region at each end.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/AudioInfoFile.h"
#include "audio/cache/CachedAudioSource.h"

class LProgressSink;

// 0 done, 1 cancelled, 2 failed (no rate, no channels). *startRegion spans
// [0, where sound starts) and *endRegion [where it ends, total); an entry
// without sound has both spanning the whole entry.
int32_t DetectTrimRegions(const std::vector<LAudioSegment>& segments, int32_t rate, int32_t channels,
                          LProgressSink* progress, LTrimRegion* endRegion, LTrimRegion* startRegion);

// The thresholds the histogram gives for a floor byte (the quietest block).
struct LTrimThresholds {
  int8_t floorLevel;      // dB
  int8_t thresholdLevel;  // dB
  float threshold;        // amplitude
};
LTrimThresholds TrimThresholdsOf(uint8_t floorByte, const int64_t histogram[21]);
