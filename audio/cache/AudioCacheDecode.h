// Decoding a stream into a cache entry: the free-space check, the copy into
// an LAudioCacheWriter with progress, and the entry of a source file made
// once and found again afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSource.h"

class LProgressSink;

// Decodes the whole source into the id's files; *frameCount gets the
// frames written. 0 done, 1 cancelled, 2 failed (too little free space,
// files that cannot be written).
int32_t ProcessAudioIntoCache(LProgressSink* progress, const LAudioSourceRef& source, uint16_t id,
                              int64_t* frameCount);

struct LAudioSegment;

// Decodes the source into a new entry and makes it the list's only segment
// (*rate and *channels the source's). 0 done, 1 cancelled, 2 failed.
int32_t RenderSegmentsToCache(LProgressSink* progress, std::vector<LAudioSegment>* segments, int32_t* rate,
                              int32_t* channels, const LAudioSourceRef& source);
// Brings a segment list to another rate and channel count by rendering the
// converted audio into a new entry; nothing to do when it has them already.
int32_t ConvertSegmentsFormat(LProgressSink* progress, std::vector<LAudioSegment>* segments, int32_t* rate,
                              int32_t* channels, int32_t newRate, int32_t newChannels);
